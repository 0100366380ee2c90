# PEKEMARU_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
option(PEKEMARU_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PEKEMARU_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # The leak checker matches the suppressions of src/platform/leak_suppressions.h by
    # function name, which takes a symbolizer (Debian's llvm-14 keeps it outside PATH); the
    # programs that carry the suppressions name it themselves, so every way of running them
    # finds it.
    find_program(PEKEMARU_SYMBOLIZER NAMES llvm-symbolizer HINTS /usr/lib/llvm-14/bin)
    if(PEKEMARU_SYMBOLIZER)
        add_compile_definitions(PEKEMARU_SYMBOLIZER="${PEKEMARU_SYMBOLIZER}")
    else()
        message(WARNING "llvm-symbolizer is missing (Debian package llvm-14): leaks the "
            "sanitized programs should let pass will be reported")
    endif()
endif()
