# Run with: cmake -DWORK_DIR=<scratch folder> -P cloud_policy_test.cmake
# Checks how the cloud address of the front end becomes the policy's connect-src sources.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/CloudPolicy.cmake")

set(failures 0)
macro(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: got \"${actual}\", expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

# address | sources ("," between them) or "!" for a refused address
set(cases
  "http://127.0.0.1:54321|http://127.0.0.1:54321,ws://127.0.0.1:54321"
  "http://localhost:8000/|http://localhost:8000,ws://localhost:8000"
  "http://[::1]:9999|http://[::1]:9999,ws://[::1]:9999"
  "https://abcdefgh.supabase.co|https://*.supabase.co,wss://*.supabase.co"
  "HTTPS://Project.Cloud.Example.COM:8443/base|https://*.cloud.example.com:8443,wss://*.cloud.example.com:8443"
  "https://example.com|https://example.com,wss://example.com"
  "https://10.1.2.3:443|https://10.1.2.3:443,wss://10.1.2.3:443"
  "http://db.example.com|!"
  "http://10.0.0.1:54321|!"
  "http://127.0.0.1.example.com|!"
  "http://localhost.example.com:80|!"
  "ftp://127.0.0.1|!"
  "127.0.0.1:54321|!"
  "|!"
)
foreach(case IN LISTS cases)
  string(REGEX REPLACE "\\|.*$" "" url "${case}")
  string(REGEX REPLACE "^[^|]*\\|" "" expected "${case}")
  string(REPLACE "," ";" expected "${expected}")
  vintral_cloud_connect_sources("${url}" sources error)
  if(expected STREQUAL "!")
    if(NOT error OR sources)
      message(SEND_ERROR "\"${url}\" was accepted as \"${sources}\"")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    expect_equal("error for ${url}" "${error}" "")
    expect_equal("sources for ${url}" "${sources}" "${expected}")
  endif()
endforeach()

# Reading the setting: the environment wins, then .env.local over .env; quotes and comments go.
set(dir "${WORK_DIR}/cloud-policy-settings")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${dir}/.env" "# comment\nVITE_CLOUD_URL=http://127.0.0.1:1111\nVITE_OTHER=x\nVITE_QUOTED=\"https://a.b.c\"\nVITE_TRAILING=https://d.e.f  # the project\n")
unset(ENV{VITE_CLOUD_URL})
vintral_front_end_setting(VITE_CLOUD_URL "${dir}" value)
expect_equal(".env" "${value}" "http://127.0.0.1:1111")
vintral_front_end_setting(VITE_QUOTED "${dir}" value)
expect_equal("quoted" "${value}" "https://a.b.c")
vintral_front_end_setting(VITE_TRAILING "${dir}" value)
expect_equal("trailing comment" "${value}" "https://d.e.f")
vintral_front_end_setting(VITE_MISSING "${dir}" value)
expect_equal("missing" "${value}" "")
file(WRITE "${dir}/.env.local" "VITE_CLOUD_URL=http://127.0.0.1:2222\nVITE_CLOUD_URL=http://127.0.0.1:3333\n")
vintral_front_end_setting(VITE_CLOUD_URL "${dir}" value)
expect_equal(".env.local, last line" "${value}" "http://127.0.0.1:3333")
set(ENV{VITE_CLOUD_URL} "https://p.example.org")
vintral_front_end_setting(VITE_CLOUD_URL "${dir}" value)
expect_equal("environment" "${value}" "https://p.example.org")
unset(ENV{VITE_CLOUD_URL})

# The built front end must hold the address it is checked against.
file(WRITE "${dir}/dist/assets/index.js" "const u=\"http://127.0.0.1:3333\";")
vintral_front_end_holds("${dir}/dist" "http://127.0.0.1:3333" holds)
expect_equal("built with the address" "${holds}" "TRUE")
vintral_front_end_holds("${dir}/dist" "http://127.0.0.1:54321" holds)
expect_equal("built with another address" "${holds}" "FALSE")
file(REMOVE_RECURSE "${dir}")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
