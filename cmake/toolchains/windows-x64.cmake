# Windows x64, built with mingw-w64 (Debian: g++-mingw-w64-x86-64-win32).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZELTO_MINGW x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
