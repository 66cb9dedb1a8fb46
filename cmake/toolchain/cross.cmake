# What the arm64 and armhf toolchains share: Debian's cross compiler for QUORVANE_TRIPLET, the
# target's libraries from the sysroot that tools/sysroot unpacks, and qemu-user to run what the
# build and the tests start.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${QUORVANE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVANE_TRIPLET})

get_filename_component(quorvane_tree ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(QUORVANE_SYSROOT ${quorvane_tree}/build/sysroot/${QUORVANE_DEBARCH} CACHE PATH
    "the target's -dev packages, unpacked (tools/sysroot ${QUORVANE_DEBARCH})")
if(NOT EXISTS ${QUORVANE_SYSROOT}/usr/include/png.h)
  message(FATAL_ERROR "${QUORVANE_SYSROOT} has no target libraries: run tools/sysroot ${QUORVANE_DEBARCH}")
endif()
# A sysroot unpacked before the window's libraries were in the list would leave the window out
# without a word (SDL is looked for quietly), and the window package with it.
if(NOT EXISTS ${QUORVANE_SYSROOT}/usr/include/SDL2/SDL.h)
  message(FATAL_ERROR "${QUORVANE_SYSROOT} has no SDL: run tools/sysroot ${QUORVANE_DEBARCH} again")
endif()

# The compiler keeps its own C library (/usr/TRIPLET); the sysroot only adds libraries to it.
set(CMAKE_FIND_ROOT_PATH ${QUORVANE_SYSROOT} /usr/${QUORVANE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Headers that differ between architectures sit in the target's multiarch folder (SDL's
# configuration), which the cross compiler does not look in: it searches its own.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${QUORVANE_SYSROOT}/usr/include/${QUORVANE_TRIPLET})

# The libraries' own dependencies (libpng needs libz) are looked up at link time here. PulseAudio
# keeps its common library in a folder of its own, which its client library's run path names
# absolutely, outside the sysroot.
set(quorvane_libdirs ${QUORVANE_SYSROOT}/usr/lib/${QUORVANE_TRIPLET} ${QUORVANE_SYSROOT}/lib/${QUORVANE_TRIPLET}
    ${QUORVANE_SYSROOT}/usr/lib/${QUORVANE_TRIPLET}/pulseaudio)
# They go with the libraries every link gets, not the linker flags, which a preset may set for
# its own ends (the package presets' hardening) and so replace.
set(CMAKE_CXX_STANDARD_LIBRARIES "")
foreach(d ${quorvane_libdirs})
  string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -Wl,-rpath-link,${d}")
endforeach()

# qemu-user finds the target's loader and C library under -L, and the sysroot's libraries through
# the target's library path. No binfmt_misc registration is needed, or assumed. A test that
# needs what qemu-user does not pass on to the kernel (an address-space limit) can tell it runs
# emulated by QUORVANE_EMULATED.
find_program(QUORVANE_QEMU ${QUORVANE_QEMU_NAME} REQUIRED)
string(REPLACE ";" ":" quorvane_libpath "${quorvane_libdirs}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVANE_QEMU} -L /usr/${QUORVANE_TRIPLET} -E LD_LIBRARY_PATH=${quorvane_libpath}
    -E QUORVANE_EMULATED=1)
