# Shared by the Linux toolchain files, which set ZELTO_TRIPLE to the GNU
# triple of Debian's cross compiler (g++-TRIPLE), ZELTO_MULTIARCH to
# Debian's name for the architecture's library folder, and may set
# ZELTO_EMULATOR to the qemu-user program that runs what is built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ZELTO_TRIPLE}-g++)
# Libraries for the target come from the cross compiler's own folder and
# from Debian's multiarch packages (libgtest-dev:i386 and the like).
set(CMAKE_FIND_ROOT_PATH /usr/${ZELTO_TRIPLE})
set(CMAKE_LIBRARY_ARCHITECTURE ${ZELTO_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZELTO_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
if(ZELTO_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELTO_EMULATOR})
endif()
