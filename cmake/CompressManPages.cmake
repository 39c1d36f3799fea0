# Run by CPack on its staging tree before it builds the Debian package: Debian keeps manual
# pages compressed with gzip -9n (no name or time stamp inside, so the package reproduces).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
