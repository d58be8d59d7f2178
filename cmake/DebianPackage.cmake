# The Debian package: `cpack -G DEB` in a Release build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/deb.sh does) makes
# kestrova_<version>_amd64.deb of what `cmake --install` installs, with the
# dependencies dpkg-shlibdeps computes from the binaries. What Debian's
# policy adds to an install (compressed manual pages, the changelog and the
# copyright file) is done in the staging folder by DebianPolicy.cmake.
include(GNUInstallDirs)
# The window's manual page (kestrova-cli's is beside its sources).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/kestrova.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR Ombrell)
set(CPACK_PACKAGE_CONTACT "Ombrell <kestrova@ombrell.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the BOINC client's cc_config.xml")
set(CPACK_PACKAGE_DESCRIPTION "Kestrova edits cc_config.xml, the configuration file of the BOINC
volunteer-computing client: its log flags and options as tabbed pages of check
boxes, fields and tables, every option the current client reads, saved in one
normalised form, then re-read by the client. kestrova-cli does the same without
a window, and sends a file to many clients at once over their GUI RPC port.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTROVA_URL_PROJECT}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The GUI RPC module is found by dpkg-shlibdeps through the private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_FULL_LIBDIR}/kestrova)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS boinc-client)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_KESTROVA_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
# Where DebianPolicy.cmake finds the manual pages and puts the documents
# in the staging folder.
set(CPACK_KESTROVA_MANDIR ${CMAKE_INSTALL_FULL_MANDIR})
set(CPACK_KESTROVA_DOCDIR ${CMAKE_INSTALL_FULL_DATADIR}/doc/kestrova)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianPolicy.cmake)
include(CPack)
