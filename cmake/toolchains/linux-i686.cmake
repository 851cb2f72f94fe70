# 32-bit x86 Linux (Debian: g++-i686-linux-gnu). Its programs run natively
# on an x86-64 Linux kernel.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZELTO_TRIPLE i686-linux-gnu)
set(ZELTO_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
