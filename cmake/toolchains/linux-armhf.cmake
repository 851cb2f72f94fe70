# 32-bit ARM Linux with hardware floating point, ARMv7 and later: a
# Raspberry Pi 2 or a later one on a 32-bit system (Debian:
# g++-arm-linux-gnueabihf); elsewhere run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZELTO_TRIPLE arm-linux-gnueabihf)
set(ZELTO_MULTIARCH arm-linux-gnueabihf)
set(ZELTO_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
