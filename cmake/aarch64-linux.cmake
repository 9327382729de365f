# Cross-build for 64-bit Arm Linux (Debian g++-aarch64-linux-gnu): the scalar
# statement of the grouped pixels, run under qemu-aarch64 (Debian qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Tests run through the user-mode emulator with the target's runtime.
find_program(TESSARY_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSARY_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
# The bevel's grouped shading takes 1 / sqrt where x86 takes its reciprocal
# square-root estimate; the golden digest's bevel lines are not expected here.
set(TESSARY_DIGEST_EXCLUDE "[Bb]evel" CACHE STRING "")
