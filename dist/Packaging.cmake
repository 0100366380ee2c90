# The Debian package, made from the installation with
#   cpack -G DEB --config <build>/CPackConfig.cmake -B <folder>
# Its runtime dependencies come from the shared libraries of the programs and of the modules
# they load (dpkg-shlibdeps), plus
# the font the window draws with, which no library names.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pekemaru)
set(CPACK_PACKAGE_VENDOR "The pekemaru developers")
set(CPACK_PACKAGE_CONTACT ${PEKEMARU_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese multiple-choice quiz game")
# The extended description as lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Pekemaru (ぺけまる) asks fifteen questions drawn at random from a question set,"
    "each with five choices, then lets a bonus game multiply the score and keeps a"
    "ranking of ten."
    "The game is in Japanese and played with the keyboard, in a window of 80 by 24"
    "character cells or in a text terminal. A sample question set and the sound"
    "effects come with it; your own sets are plain text files in the play folder.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY pekemaru)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What only the package carries and the programs' last touch: debian/add-to-package.cmake.
find_program(PEKEMARU_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/add-to-package.cmake)
set(CPACK_PEKEMARU_CHANGELOG ${PEKEMARU_DEBIAN_CHANGELOG})
set(CPACK_PEKEMARU_OBJCOPY ${PEKEMARU_OBJCOPY})
set(CPACK_PEKEMARU_PROGRAMS ${PEKEMARU_INSTALL_GAMESDIR}/pekemaru
    ${PEKEMARU_INSTALL_GAMESDIR}/pekemaru-classroom ${CMAKE_INSTALL_BINDIR}/pekemaru-set
    ${PEKEMARU_INSTALL_MODULEDIR}/window.so ${PEKEMARU_INSTALL_MODULEDIR}/audio.so)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
