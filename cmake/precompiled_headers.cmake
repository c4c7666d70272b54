# Precompiled headers for the third-party headers that the big targets parse
# in almost every file: nlohmann/json everywhere, Boost.Asio and Beast in the
# host layer and the tests, GoogleTest in the tests. Each target parses them
# once instead of once per file, which is most of a cold build's time.
#
# Asio needs <utility> first (see src/host/asio.h), so it leads the list.
set(WEXO_PCH_JSON <nlohmann/json.hpp>)
set(WEXO_PCH_ASIO <utility> <boost/asio.hpp> <boost/beast/core.hpp> <boost/beast/http.hpp>)

# wexo_precompile(TARGET header...) precompiles the headers for TARGET's files.
function(wexo_precompile target)
  if(WEXO_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# ccache caches a file that uses a precompiled header only when it is told to
# trust the header's macros and time stamps; without this every such file
# would be compiled again. Targets made after this point get the launcher.
if(WEXO_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
