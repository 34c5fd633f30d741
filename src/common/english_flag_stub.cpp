// A stand-in for the English interface flag until the language module defines it; its definition replaces
// this weak one at link time.
__attribute__((weak)) int g_english = 0;
