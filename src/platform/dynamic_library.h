#pragma once

#include <string>

// Shared libraries loaded at run time. A library is opened only by an absolute path (never a bare name, so
// that no search path, working folder or LD_LIBRARY_PATH decides which file is loaded), with every symbol
// bound at once and kept local to the library.

// An open library; null when none.
using DynamicLibrary = void*;

// Opens the library at an absolute path; null (with the reason in *error when given) when the path is not
// absolute, names no regular file, or the file cannot be loaded.
DynamicLibrary dynlib_open(const std::string& absolute_path, std::string* error = nullptr);

// The address of an exported symbol; null when the library is null or does not export it.
void* dynlib_symbol(DynamicLibrary library, const char* name);

// Closes the library (null: nothing). Addresses taken from it are invalid afterwards.
void dynlib_close(DynamicLibrary library);
