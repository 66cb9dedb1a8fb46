# 64-bit ARM: 64-bit Raspberry Pi OS.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVANE_TRIPLET aarch64-linux-gnu)
set(QUORVANE_DEBARCH arm64)
set(QUORVANE_QEMU_NAME qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
