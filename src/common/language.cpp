#include "common/language.h"

int g_english = 0;
