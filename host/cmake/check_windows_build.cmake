# Compiles Windows-only sources and the portable code they use with the
# MinGW-w64 cross compiler, warnings as errors. Run by CTest with -DCOMPILER, -DSOURCE_DIR,
# -DOUT_DIR and -DSOURCES (semicolon-separated, relative to SOURCE_DIR).
if(NOT COMPILER)
  message(FATAL_ERROR "x86_64-w64-mingw32-g++ not found (package g++-mingw-w64-x86-64)")
endif()
file(MAKE_DIRECTORY "${OUT_DIR}")
foreach(source IN LISTS SOURCES)
  get_filename_component(stem "${source}" NAME_WE)
  execute_process(
    COMMAND "${COMPILER}" -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
            -I "${SOURCE_DIR}" -c "${SOURCE_DIR}/${source}" -o "${OUT_DIR}/${stem}.obj"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cross-compiling ${source} failed")
  endif()
endforeach()
message(STATUS "Windows build of ${SOURCES} compiles")
