# Debian's hardening flags, as dpkg-buildflags gives them to a package build with every
# hardening feature on: the stack protector, fortified functions, relocations read-only
# and bound at start (relro, now) and position-independent executables. The optimisation
# and debug levels stay those of the build type. Builds that cannot use them are left as
# they are: the sanitizers', and unoptimised ones (fortification needs optimisation).
option(PEKEMARU_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(PEKEMARU_DPKG_BUILDFLAGS dpkg-buildflags)
if(PEKEMARU_HARDENING AND NOT PEKEMARU_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    if(NOT PEKEMARU_DPKG_BUILDFLAGS)
        message(WARNING "dpkg-buildflags not found (package dpkg-dev): built without hardening")
    else()
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
        include(CheckPIESupported)
        check_pie_supported()
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${PEKEMARU_DPKG_BUILDFLAGS} --get ${kind}
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g)$")
            if(kind STREQUAL "LDFLAGS")
                add_link_options(${flags})
            else()
                add_compile_options(${flags})
            endif()
        endforeach()
    endif()
endif()
