# certlist_windows_resource(TARGET DESCRIPTION): gives the Windows program TARGET a version
# resource, built from packaging/windows/program.rc.in: the project's version and licence, the
# program's name and DESCRIPTION, shown in the .exe's properties.
if(WIN32)
  # In file scope, as CMake requires; this module is included from the top folder.
  enable_language(RC)
endif()

function(certlist_windows_resource target description)
  set(program ${target})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in
                 ${CMAKE_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}.rc)
endfunction()
