# What the BSDs and macOS compile against, as near as Linux comes to it:
# clang with libc++, and only what POSIX.1-2008 with its X/Open part
# declares (no _GNU_SOURCE, which clang otherwise sets for C++ on Linux).
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++ -U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -D_XOPEN_SOURCE=700")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
