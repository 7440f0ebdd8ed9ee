# libssh2 1.11 (Debian 12 ships 1.10, which cannot sign with rsa-sha2 and so fails RSA keys
# against current OpenSSH servers): built once per build folder from Debian's next-release
# source package, statically, against OpenSSL 3. The unpacked source is cached beside the build
# folders so that both builds and later runs share one download; our patches in patches/ are
# applied to a copy of it in the build folder, which is named by the patches' hash so that a
# changed patch builds the library again.
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)

set(VINTRAL_CACHE_DIR "${CMAKE_SOURCE_DIR}/../build/.cache" CACHE PATH "Downloads shared by all build folders")
file(GLOB _libssh2_patches "${CMAKE_CURRENT_LIST_DIR}/patches/libssh2-*.patch")
list(SORT _libssh2_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_libssh2_patches})
set(_libssh2_hashes "")
foreach(_patch IN LISTS _libssh2_patches)
  file(SHA256 "${_patch}" _hash)
  string(APPEND _libssh2_hashes "${_hash}")
endforeach()
string(SHA256 _libssh2_key "${_libssh2_hashes}")
string(SUBSTRING "${_libssh2_key}" 0 12 _libssh2_key)
set(_libssh2_root "${CMAKE_BINARY_DIR}/libssh2-patched")
set(_libssh2_prefix "${_libssh2_root}/${_libssh2_key}/install")
set(_libssh2_lib "${_libssh2_prefix}/lib/libssh2.a")

if(NOT EXISTS "${_libssh2_lib}")
  execute_process(
    COMMAND "${CMAKE_SOURCE_DIR}/../scripts/fetch-libssh2-source" "${VINTRAL_CACHE_DIR}"
    OUTPUT_VARIABLE _libssh2_src OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "could not fetch the libssh2 source package")
  endif()
  message(STATUS "Building libssh2 from ${_libssh2_src} with ${_libssh2_patches}")
  # Builds made with other patches are of no further use.
  file(REMOVE_RECURSE "${_libssh2_root}")
  set(_libssh2_source "${_libssh2_root}/${_libssh2_key}/source")
  set(_libssh2_build "${_libssh2_root}/${_libssh2_key}/build")
  file(COPY "${_libssh2_src}/" DESTINATION "${_libssh2_source}")
  find_program(VINTRAL_PATCH patch REQUIRED)
  foreach(_patch IN LISTS _libssh2_patches)
    execute_process(COMMAND "${VINTRAL_PATCH}" -p1 --batch --forward --quiet -i "${_patch}"
      WORKING_DIRECTORY "${_libssh2_source}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "could not apply ${_patch} to the libssh2 source")
    endif()
  endforeach()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${_libssh2_source}" -B "${_libssh2_build}" -G "${CMAKE_GENERATOR}"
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
