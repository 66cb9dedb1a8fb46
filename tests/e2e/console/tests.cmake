# The console game under QEMU on a DRM framebuffer that keeps its own mode, compared with the
# simulated machine's rendering. Skipped (status 77) only when the emulator cannot start.
# Deferred: the reference renderer is defined by a file included after this one.
set(console_qemu_dir ${CMAKE_CURRENT_LIST_DIR})
# x86-64 only: the emulated PC boots the host's own kernel with this build's game, so the cross
# builds leave it out.
function(console_qemu_test)
  if(TARGET quorvane AND TARGET window-reference AND NOT CMAKE_CROSSCOMPILING)
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
      add_test(NAME e2e.console_qemu
               COMMAND Python3::Interpreter ${console_qemu_dir}/console_qemu.py
                       $<TARGET_FILE:quorvane> $<TARGET_FILE:window-reference> ${CMAKE_BINARY_DIR}/quorvane.bmp
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(e2e.console_qemu PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
      # The console session on a real kernel's VT, two boots (cirrus at 8 bits, bochs DRM):
      # slow, so under a label of its own (ctest -L qemu-session / -LE qemu-session), and left
      # to the optimised build, since a sanitized game under emulation takes several times as
      # long and the session's logic is run under the sanitizers on the simulated machine.
      if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
        add_test(NAME e2e.console_session
                 COMMAND Python3::Interpreter ${console_qemu_dir}/console_session_qemu.py
                         $<TARGET_FILE:quorvane> $<TARGET_FILE:window-reference> ${CMAKE_BINARY_DIR}/quorvane.bmp
                 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
        set_tests_properties(e2e.console_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS qemu-session)
      endif()
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL console_qemu_test)

# The console game on KMS cards (bochs and virtio at 1920 x 1080, one boot each, side by side):
# a real 800 x 600 mode with the simulated machine's board, VT 2 and back, and the console back
# after every end. Under a label of its own (ctest -L qemu-kms), and like the session's left to
# the optimised build: the card's logic runs under the sanitizers on the simulated card.
function(kms_qemu_test)
  if(TARGET quorvane AND TARGET window-reference AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
      add_test(NAME e2e.kms_qemu
               COMMAND Python3::Interpreter ${console_qemu_dir}/kms_qemu.py
                       $<TARGET_FILE:quorvane> $<TARGET_FILE:window-reference> ${CMAKE_BINARY_DIR}/quorvane.bmp
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(e2e.kms_qemu PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240 PROCESSORS 2 LABELS qemu-kms)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL kms_qemu_test)

# The cross-built game on Debian's own kernel for its architecture (QEMU's virt machine), one boot
# for each display: a virtio-gpu KMS card and the EDK2 firmware's EFI framebuffer (ramfb). Each
# plays a move, switches VTs and ends by the exit key and by SIGTERM. The kernel, busybox and the
# C libraries come from tools/vmroot; the reference rendering runs under qemu-user. Label
# qemu-arm (and qemu-arm-kms, qemu-arm-efifb for one display).
if(CMAKE_CROSSCOMPILING AND QUORVANE_DEBARCH MATCHES "^(arm64|armhf)$")
  set(QUORVANE_VMROOT ${CMAKE_SOURCE_DIR}/build/vmroot/${QUORVANE_DEBARCH} CACHE PATH
      "Debian's kernel, busybox and C libraries for the target, unpacked (tools/vmroot ${QUORVANE_DEBARCH})")
endif()
function(arm_qemu_test)
  if(TARGET quorvane AND TARGET window-reference AND CMAKE_CROSSCOMPILING AND QUORVANE_VMROOT)
    # The interpreter by its path: as a target it would be started under qemu-user too.
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
      foreach(display kms efifb)
        add_test(NAME e2e.arm_${display}
                 COMMAND ${Python3_EXECUTABLE} ${console_qemu_dir}/arm_qemu.py ${QUORVANE_DEBARCH} ${display}
                         $<TARGET_FILE:quorvane> $<TARGET_FILE:window-reference> ${CMAKE_BINARY_DIR}/quorvane.bmp
                         ${QUORVANE_VMROOT} ${QUORVANE_SYSROOT} ${CMAKE_CROSSCOMPILING_EMULATOR}
                 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
        set_tests_properties(e2e.arm_${display} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240
                             LABELS "qemu-arm;qemu-arm-${display}")
      endforeach()
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL arm_qemu_test)

# Two taps on QEMU's usb-tablet (xhci, usbhid, evdev) on the real kernel move deal 1's card, the
# pointer under each tap and not moved on by the mouse device. One boot of about 20 s, under a
# label of its own (ctest -L qemu-touch), left to the optimised build like the other boots.
function(touch_qemu_test)
  if(TARGET quorvane AND TARGET window-reference AND NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
      add_test(NAME e2e.touch_qemu
               COMMAND Python3::Interpreter ${console_qemu_dir}/touch_qemu.py
                       $<TARGET_FILE:quorvane> $<TARGET_FILE:window-reference> ${CMAKE_BINARY_DIR}/quorvane.bmp
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(e2e.touch_qemu PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS qemu-touch)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL touch_qemu_test)
