# Installed beside the application: the AppStream metainfo that software centres read, and the
# manual page. Then the Debian package that `cpack` (scripts/package) makes from the installed
# tree: everything under /usr, its library dependencies worked out by dpkg-shlibdeps from what the
# executable links. Included from src/platform, after the application's own install rules.

configure_file("${PROJECT_SOURCE_DIR}/packaging/dev.ruvo.Ruvo.metainfo.xml.in"
  "${CMAKE_CURRENT_BINARY_DIR}/${RUVO_CONFIG_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${RUVO_CONFIG_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages are installed compressed; -n keeps the name and time out of the gzip header, so the
# same page gives the same bytes.
configure_file("${PROJECT_SOURCE_DIR}/packaging/ruvo.1.in" "${CMAKE_CURRENT_BINARY_DIR}/man/ruvo.1" @ONLY)
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/man/ruvo.1.gz"
  COMMAND gzip -9 -n -k -f ruvo.1
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/man"
  DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/man/ruvo.1"
  VERBATIM)
add_custom_target(ruvo_manual ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/man/ruvo.1.gz")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/man/ruvo.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvo)
set(CPACK_PACKAGE_VENDOR "The Ruvo developers")
set(CPACK_PACKAGE_CONTACT "The Ruvo developers <packages@ruvo.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast, light Markdown editor")
set(CPACK_PACKAGE_DESCRIPTION
  "Ruvo opens a file or a folder and edits Markdown, plain text, JSON, TOML and\nYAML in a code editor, with the Markdown rendered live beside it. Images and\nPDF files open in place, and a sidebar tree manages the folder's files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ruvo.dev/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The spell checker's dictionaries are read at run time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hunspell-en-us, hunspell-es")
include(CPack)
