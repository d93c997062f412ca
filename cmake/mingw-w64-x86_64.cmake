# Cross build for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model of the compiler is the one with std::thread and std::mutex. Programs are
# linked statically, so a .exe runs without the compiler's DLLs beside it; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PYLORAK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PYLORAK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PYLORAK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PYLORAK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PYLORAK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest (and GoogleTest's test discovery) start the programs through Wine.
find_program(PYLORAK_WINE NAMES wine wine64)
if(PYLORAK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PYLORAK_WINE})
endif()
