# Run with: cmake -P ai_policy_test.cmake
# Checks which AI API host the security policy gets for the front end's setting.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/AiPolicy.cmake")

set(failures 0)
# setting | host, or "!" for a refused setting
set(cases
  "|api.anthropic.com"
  "  |api.anthropic.com"
  "api.anthropic.com|api.anthropic.com"
  " API.Example.TEST:8443 |api.example.test:8443"
  "127.0.0.1:41234|127.0.0.1:41234"
  "https://api.anthropic.com|!"
  "api.example.test/v1|!"
  "api.example.test\", \"https://evil.test|!"
  "*.example.test|!"
  "-bad.example|!"
)
foreach(case IN LISTS cases)
  string(REGEX MATCH "^([^|]*)\\|(.*)$" matched "${case}")
  set(setting "${CMAKE_MATCH_1}")
  set(expected "${CMAKE_MATCH_2}")
  vintral_ai_api_host("${setting}" host error)
  if(expected STREQUAL "!")
    if(error STREQUAL "" OR NOT host STREQUAL "")
      message(SEND_ERROR "\"${setting}\": accepted as \"${host}\", expected a refusal")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT error STREQUAL "" OR NOT host STREQUAL expected)
    message(SEND_ERROR "\"${setting}\": got \"${host}\" (${error}), expected \"${expected}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
