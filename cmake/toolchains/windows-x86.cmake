# Windows x86, 32-bit, built with mingw-w64 (Debian: g++-mingw-w64-i686-win32).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZELTO_MINGW i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
