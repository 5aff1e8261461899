# Third-party libraries of the MinGW-w64 cross build (included from
# dependencies.cmake). The C libraries are static builds made from Debian's
# sources by scripts/windows/build-deps.sh, run here on first configure and
# kept outside the build, in the user's cache folder under a name keyed by
# the scripts that make them (so every clone and build folder shares one
# copy, and a change to those scripts makes a new one); header-only asio and
# nlohmann-json come through a folder of symlinks (never -I/usr/include,
# whose glibc headers would shadow MinGW's); GoogleTest is built from
# Debian's googletest sources.
include(${CMAKE_CURRENT_LIST_DIR}/kelo-cache.cmake)
if(NOT KELO_WIN_DEPS_DIR)
  kelo_cache_folder(KELO_WIN_DEPS_DIR windows-deps
    ${CMAKE_SOURCE_DIR}/scripts/windows/build-deps.sh ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
endif()
set(KELO_WIN_DEPS ${KELO_WIN_DEPS_DIR}/prefix)
message(STATUS "Windows libraries: ${KELO_WIN_DEPS}")

execute_process(
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows/build-deps.sh ${KELO_WIN_DEPS_DIR}
  RESULT_VARIABLE deps_status)
if(NOT deps_status EQUAL 0)
  message(FATAL_ERROR "Building the Windows libraries failed (scripts/windows/build-deps.sh)")
endif()

# The WebView2 SDK (headers and the x64 loader), one pinned NuGet release.
execute_process(
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows/fetch-webview2.sh ${KELO_WIN_DEPS_DIR}
  RESULT_VARIABLE webview2_status)
if(NOT webview2_status EQUAL 0)
  message(FATAL_ERROR "Restoring the WebView2 SDK failed (scripts/windows/fetch-webview2.sh)")
endif()
set(KELO_WEBVIEW2_SDK ${KELO_WIN_DEPS_DIR}/webview2/sdk)
set(KELO_WEBVIEW2_LOADER ${KELO_WEBVIEW2_SDK}/x64/WebView2Loader.dll)
# The runtime version this SDK corresponds to, which its own (WRL-based)
# environment options would ask for.
file(STRINGS ${KELO_WEBVIEW2_SDK}/include/WebView2EnvironmentOptions.h webview2_target
  REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
string(REGEX MATCH "\"([0-9.]+)\"" webview2_target "${webview2_target}")
set(KELO_WEBVIEW2_TARGET_VERSION ${CMAKE_MATCH_1})
if(NOT KELO_WEBVIEW2_TARGET_VERSION)
  message(FATAL_ERROR "No CORE_WEBVIEW_TARGET_PRODUCT_VERSION in ${KELO_WEBVIEW2_SDK}/include/WebView2EnvironmentOptions.h")
endif()

set(KELO_WIN_HEADERS ${KELO_WIN_DEPS_DIR}/headers)
file(MAKE_DIRECTORY ${KELO_WIN_HEADERS})
foreach(entry asio.hpp asio nlohmann)
  if(NOT EXISTS ${KELO_WIN_HEADERS}/${entry})
    file(CREATE_LINK /usr/include/${entry} ${KELO_WIN_HEADERS}/${entry} SYMBOLIC)
  endif()
endforeach()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

function(kelo_static_library target)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;SYSTEM_LIBS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS};${ARG_SYSTEM_LIBS}")
endfunction()

# The same target names as the Linux build's pkg-config ones.
kelo_static_library(PkgConfig::LIBUSB
  INCLUDES ${KELO_WIN_DEPS}/include/libusb-1.0 ${KELO_WIN_DEPS}/include
  LIBS ${KELO_WIN_DEPS}/lib/libusb-1.0.a)
kelo_static_library(PkgConfig::LIBSERIALPORT
  INCLUDES ${KELO_WIN_DEPS}/include
  LIBS ${KELO_WIN_DEPS}/lib/libserialport.a
  SYSTEM_LIBS setupapi cfgmgr32)
kelo_static_library(PkgConfig::BROTLIDEC
  INCLUDES ${KELO_WIN_DEPS}/include
  LIBS ${KELO_WIN_DEPS}/lib/libbrotlidec-static.a ${KELO_WIN_DEPS}/lib/libbrotlicommon-static.a)
kelo_static_library(nlohmann_json::nlohmann_json INCLUDES ${KELO_WIN_HEADERS})

add_library(kelo_asio INTERFACE)
target_include_directories(kelo_asio SYSTEM INTERFACE ${KELO_WIN_HEADERS})
# Windows 10 API level; asio's sockets need winsock.
include(${CMAKE_CURRENT_LIST_DIR}/asio-aligned-alloc.cmake)
target_compile_definitions(kelo_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ${KELO_ASIO_ALIGNED_ALLOC}
  _WIN32_WINNT=0x0A00)
target_link_libraries(kelo_asio INTERFACE Threads::Threads ws2_32 mswsock)

# Every Windows source sees the wide-character API and no min/max macros.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

if(KELO_BUILD_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # Win32 threads, as on MSVC
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# ctest runs the programs through Wine in a prefix of this build's own.
set(KELO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_SOURCE_DIR}/scripts/windows/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
  @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
