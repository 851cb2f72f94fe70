# Shared by windows-x64.cmake and windows-x86.cmake, which set ZELTO_MINGW
# to the compiler's prefix: mingw-w64's g++, linking everything statically,
# so that zelto.exe needs no DLL beyond those of Windows itself. The C
# compiler builds GoogleTest's C checks for the Windows tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZELTO_MINGW}-gcc)
set(CMAKE_CXX_COMPILER ${ZELTO_MINGW}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELTO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# A program built here runs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
