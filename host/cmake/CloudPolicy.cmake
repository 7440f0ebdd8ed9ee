# The page may reach the cloud database only at the address the front end is built with, so the
# security policy takes that address from the front end's own build settings (VITE_CLOUD_URL)
# instead of a second setting that could drift from it.

# A front-end build setting as a production build of the front end resolves it: the process
# environment first, then the .env files of the front end folder, most specific first. Only plain
# KEY=value lines are understood (optionally quoted, optionally with a trailing # comment).
function(vintral_front_end_setting name web_dir out)
  if(DEFINED ENV{${name}})
    set(${out} "$ENV{${name}}" PARENT_SCOPE)
    return()
  endif()
  foreach(file .env.production.local .env.local .env.production .env)
    set(path "${web_dir}/${file}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(STRINGS "${path}" lines REGEX "^[ \t]*${name}[ \t]*=")
    if(NOT lines)
      continue()
    endif()
    # A later line of the same name wins, as in the front end's reader.
    list(GET lines -1 line)
    string(REGEX REPLACE "^[^=]*=[ \t]*" "" value "${line}")
    if(value MATCHES "^\"([^\"]*)\"")
      set(value "${CMAKE_MATCH_1}")
    elseif(value MATCHES "^'([^']*)'")
      set(value "${CMAKE_MATCH_1}")
    else()
      string(REGEX REPLACE "[ \t]+#.*$" "" value "${value}")
      string(STRIP "${value}" value)
    endif()
    set(${out} "${value}" PARENT_SCOPE)
    return()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The connect-src sources for a cloud address: with https every sub-domain of the service's
# domain over https and wss (the service gives each project its own sub-domain); plain http is
# accepted only on loopback (a development stand-in) and then allows exactly that origin over
# http and ws. `out_error` is empty on success.
function(vintral_cloud_connect_sources url out_sources out_error)
  set(${out_sources} "" PARENT_SCOPE)
  string(STRIP "${url}" url)
  if(NOT url MATCHES "^([Hh][Tt][Tt][Pp][Ss]?)://(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]+)(:[0-9]+)?(/[^ ]*)?$")
    set(${out_error} "the cloud address (VITE_CLOUD_URL) must be an http(s) address, got \"${url}\"" PARENT_SCOPE)
    return()
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" scheme)
  string(TOLOWER "${CMAKE_MATCH_2}" host)
  set(port "${CMAKE_MATCH_3}")
  string(REGEX REPLACE "\\.$" "" host "${host}")

  set(loopback FALSE)
  if(host STREQUAL "localhost" OR host STREQUAL "[::1]" OR host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    set(loopback TRUE)
  endif()

  if(scheme STREQUAL "http")
    if(NOT loopback)
      set(${out_error} "the cloud address (VITE_CLOUD_URL) must use https; plain http is only for a stand-in on loopback, got \"${url}\"" PARENT_SCOPE)
      return()
    endif()
    set(${out_sources} "http://${host}${port};ws://${host}${port}" PARENT_SCOPE)
    set(${out_error} "" PARENT_SCOPE)
    return()
  endif()

  # A project host such as <project>.<service domain>: allow the service domain's sub-domains.
  # An address or a bare domain allows only itself.
  if(NOT host MATCHES "^[0-9.]+$" AND NOT host MATCHES "^\\[" AND host MATCHES "^[^.]+\\.([^.]+\\.[^.]+.*)$")
    set(allowed "*.${CMAKE_MATCH_1}")
  else()
    set(allowed "${host}")
  endif()
  set(${out_sources} "https://${allowed}${port};wss://${allowed}${port}" PARENT_SCOPE)
  set(${out_error} "" PARENT_SCOPE)
endfunction()

# True in `out` when a script of the built front end holds `text` (the address it was built with).
function(vintral_front_end_holds dist_dir text out)
  file(GLOB_RECURSE scripts "${dist_dir}/*.js")
  foreach(script ${scripts})
    file(READ "${script}" content)
    string(FIND "${content}" "${text}" at)
    if(at GREATER -1)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
