# Installed beside the application: the AppStream metainfo that software centres read, and the
# manual page. Then the Debian package that `cpack` (scripts/package) makes from the installed
# tree: everything under /usr, its library dependencies worked out by dpkg-shlibdeps from what the
# executable links. Included from src/platform, after the application's own install rules.

set(RUVO_MAINTAINER "The Ruvo developers <packages@ruvo.dev>")
# Ruvo's licence, as package.json states it (SPDX); LICENSE holds its text.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/package.json")
file(READ "${PROJECT_SOURCE_DIR}/package.json" ruvo_manifest)
string(JSON RUVO_PROJECT_LICENSE GET "${ruvo_manifest}" license)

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

# A distribution package's documentation (RUVO_UPDATES=package-manager): the copyright file, in
# Debian's machine-readable format, written from the lock file and the UI build at build time
# (copyright.mjs), so it names every package the executable embeds; and the changelog. Other
# builds skip it: it needs the production UI build's list of what it bundles.
if(RUVO_UPDATES STREQUAL "package-manager")
  set(RUVO_DOC_BUILD "${CMAKE_CURRENT_BINARY_DIR}/doc")
  find_program(RUVO_NODE NAMES node nodejs REQUIRED)
  set(RUVO_COPYRIGHT_DEPENDS
    "${PROJECT_SOURCE_DIR}/packaging/copyright.mjs" "${PROJECT_SOURCE_DIR}/packaging/license-texts.mjs"
    "${PROJECT_SOURCE_DIR}/package-lock.json" "${PROJECT_SOURCE_DIR}/package.json" "${PROJECT_SOURCE_DIR}/LICENSE"
    "${PROJECT_SOURCE_DIR}/angular.json")
  set(RUVO_COPYRIGHT_UI "")
  if(RUVO_UI_BUILD_INDEX)
    get_filename_component(ui_output "${RUVO_UI_BUILD}" DIRECTORY)
    set(RUVO_COPYRIGHT_UI --ui "${ui_output}")
    # The build's list of what its scripts bundle, rewritten by every UI build; the grammars and
    # fonts are found among the files the executable embeds, which its own rule tracks.
    list(APPEND RUVO_COPYRIGHT_DEPENDS "${ui_output}/3rdpartylicenses.txt" "${CMAKE_CURRENT_BINARY_DIR}/ruvo_ui.gresource")
  endif()
  add_custom_command(OUTPUT "${RUVO_DOC_BUILD}/copyright"
    COMMAND "${RUVO_NODE}" "${PROJECT_SOURCE_DIR}/packaging/copyright.mjs" --root "${PROJECT_SOURCE_DIR}"
            --out "${RUVO_DOC_BUILD}/copyright" ${RUVO_COPYRIGHT_UI}
    DEPENDS ${RUVO_COPYRIGHT_DEPENDS}
    COMMENT "Writing the copyright file from the lock file and the UI build"
    VERBATIM)
  # One entry per release, in the format dpkg reads; the date is the release's own.
  execute_process(COMMAND date -u -R -d "${RUVO_RELEASE_DATE} 12:00:00"
    OUTPUT_VARIABLE RUVO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${RUVO_DOC_BUILD}/changelog" @ONLY)
  add_custom_command(OUTPUT "${RUVO_DOC_BUILD}/changelog.gz"
    COMMAND gzip -9 -n -k -f changelog
    WORKING_DIRECTORY "${RUVO_DOC_BUILD}"
    DEPENDS "${RUVO_DOC_BUILD}/changelog"
    VERBATIM)
  add_custom_target(ruvo_package_doc ALL DEPENDS "${RUVO_DOC_BUILD}/copyright" "${RUVO_DOC_BUILD}/changelog.gz")
  install(FILES "${RUVO_DOC_BUILD}/copyright" "${RUVO_DOC_BUILD}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# packages do: they say nothing about the program and differ from one toolchain to the next.
find_program(RUVO_OBJCOPY NAMES objcopy REQUIRED)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file IN ITEMS \"${RUVO_APP_DIR}/$<TARGET_FILE_NAME:ruvo>\"
                          \"${RUVO_APP_DIR}/web-extensions/$<TARGET_FILE_NAME:ruvo_web_extension>\")
      execute_process(COMMAND \"${RUVO_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ruvo)
set(CPACK_PACKAGE_VENDOR "The Ruvo developers")
set(CPACK_PACKAGE_CONTACT "${RUVO_MAINTAINER}")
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
