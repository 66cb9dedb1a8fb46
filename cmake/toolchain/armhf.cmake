# 32-bit ARM, ARMv7 hard-float: what 32-bit Raspberry Pi OS runs.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QUORVANE_TRIPLET arm-linux-gnueabihf)
set(QUORVANE_DEBARCH armhf)
set(QUORVANE_QEMU_NAME qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
