# The page tests the user's AI key against the vendor's API host, a front-end build setting
# (VITE_AI_API_HOST); the security policy names that same host over https.

# The host for the policy from the setting's value: the vendor's own host when unset, else a plain
# host name with an optional port. `out_error` is empty on success.
function(vintral_ai_api_host value out_host out_error)
  string(STRIP "${value}" value)
  set(${out_error} "" PARENT_SCOPE)
  if(value STREQUAL "")
    set(${out_host} "api.anthropic.com" PARENT_SCOPE)
  elseif(value MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
    string(TOLOWER "${value}" value)
    set(${out_host} "${value}" PARENT_SCOPE)
  else()
    set(${out_host} "" PARENT_SCOPE)
    set(${out_error} "the AI API host (VITE_AI_API_HOST) must be a plain host name, got \"${value}\"" PARENT_SCOPE)
  endif()
endfunction()
