# ruvo_embed_ui(<target> <dir>): builds every file under <dir> into one GResource bundle, each file
# compressed, and links it into <target> as static data (see embedded_assets.h). The file list is
# re-globbed on every build, so a new UI build is picked up without re-running cmake by hand.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

function(ruvo_embed_ui target dir)
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*")
  list(SORT files)
  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/dev/ruvo/ui\">\n")
  set(deps "")
  foreach(f IN LISTS files)
    string(REPLACE "&" "&amp;" escaped "${f}")
    string(APPEND xml "    <file compressed=\"true\">${escaped}</file>\n")
    list(APPEND deps "${dir}/${f}")
  endforeach()
  string(APPEND xml "  </gresource>\n</gresources>\n")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_ui")
  file(CONFIGURE OUTPUT "${out}.gresource.xml" CONTENT "${xml}")
  add_custom_command(
    OUTPUT "${out}.gresource"
    COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${dir} --target=${out}.gresource ${out}.gresource.xml
    DEPENDS "${out}.gresource.xml" ${deps}
    COMMENT "Embedding the UI of ${target} from ${dir}"
    VERBATIM)
  file(CONFIGURE OUTPUT "${out}_blob.cpp" CONTENT [=[
// Generated: the UI bundle of this executable as static data.
asm(R"(
  .section .rodata
  .balign 16
  .global ruvo_ui_bundle_begin
ruvo_ui_bundle_begin:
  .incbin "@out@.gresource"
  .global ruvo_ui_bundle_end
ruvo_ui_bundle_end:
  .section .note.GNU-stack,"",@progbits
)");
]=] @ONLY)
  set_source_files_properties("${out}_blob.cpp" PROPERTIES OBJECT_DEPENDS "${out}.gresource")
  target_sources(${target} PRIVATE "${out}_blob.cpp")
endfunction()
