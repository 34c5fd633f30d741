/*
 * Wraps dlopen, dlsym and dlclose behind an opaque handle; failure shows as null, with an optional
 * reason when opening, so a caller tests the handle before it asks for symbols.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

DynamicLibrary dynlib_open(const std::string& absolute_path, std::string* error) {
  auto fail = [error](const std::string& why) -> DynamicLibrary {
    if (error) *error = why;
    return nullptr;
  };
  if (absolute_path.empty() || absolute_path[0] != '/') return fail("not an absolute path");
  struct stat st {};
  if (::stat(absolute_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("no such file");
  void* h = ::dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // dlerror can return null, and a std::string must not be built from null, hence the fallback
    // text.
    const char* why = ::dlerror();
    return fail(why ? why : "cannot be loaded");
  }
  return h;
}

void* dynlib_symbol(DynamicLibrary library, const char* name) {
  if (!library || !name) return nullptr;
  return ::dlsym(library, name);
}

void dynlib_close(DynamicLibrary library) {
  if (library) ::dlclose(library);
}
