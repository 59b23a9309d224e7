# Cross build of Quastrum.exe for 32-bit Windows with Debian's mingw-w64.
#
# The program is single-threaded, so it uses the compiler variant with the
# native Windows thread model: that one needs no winpthread library, and with
# libgcc and libstdc++ linked statically the file needs only DLLs that every
# Windows installation ships.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QUASTRUM_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QUASTRUM_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${QUASTRUM_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${QUASTRUM_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUASTRUM_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUASTRUM_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QUASTRUM_MINGW_TRIPLE})
# Programs (the Python layout encoder above all) run on the build machine;
# libraries and headers come from the target's tree only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 is the oldest system whose API the backend uses.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The release file carries no symbol table.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
