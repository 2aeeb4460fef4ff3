# The browser build (the "web" preset, Debian's emscripten): fmt and spdlog from Debian's headers in
# header-only mode, nlohmann-json as it is, and no threads. Only the Debian folders of those three
# libraries are put on the include path: the rest of /usr/include is the desktop's C library.
set(_web_include ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${_web_include})
foreach(dir fmt spdlog nlohmann)
  if(NOT EXISTS ${_web_include}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${_web_include}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(tm_web_headers INTERFACE)
target_include_directories(tm_web_headers SYSTEM INTERFACE ${CMAKE_SOURCE_DIR}/cmake/web-include ${_web_include})
target_compile_definitions(tm_web_headers INTERFACE FMT_HEADER_ONLY SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL
                                                    SPDLOG_NO_TLS)
add_library(fmt::fmt ALIAS tm_web_headers)
add_library(spdlog::spdlog ALIAS tm_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS tm_web_headers)
add_library(Threads::Threads INTERFACE IMPORTED)

# The game catches what bad content and damaged saves throw, so exceptions stay on.
add_compile_options(-fexceptions)
# Coroutines hand over to each other by tail calls (every current browser has them).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# Its compiler warns that its coroutines are the experimental ones (the <coroutine> shim above).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
