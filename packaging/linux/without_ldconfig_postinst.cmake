# Run by CPack after it made the .deb. CPack writes a postinst calling
# ldconfig for any shared library under /usr/lib, but the skin library lives
# in the program's private folder, where the linker cache never looks; so that
# script goes from the control archive and the other members stay as they
# were.
find_program(AR_TOOL ar REQUIRED)
find_program(TAR_TOOL tar REQUIRED)

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(work "${deb}.control" ABSOLUTE)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}/files")
  execute_process(COMMAND "${AR_TOOL}" x "${deb}" control.tar.gz WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${TAR_TOOL}" -tzf control.tar.gz WORKING_DIRECTORY "${work}"
                  OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" members "${members}")
  list(REMOVE_ITEM members "./postinst")
  execute_process(COMMAND "${TAR_TOOL}" -xpzf control.tar.gz -C files WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${TAR_TOOL}" -czf control.tar.gz --owner=0 --group=0 --numeric-owner
                          -C files ${members}
                  WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  # Replaced in place: dpkg wants the members in their order.
  execute_process(COMMAND "${AR_TOOL}" rD "${deb}" control.tar.gz WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endforeach()
