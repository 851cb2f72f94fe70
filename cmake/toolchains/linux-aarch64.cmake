# 64-bit ARM Linux, a Raspberry Pi 3, 4 or 5 on a 64-bit system (Debian:
# g++-aarch64-linux-gnu); elsewhere run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZELTO_TRIPLE aarch64-linux-gnu)
set(ZELTO_MULTIARCH aarch64-linux-gnu)
set(ZELTO_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
