#!/usr/bin/env bash
# tests/package/deb.sh SOURCE_DIR PRESET [EMULATOR]: builds the two Debian packages, the
# console game and the window build, from the tree (PRESET: "package", or "package-arm64" /
# "package-armhf" for the Raspberry Pi) and checks what a Debian maintainer would: the files of
# each package, the dependencies dpkg-shlibdeps found, lintian at pedantic level (any error or
# warning fails), the hardening of the programs, the man pages (mandoc's lint, and what they
# must say), the desktop entry, the AppStream metainfo and the icons. Then it starts the
# packaged programs: a cross build's under the EMULATOR (the cross build's own qemu-user
# command, a ;-list), which must answer --help and --version (the window build with no
# display); a native one's installed, laid over /usr in a mount namespace of this test alone,
# so the game runs from /usr/games with its data in /usr/share/games, while the machine's own
# /usr stays as it is.
set -euo pipefail
src=$1
preset=$2
emulator=${3:-}
IFS=';' read -r -a emulate <<<"$emulator"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$src"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
build=build/$preset
rm -rf "$build/packages"
cpacked=$(cd "$build" && cpack -G DEB 2>&1) || fail "cpack: $cpacked"
case $preset in
  package) arch=$(dpkg --print-architecture) ;;
  package-*) arch=${preset#package-} ;;
esac
console=("$build"/packages/quorvane_*_"$arch".deb)
[ -f "${console[0]}" ] || fail "no quorvane package for $arch"
windeb=("$build"/packages/quorvane-window_*_"$arch".deb)
[ -f "${windeb[0]}" ] || fail "no quorvane-window package for $arch"
debs=("${console[0]}" "${windeb[0]}")
version=$(dpkg-deb -f "${console[0]}" Version)
for d in "${debs[@]}"; do
  [ "$(dpkg-deb -f "$d" Architecture)" = "$arch" ] || fail "$(dpkg-deb -f "$d" Package) is not built for $arch"
done

# The files of each package, exactly.
listing() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/\?$' | sort; }
expect_console="/usr
/usr/games
/usr/games/quorvane
/usr/share
/usr/share/doc
/usr/share/doc/quorvane
/usr/share/doc/quorvane/changelog.gz
/usr/share/doc/quorvane/copyright
/usr/share/games
/usr/share/games/quorvane
/usr/share/games/quorvane/quorvane-classic.bmp
/usr/share/games/quorvane/quorvane.bmp
/usr/share/man
/usr/share/man/man6
/usr/share/man/man6/quorvane.6.gz"
icons=$(for n in 16 22 24 32 48 64 96 128 256; do
  printf '%s\n' "/usr/share/icons/hicolor/${n}x$n" "/usr/share/icons/hicolor/${n}x$n/apps" \
    "/usr/share/icons/hicolor/${n}x$n/apps/quorvane.png"
done)
expect_window=$(sort <<EOF
/usr
/usr/games
/usr/games/quorvane-window
/usr/share
/usr/share/applications
/usr/share/applications/quorvane.desktop
/usr/share/doc
/usr/share/doc/quorvane-window
/usr/share/doc/quorvane-window/changelog.gz
/usr/share/doc/quorvane-window/copyright
/usr/share/icons
/usr/share/icons/hicolor
$icons
/usr/share/man
/usr/share/man/man6
/usr/share/man/man6/quorvane-window.6.gz
/usr/share/metainfo
/usr/share/metainfo/org.example.quorvane.metainfo.xml
EOF
)
diff <(echo "$expect_console") <(listing "${console[0]}") || fail "quorvane's files differ (< wanted, > packaged)"
diff <(echo "$expect_window") <(listing "${windeb[0]}") ||
  fail "quorvane-window's files differ (< wanted, > packaged)"

# Dependencies as dpkg-shlibdeps found them, for the target: the console game needs the C and
# C++ libraries, ALSA and libdrm, with versions where the target's own packages give them, and
# no SDL; the window build needs SDL, the console package for the sheets, and recommends a
# decoration plugin for Wayland.
cdeps=$(dpkg-deb -f "${console[0]}" Depends)
echo "quorvane ($arch): Depends: $cdeps"
for lib in libc6 libstdc++6 libasound2 libdrm2; do
  [[ ", $cdeps," == *", $lib "* || ", $cdeps," == *", $lib,"* ]] || fail "quorvane does not depend on $lib"
done
[[ "$cdeps" == *"libc6 (>= "* && "$cdeps" == *"libasound2 (>= "* ]] || fail "quorvane's dependencies carry no versions"
[[ "$cdeps" != *sdl* && "$cdeps" != *SDL* ]] || fail "quorvane depends on SDL"
wdeps=$(dpkg-deb -f "${windeb[0]}" Depends)
echo "quorvane-window ($arch): Depends: $wdeps"
[[ "$wdeps" == *"libsdl2-2.0-0 (>= "* ]] || fail "quorvane-window does not depend on a version of libsdl2-2.0-0"
[[ "$wdeps" == *"quorvane (= $version)"* ]] || fail "quorvane-window does not depend on this quorvane"
[[ "$(dpkg-deb -f "${windeb[0]}" Recommends)" == *libdecor-0-plugin-1* ]] ||
  fail "quorvane-window does not recommend a libdecor plugin"
for d in "${debs[@]}"; do
  [ "$(dpkg-deb -f "$d" Section)" = games ] || fail "$d is not in section games"
done
# Each package its own synopsis.
synopsis() { dpkg-deb -f "$1" Description | head -1; }
[[ "$(synopsis "${console[0]}")" == *console* ]] || fail "quorvane's synopsis: $(synopsis "${console[0]}")"
[[ "$(synopsis "${windeb[0]}")" == *window* && "$(synopsis "${windeb[0]}")" != *console* ]] ||
  fail "quorvane-window's synopsis: $(synopsis "${windeb[0]}")"

# lintian at pedantic level, every tag shown; an error or a warning fails.
lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "${debs[@]}" 2>&1 |
  grep -v 'running with root privileges' >"$work/lintian" || true
lintian --pedantic --tag-display-limit 0 --fail-on error,warning "${debs[@]}" >/dev/null 2>&1 ||
  fail "lintian: $(cat "$work/lintian")"
[ ! -s "$work/lintian" ] || { echo "lintian (no error or warning):"; cat "$work/lintian"; }

root=$work/root
mkdir -p "$root" "$work/elsewhere"
for d in "${debs[@]}"; do dpkg -x "$d" "$root"; done

# Each package's copyright file in the machine-readable format, every License it names given
# in a paragraph of its own; its changelog in Debian's form, its latest entry this version.
for d in "${debs[@]}"; do
  pkg=$(dpkg-deb -f "$d" Package)
  copyright=$root/usr/share/doc/$pkg/copyright
  [ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$pkg's copyright file is not DEP-5"
  grep -q '^Files: \*$' "$copyright" || fail "$pkg's copyright file has no Files: * paragraph"
  for lic in $(sed -n 's/^License: \(.*\)/\1/p' "$copyright" | sort -u); do
    grep -Eq "^License: $lic\$" "$copyright" && grep -A1 "^License: $lic\$" "$copyright" | grep -q '^ ' ||
      fail "$pkg's copyright file names $lic without its text"
  done
  top=$(zcat "$root/usr/share/doc/$pkg/changelog.gz" | head -1)
  [[ "$top" == "quorvane ($version) "* ]] || fail "$pkg's changelog begins: $top"
done

# The programs as Debian hardens them: position-independent, bound at start, read-only
# relocations, stack protector and fortified calls; stripped, with no .comment section.
programs=("$root/usr/games/quorvane" "$root/usr/games/quorvane-window")
for p in "${programs[@]}"; do
  n=$(basename "$p")
  # whole outputs first: grep -q ending a pipe early would fail it under pipefail
  header=$(readelf -h "$p") dynamic=$(readelf -d "$p") segments=$(readelf -lW "$p")
  symbols=$(readelf --dyn-syms -W "$p") sections=$(readelf -SW "$p")
  grep -q 'Type:.*DYN' <<<"$header" || fail "$n is not position-independent"
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$n is not bound now"
  grep -q GNU_RELRO <<<"$segments" || fail "$n has no RELRO segment"
  grep -q __stack_chk_fail <<<"$symbols" || fail "$n has no stack protector"
  grep -q '_chk@' <<<"$symbols" || fail "$n calls no fortified function"
  ! grep -q '\.comment' <<<"$sections" || fail "$n keeps its .comment section"
  ! grep -q '\.debug_' <<<"$sections" || fail "$n is not stripped"
done

# The man pages: clean for mandoc's lint at its strictest, dated as a date, and saying what a
# player needs: every option the program lists, the environment, the devices with their
# groups, the keys, the clock, sending a card home. The window's is a page, not a link.
page() { zcat "$root/usr/share/man/man6/$1.6.gz"; }
# A page as a reader sees it, set by mandoc (a clean machine need not have man-db), with no
# overstrike and its lines joined, so that no phrase is cut by a line end.
shown() { mandoc -Tascii "$1" | sed 's/.\x08//g' | tr -s ' \n' '  '; }
pages=(quorvane quorvane-window)
for m in "${pages[@]}"; do
  page "$m" >"$work/$m.6"
  lint=$(mandoc -Tlint -Wstyle "$work/$m.6" 2>&1) || true
  [ -z "$lint" ] || fail "mandoc -Tlint on $m(6): $lint"
  grep -q '^\.so' "$work/$m.6" && fail "$m(6) is a .so link"
  grep -Eq '^\.TH [^ ]+ 6 [0-9]{4}-[0-9]{2}-[0-9]{2} ' "$work/$m.6" || fail "$m(6) has no date: $(grep '^\.TH' "$work/$m.6")"
  text=$(shown "$work/$m.6")
  for says in "U, u or Alt+U" "D, d or Alt+D" "Esc" "Clock" "0:00" "own column" "sends the card" \
              "/usr/share/games/quorvane" "This program requires a mouse."; do
    [[ "$text" == *"$says"* ]] || fail "$m(6) does not say \"$says\""
  done
done
text=$(shown "$work/quorvane.6")
for says in /dev/fb0 /dev/dri/card /dev/input/mice "Group video" "Group input" QUORVANE_DISPLAY ENVIRONMENT; do
  [[ "$text" == *"$says"* ]] || fail "quorvane(6) does not say \"$says\""
done
[[ "$(shown "$work/quorvane-window.6")" != *--display* ]] ||
  fail "quorvane-window(6) names --display, which the window has not"

run() {  # the packaged program, on the target
  local p=$1
  shift
  "${emulate[@]}" "$root/usr/games/$p" "$@"
}
for p in "${pages[@]}"; do
  help=$(run "$p" --help) || fail "$p --help"
  text=$(shown "$work/$p.6")
  for opt in $(grep -Eo '^  (-h, )?--[a-z-]+' <<<"$help" | sed 's/^  //; s/^-h, //'); do
    [[ "$text" == *"$opt"* ]] || fail "$p(6) does not name $opt, which $p --help lists"
  done
done

# The packaged program answers for itself on the target.
out=$(run quorvane --version 2>&1) || fail "packaged quorvane --version ended with $?: $out"
[ "$out" = "quorvane $version" ] || fail "packaged quorvane --version: $out"
echo "packaged quorvane ($arch): $out"
# The window build answers before it opens a window, so it needs no display: with none, and a
# video driver SDL does not have, opening one would end it with status 1.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=none-here \
      "${emulate[@]}" "$root/usr/games/quorvane-window" --version 2>&1) ||
  fail "packaged quorvane-window --version ended with $?: $out"
[ "$out" = "quorvane-window $version" ] || fail "packaged quorvane-window --version: $out"
echo "packaged quorvane-window ($arch), with no display: $out"

desktop-file-validate "$root/usr/share/applications/quorvane.desktop" || fail "the desktop entry does not validate"
metainfo=$root/usr/share/metainfo/org.example.quorvane.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "the AppStream metainfo does not validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
# Each icon a PNG of its folder's size: the signature, then its header's width and height
# (big-endian, from byte 16).
for n in 16 22 24 32 48 64 96 128 256; do
  icon=$root/usr/share/icons/hicolor/${n}x$n/apps/quorvane.png
  [ "$(od -An -tx1 -N4 "$icon" | tr -d ' ')" = 89504e47 ] || fail "the $n icon is not a PNG"
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' ')" = "$(printf '%08x%08x' "$n" "$n")" ] ||
    fail "the $n icon is not $n x $n"
done
# The rest starts the window build on this machine and installs the game over /usr: native
# builds only.
if [ -n "$emulator" ]; then exit 0; fi

# The window build on SDL's dummy video driver reads its sheet at start and then waits for a
# click; a missing sheet ends it at once with run-time error 3. So: still running after a few
# seconds, with no error reported, is a sheet found.
# Control: the unpacked program without the root over /usr finds no sheet there.
set +e
# The window build deals at once and keeps a saved game: in the test's folder, not in the home
# of whoever runs the tests.
export XDG_STATE_HOME="$work/state"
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
