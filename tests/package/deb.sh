#!/usr/bin/env bash
# tests/package/deb.sh SOURCE_DIR: builds the Debian packages from the tree (the "package"
# preset and cpack), checks their files and dependencies, unpacks them into a throwaway root and
# runs the installed game from another folder. The root is laid over /usr in a mount namespace
# of this test alone, so the game runs from /usr/games with its data in /usr/share/games, as
# installed, while the machine's own /usr stays as it is.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$src"
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)" >/dev/null
rm -rf build/package/packages
cpacked=$(cd build/package && cpack -G DEB 2>&1) || fail "cpack: $cpacked"
arch=$(dpkg --print-architecture)
console=(build/package/packages/quorvane_*_"$arch".deb)
window=(build/package/packages/quorvane-window_*_"$arch".deb)
[ -f "${console[0]}" ] || fail "no quorvane package"
[ -f "${window[0]}" ] || fail "no quorvane-window package"

# The files of each package, exactly.
listing() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' | sort; }
expect_console="/usr
/usr/games
/usr/games/quorvane
/usr/share
/usr/share/games
/usr/share/games/quorvane
/usr/share/games/quorvane/quorvane-classic.bmp
/usr/share/games/quorvane/quorvane.bmp
/usr/share/man
/usr/share/man/man6
/usr/share/man/man6/quorvane.6.gz"
expect_window="/usr
/usr/games
/usr/games/quorvane-window
/usr/share
/usr/share/applications
/usr/share/applications/quorvane.desktop
/usr/share/icons
/usr/share/icons/hicolor
/usr/share/icons/hicolor/96x96
/usr/share/icons/hicolor/96x96/apps
/usr/share/icons/hicolor/96x96/apps/quorvane.png
/usr/share/man
/usr/share/man/man6
/usr/share/man/man6/quorvane-window.6.gz"
diff <(echo "$expect_console") <(listing "${console[0]}") || fail "quorvane's files differ (< wanted, > packaged)"
diff <(echo "$expect_window") <(listing "${window[0]}") || fail "quorvane-window's files differ (< wanted, > packaged)"

# Dependencies as dpkg-shlibdeps found them: the console game needs ALSA and no SDL; the window
# build needs SDL and the console package for the sheets.
cdeps=$(dpkg-deb -f "${console[0]}" Depends)
wdeps=$(dpkg-deb -f "${window[0]}" Depends)
echo "quorvane: Depends: $cdeps"
echo "quorvane-window: Depends: $wdeps"
[[ "$cdeps" == *libasound2* && "$cdeps" == *libc6* ]] || fail "quorvane does not depend on libasound2 and libc6"
[[ "$cdeps" != *sdl* && "$cdeps" != *SDL* ]] || fail "quorvane depends on SDL"
[[ "$wdeps" == *libsdl2* ]] || fail "quorvane-window does not depend on libsdl2"
[[ "$wdeps" == *"quorvane (= "* ]] || fail "quorvane-window does not depend on quorvane"
[ "$(dpkg-deb -f "${console[0]}" Section)" = games ] || fail "quorvane is not in section games"

root=$work/root
mkdir -p "$root" "$work/elsewhere"
dpkg -x "${console[0]}" "$root"
dpkg -x "${window[0]}" "$root"
desktop-file-validate "$root/usr/share/applications/quorvane.desktop" || fail "the desktop entry does not validate"
# A PNG's signature, then its header's width and height (big-endian, from byte 16).
[ "$(od -An -tx1 -N4 "$root/usr/share/icons/hicolor/96x96/apps/quorvane.png" | tr -d ' ')" = 89504e47 ] ||
  fail "the icon is not a PNG"
[ "$(od -An -tx1 -j16 -N8 "$root/usr/share/icons/hicolor/96x96/apps/quorvane.png" | tr -d ' ')" = 0000006000000060 ] ||
  fail "the icon is not 96 x 96"

# The window build on SDL's dummy video driver reads its sheet at start and then waits for a
# click; a missing sheet ends it at once with run-time error 3. So: still running after a few
# seconds, with no error reported, is a sheet found.
# Control: the unpacked program without the root over /usr finds no sheet there.
set +e
out=$(cd "$work/elsewhere" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$root/usr/games/quorvane-window" 2>&1)
status=$?
set -e
[ "$status" -eq 3 ] && [[ "$out" == *"RUN-TIME ERROR 3"* ]] ||
  fail "without its sheet the game ended with $status, not error 3: this test cannot tell: $out"
echo "without the package in /usr: status $status"

if ! unshare --mount true 2>/dev/null; then
  echo "no mount namespace can be made here: the installed game is not run" >&2
  exit 77
fi
# Inside: the console game (which on this machine, with no framebuffer or mouse, stops before
# the sheet) names its version and data folder; the window build reads its sheet.
version=$(dpkg-deb -f "${console[0]}" Version)
set +e
out=$(unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=$1/usr:/usr" /usr && cd "$2" &&
      /usr/games/quorvane --version && /usr/games/quorvane --help | grep -F "$3" &&
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 4 /usr/games/quorvane-window 2>&1' \
      sh "$root" "$work/elsewhere" "/usr/share/games/quorvane")
status=$?
set -e
[[ "$out" == "quorvane $version"* ]] || fail "installed quorvane --version: $out"
[[ "$out" == *"then in /usr/share/games/quorvane"* ]] || fail "installed quorvane --help names no data folder: $out"
[ "$status" -eq 124 ] || fail "installed quorvane-window ended with $status: $out"
[[ "$out" != *ERROR* && "$out" != *"neither in"* ]] || fail "installed quorvane-window said: $out"
echo "installed quorvane-window, started in an empty folder, read its sheet and waits for the player"
