# libssh2 1.11 (Debian 12 ships 1.10, which cannot sign with rsa-sha2 and so fails RSA keys
# against current OpenSSH servers): built once per build folder from Debian's next-release
# source package, statically, against OpenSSL 3. The unpacked source is cached beside the build
# folders so that both builds and later runs share one download.
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)

set(VINTRAL_CACHE_DIR "${CMAKE_SOURCE_DIR}/../build/.cache" CACHE PATH "Downloads shared by all build folders")
set(_libssh2_prefix "${CMAKE_BINARY_DIR}/libssh2")
set(_libssh2_lib "${_libssh2_prefix}/lib/libssh2.a")

if(NOT EXISTS "${_libssh2_lib}")
  execute_process(
    COMMAND "${CMAKE_SOURCE_DIR}/../scripts/fetch-libssh2-source" "${VINTRAL_CACHE_DIR}"
    OUTPUT_VARIABLE _libssh2_src OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not fetch the libssh2 source package")
  endif()
  message(STATUS "Building libssh2 from ${_libssh2_src}")
  set(_libssh2_build "${CMAKE_BINARY_DIR}/libssh2-build")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${_libssh2_src}" -B "${_libssh2_build}" -G "${CMAKE_GENERATOR}"
      -DCMAKE_BUILD_TYPE=Release
      "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}"
      "-DCMAKE_INSTALL_PREFIX=${_libssh2_prefix}" -DCMAKE_INSTALL_LIBDIR=lib
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF
      -DCRYPTO_BACKEND=OpenSSL -DENABLE_ZLIB_COMPRESSION=ON
    OUTPUT_QUIET RESULT_VARIABLE _rc)
  if(_rc EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_libssh2_build}" --target install
      OUTPUT_QUIET RESULT_VARIABLE _rc)
  endif()
  if(NOT _rc EQUAL 0 OR NOT EXISTS "${_libssh2_lib}")
    message(FATAL_ERROR "building libssh2 failed")
  endif()
endif()

add_library(vintral_libssh2 STATIC IMPORTED GLOBAL)
set_target_properties(vintral_libssh2 PROPERTIES
  IMPORTED_LOCATION "${_libssh2_lib}"
  INTERFACE_INCLUDE_DIRECTORIES "${_libssh2_prefix}/include"
  INTERFACE_LINK_LIBRARIES "OpenSSL::Crypto;ZLIB::ZLIB")
