#pragma once

// fontconfig leaks a little of the system configuration it parses on first use, SDL keeps
// its D-Bus connection (input methods) to the end, and glibc's newlocale loses its copy of
// LOCPATH (made by argz_add_sep) when that is set, as tests that build their own locales
// do; that is not ours to free, so the leak checker of sanitized builds is told to let it
// pass. The checker asks the program itself, never a module it loaded: included by one
// file of each program that may meet these libraries, linked in or loaded.
#if defined(__SANITIZE_ADDRESS__)
#define PEKEMARU_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEKEMARU_LEAK_CHECKED 1
#endif
#endif
#ifdef PEKEMARU_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:__newlocale\nleak:argz_add_sep\n";
}
#ifdef PEKEMARU_SYMBOLIZER
// Function names in the suppressions match only frames the symbolizer has named.
extern "C" const char* __asan_default_options() {
    return "external_symbolizer_path=" PEKEMARU_SYMBOLIZER;
}
#endif
#endif
