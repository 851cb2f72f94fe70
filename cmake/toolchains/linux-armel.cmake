# 32-bit ARM Linux for the ARMv6 Raspberry Pis (Pi 1, Zero), whose CPU cannot
# run Debian's armhf programs (Debian: g++-arm-linux-gnueabi, ARMv5TE code).
# Linked statically, so that it runs on any system of those Pis, whatever
# its C library; elsewhere run under qemu-user as the Pi 1's CPU.
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(ZELTO_TRIPLE arm-linux-gnueabi)
set(ZELTO_MULTIARCH arm-linux-gnueabi)
set(ZELTO_EMULATOR qemu-arm -cpu arm1176)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
