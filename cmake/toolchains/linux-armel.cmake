# 32-bit ARM Linux for the ARMv6 Raspberry Pis (Pi 1, Zero), whose CPU cannot
# run Debian's armhf programs, and Debian's armel systems (Debian:
# g++-arm-linux-gnueabi, ARMv5TE code); elsewhere run under qemu-user as the
# Pi 1's CPU.
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(ZELTO_TRIPLE arm-linux-gnueabi)
set(ZELTO_MULTIARCH arm-linux-gnueabi)
set(ZELTO_EMULATOR qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
