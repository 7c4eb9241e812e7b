# Cross-building for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The built programs run under qemu-user with the
# target's run-time libraries from multiarch (/lib/aarch64-linux-gnu: libc6,
# libstdc++6 and zlib1g for arm64), the host's root as the target's: the cross
# compiler's own copy of the C library in /usr/aarch64-linux-gnu is another
# build of it, and its loader with the multiarch C library (which the arm64
# zlib pulls in) hangs at the first thread. CTest starts the tests through the
# emulator, and they start the converter through it too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
