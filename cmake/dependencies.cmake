# Third-party libraries, found through pkg-config on Linux and given as static
# builds (KELO_WIN_DEPS prefix) for the MinGW-w64 cross build.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-dependencies.cmake)
else()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(LIBSERIALPORT REQUIRED IMPORTED_TARGET libserialport)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

add_library(kelo_asio INTERFACE)
target_include_directories(kelo_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/asio-aligned-alloc.cmake)
target_compile_definitions(kelo_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ${KELO_ASIO_ALIGNED_ALLOC})
target_link_libraries(kelo_asio INTERFACE Threads::Threads)

if(NOT WIN32)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
endif()
endif()

# Warnings for the project's own code.
add_library(kelo_warnings INTERFACE)
target_compile_options(kelo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
