// A module of the program gone wrong, in one of the ways the loader must refuse: built
// with or without the tag (or with another build's), with or without the entry point.

#include "platform/module_abi.h"

#if defined(TEST_MODULE_TAG)
extern "C" const char pekemaru_module_abi[] = TEST_MODULE_TAG;
#endif

#if defined(TEST_MODULE_ENTRY)
// Never reached: each variant is refused before its entry is called.
extern "C" const void* TEST_MODULE_ENTRY() {
    return nullptr;
}
#endif

#if defined(TEST_MODULE_NEEDS)
extern "C" int pekemaru_test_needed();
extern "C" int pekemaru_test_uses_needed() {
    return pekemaru_test_needed();
}
#endif
