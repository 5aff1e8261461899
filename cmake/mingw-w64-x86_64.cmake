# Cross build for Windows x86-64 with Debian's MinGW-w64 (posix thread model,
# so that std::thread and asio's threads work).
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The static third-party libraries come from scripts/windows/build-deps.sh
# (KELO_WIN_DEPS, default <build>/deps/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELO_MINGW_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${KELO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${KELO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Only the MinGW sysroot and the static builds are searched; never the
# Linux /usr/include or /usr/lib.
set(CMAKE_FIND_ROOT_PATH /usr/${KELO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C and C++ run time: they start under Wine or on a
# bare Windows without MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest discovery run the programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
