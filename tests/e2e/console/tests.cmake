# The console game on real kernels under QEMU, compared with the simulated machine's rendering.
# Each is skipped (status 77) when the emulator, a kernel or a tool it needs is missing.
# Deferred: the reference renderer is defined by a file included after this one.
set(console_qemu_dir ${CMAKE_CURRENT_LIST_DIR})

if(CMAKE_CROSSCOMPILING AND QUORVANE_DEBARCH MATCHES "^(arm64|armhf)$")
  set(QUORVANE_VMROOT ${CMAKE_SOURCE_DIR}/build/vmroot/${QUORVANE_DEBARCH} CACHE PATH
      "Debian's kernel, busybox and C libraries for the target, unpacked (tools/vmroot ${QUORVANE_DEBARCH})")
endif()

# e2e.NAME runs SCRIPT with ARGS, then this build's game, reference renderer and sprite sheet,
# then AFTER, from the build folder. The interpreter is named by its path: as a target it would
# be started under qemu-user in a cross build.
function(quorvane_qemu_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT;PROCESSORS" "ARGS;AFTER;LABELS")
  add_test(NAME e2e.${name}
           COMMAND ${Python3_EXECUTABLE} ${console_qemu_dir}/${script} ${arg_ARGS}
                   $<TARGET_FILE:quorvane> $<TARGET_FILE:window-reference> ${CMAKE_BINARY_DIR}/quorvane.bmp
                   ${arg_AFTER}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${arg_TIMEOUT})
  if(arg_PROCESSORS)
    set_tests_properties(e2e.${name} PROPERTIES PROCESSORS ${arg_PROCESSORS})
  endif()
  if(arg_LABELS)
    set_tests_properties(e2e.${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()

function(console_qemu_tests)
  if(NOT TARGET quorvane OR NOT TARGET window-reference)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    # The cross-built game on Debian's own kernel for its architecture (QEMU's virt machine),
    # one boot for each display: a virtio-gpu KMS card and the EDK2 firmware's EFI framebuffer
    # (ramfb). Each plays a move, switches VTs and ends by the exit key and by SIGTERM. The
    # kernel, busybox and the C libraries come from tools/vmroot; the reference rendering runs
    # under qemu-user. Label qemu-arm (and qemu-arm-kms, qemu-arm-efifb for one display).
    if(QUORVANE_VMROOT)
      foreach(display kms efifb)
        quorvane_qemu_test(arm_${display} arm_qemu.py TIMEOUT 240 LABELS qemu-arm qemu-arm-${display}
                           ARGS ${QUORVANE_DEBARCH} ${display}
                           AFTER ${QUORVANE_VMROOT} ${QUORVANE_SYSROOT} ${CMAKE_CROSSCOMPILING_EMULATOR})
      endforeach()
    endif()
    return()
  endif()
  # x86-64 only from here: the emulated PC boots the host's own kernel with this build's game.
  # The game on a DRM framebuffer that keeps its own mode.
  quorvane_qemu_test(console_qemu console_qemu.py TIMEOUT 120)
  # The others are slow, so each under a label of its own (ctest -L qemu-session / -LE
  # qemu-session), and left to the optimised build, since a sanitized game under emulation
  # takes several times as long and their logic runs under the sanitizers on the simulated
  # machine and card.
  if(CMAKE_CXX_FLAGS MATCHES "sanitize")
    return()
  endif()
  # The console session on a real kernel's VT, two boots (cirrus at 8 bits, bochs DRM).
  quorvane_qemu_test(console_session console_session_qemu.py TIMEOUT 300 LABELS qemu-session)
  # KMS cards (bochs and virtio at 1920 x 1080, one boot each, side by side): a real 800 x 600
  # mode with the simulated machine's board, VT 2 and back, and the console back after every
  # end.
  quorvane_qemu_test(kms_qemu kms_qemu.py TIMEOUT 240 PROCESSORS 2 LABELS qemu-kms)
  # Two taps on QEMU's usb-tablet (xhci, usbhid, evdev) move deal 1's card, the pointer under
  # each tap and not moved on by the mouse device. One boot of about 20 s.
  quorvane_qemu_test(touch_qemu touch_qemu.py TIMEOUT 120 LABELS qemu-touch)
endfunction()
cmake_language(DEFER CALL console_qemu_tests)
