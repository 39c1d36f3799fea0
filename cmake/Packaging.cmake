# Installation, the manual page and the packages.
#
# PROJECT_VERSION, from project() in the top-level CMakeLists.txt, is the one version: the
# manual page, the Debian package and the Windows .zip all take it from there.

include(GNUInstallDirs)

# The date of the release that PROJECT_VERSION names; the manual page shows it beside the
# version. Change the two together.
set(CERTLIST_RELEASE_DATE 2026-12-15)

# Installing and packaging take the tool as built: `cpack` and `make install` would otherwise
# build every target first, the whole test suite included. Build certlist, certlist-split and
# certlist-gather (and certlist-shards) before them (certlist-parallel is a script, installed as
# it is).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The manual page doc/NAME.1.in of a program NAME: configured with the version and date,
# installed beside the others (not on Windows) and checked by the test manual_page_renders_NAME.
function(certlist_manual_page name)
  set(page ${PROJECT_BINARY_DIR}/doc/${name}.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${name}.1.in ${page} @ONLY)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(CERTLIST_TESTS)
    add_test(NAME manual_page_renders_${name}
             COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DNAME=${name} -DVERSION=${PROJECT_VERSION}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckManPage.cmake)
    set_tests_properties(manual_page_renders_${name} PROPERTIES
                         SKIP_REGULAR_EXPRESSION "SKIPPED: ")
  endif()
endfunction()

certlist_manual_page(certlist)
certlist_manual_page(certlist-split)
certlist_manual_page(certlist-gather)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # The shard runner is a bash script on GNU parallel: not for Windows.
  certlist_manual_page(certlist-parallel)
  certlist_manual_page(certlist-shards)
endif()

set(CPACK_PACKAGE_NAME certlist)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "certlist maintainers <certlist@example.test>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  # One folder to unpack anywhere: the program, the README as plain text, and the licence
  # notices of what -static links into certlist.exe (libgcrypt, libgpg-error, the mingw-w64
  # runtime and winpthreads, libstdc++ and libgcc).
  install(TARGETS certlist certlist-split certlist-gather RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/NOTICES.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/windows/licenses DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME certlist-${PROJECT_VERSION}-win64)
else()
  install(TARGETS certlist certlist-split certlist-gather certlist-shards
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/parallel/certlist-parallel
          DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian's machine-readable copyright file, with the licence text as a stand-alone License
  # paragraph: each line indented by one space, an empty line written " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence_text)
  string(REGEX REPLACE "^\n+" "" licence_text "${licence_text}")
  string(REGEX REPLACE "[ \t]*\n+$" "" licence_text "${licence_text}")
  string(REGEX REPLACE "[ \t]+\n" "\n" licence_text "${licence_text}")
  string(REPLACE "\n" "\n " licence_text " ${licence_text}")
  # Twice: a match takes the line feed that ends an empty line, so a second empty line
  # directly after it is only matched by the next pass.
  string(REPLACE "\n \n" "\n .\n" licence_text "${licence_text}")
  string(REPLACE "\n \n" "\n .\n" licence_text "${licence_text}")
  set(CERTLIST_LICENSE_PARAGRAPH "${licence_text}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
                 ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # certlist_VERSION_ARCH.deb, the name dpkg tools expect.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends is computed by dpkg-shlibdeps (from dpkg-dev) from what the binaries link, and
  # added to what the shard runner needs: GNU parallel; over ssh, rsync and an ssh client too.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "parallel")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-client, rsync")
  # The summary above is the first line of Description; this is the text below it.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "certlist reads ./cert.der, zero or more DER-encoded X.509 certificates back to back,\n"
      "decodes every certificate under strict DER rules and writes one line per certificate:\n"
      "its subject name as text and the SHA-256 digest of its TBSCertificate. A bundle with\n"
      "one bad certificate gives no listing at all, never a partial one.\n"
      "certlist-split cuts a bundle of any size into shards of whole certificates that\n"
      "certlist lists apart, in parallel or on other machines; certlist-parallel lists\n"
      "them so with GNU parallel, still all or nothing. certlist-gather writes cert.der from\n"
      "PEM files, PKCS#7 bundles and the system's trust store, each certificate's octets\n"
      "unchanged.")
  # Debian keeps manual pages compressed; a plain `cmake --install` leaves the page as is.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CompressManPages.cmake)
endif()

include(CPack)
