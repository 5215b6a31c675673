#!/bin/sh
# Makes the README's screenshots from the demo content: runs kribble in a window (under Xvfb when
# there is no display) with a driver script that walks the app and saves frames as PNG.
#   scripts/screenshots.sh [KRIBBLE_BINARY] [OUTPUT_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
kribble=${1:-"$root/build/release/main/kribble"}
out=${2:-"$root/docs/screenshots"}
if [ ! -x "$kribble" ]; then
  echo "screenshots: no kribble binary at $kribble (build it first: cmake --preset release && cmake --build build/release)" >&2
  exit 2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/script.txt" <<SCRIPT
# The splash counting, then the home screen with the promotion views once their media are cached.
wait 1.5
screenshot $out/splash.png
wait 1.6
touch
# A first launch: the promotion views stay hidden until their media are cached.
frames 3
screenshot $out/home_first.png
# The promotion views choose among cached media when the home screen is shown again.
wait-log video is downloaded 20
wait 3
tap SelectMode0
tap BackFromSkinScreen
# The video is prepared on its own thread in real time: wait for it as a person would.
wait-real 1.5
screenshot $out/home.png
# The mode screen with the turning model, an instruction page, and the download under way.
tap SelectMode0
frames 20
screenshot $out/mode.png
tap LaunchMode
frames 2
screenshot $out/instructions.png
tap NextModScreen1
tap NextAbout
tap NextHowToInstall
tap onPressedDownloadOrInstallButton
wait-log Checking the progress : 0. 10
screenshot $out/download.png
quit
SCRIPT

cat > "$work/promo.txt" <<SCRIPT
# The list of more apps opened over the home screen.
wait 3.2
touch
wait 2
tap ShowMoreApps
frames 10
screenshot $out/more_apps.png
quit
SCRIPT

# The same in other languages (assets/demo-world.toml): the list of more apps, scrolled to its end,
# and an instruction page in Arabic, scrolled half way.
cat > "$work/world.txt" <<SCRIPT
wait 3.2
touch
wait-log All Data arrives sucessfully 20
wait 3
tap ShowMoreApps
frames 10
screenshot $out/more_apps_world.png
scroll MoreAppsList 100000
frames 2
screenshot $out/more_apps_world_end.png
tap CloseMoreApps
tap SelectMode0
frames 20
tap LaunchMode
frames 2
scroll ModeText1 300
frames 2
screenshot $out/instructions_arabic.png
quit
SCRIPT

cat > "$work/keys.txt" <<SCRIPT
# The keyboard: Return passes the splash, Tab rings the first mode picture; in the mode screen the
# focused viewer, zoomed in with +.
wait 3.2
key Return
frames 3
key Tab
frames 2
screenshot $out/focus_ring.png
key Return
frames 2
key Tab
key Tab
key +
key +
frames 2
screenshot $out/focus_viewer.png
quit
SCRIPT

cat > "$work/scale.txt" <<SCRIPT
# A desktop at twice the scale: the first window is twice the size, its text as sharp.
wait 3.2
touch
frames 3
screenshot $out/home_2x.png
quit
SCRIPT

mkdir -p "$work/data" "$work/data2x" "$work/world-data" "$work/pictures"
failed=0
for script in script promo keys scale world; do
  # A first window at twice the scale, in a data directory that remembers no window; the other
  # languages from their own content, in a data directory of their own.
  data="$work/data" scale= content=$root/assets/demo.toml
  if [ "$script" = scale ]; then data="$work/data2x" scale=GDK_SCALE=2; fi
  if [ "$script" = world ]; then data="$work/world-data" content=$root/assets/demo-world.toml; fi
  # Sanitizer builds would fail the run over leaks inside the system's display libraries.
  set -- env $scale LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$kribble" --content "$content" \
    --data-dir "$data" --pictures-dir "$work/pictures" --script "$work/$script.txt"
  if [ -z "${DISPLAY:-}" ]; then
    set -- xvfb-run -a -s "-screen 0 1280x2048x24" "$@"
  fi
  # A run that crashes or fails leaves screenshots missing; that is a failure of the whole script.
  "$@" >> "$work/out.txt" || failed=1
done
if grep -q '"reply":"error"' "$work/out.txt"; then
  grep '"reply":"error"' "$work/out.txt" >&2
  exit 1
fi
if [ "$failed" -ne 0 ]; then
  echo "screenshots: kribble did not finish a run" >&2
  tail -n 20 "$work/out.txt" >&2
  exit 1
fi
grep '"reply":"screenshot"' "$work/out.txt" | sed 's/.*"path":"\([^"]*\)".*/\1/'
