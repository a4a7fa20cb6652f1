#!/usr/bin/env bash
# Starts the real program under a window manager (openbox, then icewm) on a virtual X display and checks
# what only a managed window shows:
#   1. the outer rectangle, frame included, is (183, 133) 697 x 495 once the window manager has
#      framed the window, and again after the window has been minimised and restored;
#   2. in the open dialog, a long full path typed key by key and confirmed with Enter loads that
#      file, ten times in a row;
#   3. at scale 2 (QT_SCALE_FACTOR=2), the outer rectangle is the first one doubled, exactly:
#      (366, 266) 1394 x 990, at start and after minimise and restore;
#   4. under icewm, whose frame is another, the outer rectangle at scales 1 and 2;
#   5. the dialog kept no history: the program's own home and XDG folders stay empty.
# The outer rectangle is the client's place and size (xwininfo) grown by _NET_FRAME_EXTENTS.
# Usage: run_e2e_wm.sh VESPLIN [OUTPUT_DIR]
set -u

program=$1
out=${2:-$PWD/e2e-wm}

. "$(dirname "$0")/../../scripts/xvfb.sh"
. "$(dirname "$0")/e2e_common.sh"
xvfb_tools_present || exit 1
for tool in openbox icewm xdotool xprop xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

mkdir -p "$out"
work=$(mktemp -d)
app_pid=""
wm_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  import -window root "$out/failure.png" 2>/dev/null && echo "screen: $out/failure.png"
  echo "program output:"
  cat "$work/program.log" 2>/dev/null
  echo "window manager output:"
  cat "$work/wm.log" 2>/dev/null
  xvfb_report
  exit 1
}


# Room for the window at scale 2.
xvfb_start 2048x1536x24 || { echo "FAIL: no X server answered"; exit 1; }
e2e_own_home "$work"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# A window manager runs when the check window named on the root window exists and names itself
# (a manager that has gone leaves the root window's property behind); its name as it gives it.
wm_name() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$id" &&
    xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p'
}
wm_runs() { [ -n "$(wm_name)" ]; }
wait_for 300 wm_runs || fail "openbox did not start"
echo "ok  : openbox manages the display"

# The program's own home and XDG folders, empty at start. It writes no file and keeps no
# settings (the open dialog no history and no last folder), so they must be empty when it ends.
private=$work/private
mkdir -p "$private"/home "$private"/config "$private"/cache "$private"/data "$private"/state "$private"/runtime
chmod 700 "$private/runtime"
private_env=(HOME="$private/home" XDG_CONFIG_HOME="$private/config" XDG_CACHE_HOME="$private/cache"
             XDG_DATA_HOME="$private/data" XDG_STATE_HOME="$private/state" XDG_RUNTIME_DIR="$private/runtime")
nothing_written() {
  local written
  written=$(find "$private" -mindepth 2)
  [ -z "$written" ] || fail "the program wrote into its home or XDG folders: $written"
  echo "ok  : nothing written into the program's home and XDG folders"
}

env "${private_env[@]}" "$program" >"$work/program.log" 2>&1 &
app_pid=$!

window=""
find_window() {
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
  window=$(xdotool search --name '^Form1$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for 600 find_window || fail "no window with the caption Form1"

# The outer rectangle "x y width height", or nothing while the window is not framed and mapped.
outer() {
  local extents info
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *\([0-9, ]*\)$/\1/p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  xprop -id "$window" WM_STATE 2>/dev/null | grep -q "window state: Normal" || return 1
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  local x y w h l r t b
  IFS=, read -r l r t b <<<"$extents"
  x=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  w=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
  h=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
  xwininfo -id "$window" | grep -q "Map State: IsViewable" || return 1
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
expected="183 133 697 495"
outer_is_expected() { [ "$(outer)" = "$expected" ]; }

check_outer() {
  # Managed and framed: the frame extents are set and the window is viewable. Then the outer
  # rectangle must be right at once; a short settling wait only guards against a slow server.
  wait_for 300 outer >/dev/null || fail "$1: the window manager did not frame the window"
  wait_for 50 outer_is_expected
  local now
  now=$(outer)
  echo "$1: outer rectangle $now (client $(xwininfo -id "$window" | sed -n 's/^ *Width: *//p;s/^ *Height: *//p' | tr '\n' ' '), frame $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //'))"
  [ "$now" = "$expected" ] || fail "$1: outer rectangle $now, expected $expected"
}

check_outer "at start"
import -window root "$out/wm-1-start.png"

iconic() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q "window state: Iconic"; }
xdotool windowminimize "$window"
wait_for 100 iconic || fail "the window did not minimise"
echo "ok  : minimised"
xdotool windowactivate "$window" 2>/dev/null || xdotool windowmap "$window"
check_outer "after restore"
import -window root "$out/wm-2-restored.png"

# Ten long paths, each a picture of its own colour; each typed into the open dialog and confirmed
# with Enter must load, shown at (1, 1) of the client area.
# Each in a folder of its own, which the dialog has not read yet when the name is typed.
folder="$work/pictures in a folder with a long name"
for i in $(seq 0 9); do
  mkdir -p "$folder/and one more folder below it $i"
  convert -size 60x40 "xc:rgb(200,$((20 * i)),60)" "BMP3:$folder/and one more folder below it $i/picture-$i.bmp" ||
    fail "convert"
done

active() { xdotool getactivewindow 2>/dev/null; }
dialog_open() { local a; a=$(active); [ -n "$a" ] && [ "$a" != "$window" ]; }
main_active() { [ "$(active)" = "$window" ]; }

# The colour at client (1 + 30, 1 + 20) of the window, read from a screenshot; the client area
# begins below the menu bar, so the first 60 rows of the window are searched for it.
shows_colour() {
  local info x y
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  import -window root "$work/now.png" 2>/dev/null || return 1
  convert "$work/now.png" -crop "1x60+$((x + 31))+$y" +repage txt:- 2>/dev/null | grep -qi "$1"
}

wait_for 100 main_active || xdotool windowactivate "$window"
for i in $(seq 0 9); do
  path="$folder/and one more folder below it $i/picture-$i.bmp"
  [ ${#path} -gt 45 ] || fail "path too short"
  wait_for 100 main_active || fail "try $i: the main window is not active"
  # An L that comes before the menu is open does nothing: a slow machine gets the keys again,
  # after Escape has closed whatever opened.
  opened=""
  for attempt in 1 2 3 4 5; do
    xdotool key --window "$window" alt+f
    xdotool key l
    if wait_for $((20 * attempt)) dialog_open; then opened=yes; break; fi
    xdotool key Escape Escape
  done
  [ -n "$opened" ] || fail "try $i: no open dialog after Alt+F, L"
  # The field holds the last confirmed name: select it all and type over it.
  xdotool key ctrl+a
  xdotool type --delay 15 "$path"
  xdotool key Return
  if ! wait_for 100 main_active; then
    import -window root "$out/wm-typed-$i.png"
    fail "try $i: Enter did not confirm $path (screen: $out/wm-typed-$i.png)"
  fi
  colour=$(printf '#C8%02X3C' $((20 * i)))
  wait_for 100 shows_colour "$colour" || fail "try $i: $path was not loaded"
  echo "ok  : try $i: typed path confirmed and loaded"
done
import -window root "$out/wm-3-loaded.png"

ended() { ! kill -0 "$app_pid" 2>/dev/null; }
for attempt in 1 2 3 4 5; do
  xdotool key --window "$window" alt+f
  xdotool key e
  wait_for $((20 * attempt)) ended && break
  xdotool key Escape Escape
done
ended || fail "the program did not end after Alt+F, E"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok  : Alt+F, E ended the program with status 0"

# Starts the program at a scale under the running window manager, checks the outer rectangle at
# start and after minimise and restore, and ends it with Alt+F, E.
outer_at_scale() {
  local label=$1 scale=$2
  expected=$3
  env "${private_env[@]}" QT_SCALE_FACTOR="$scale" "$program" >"$work/program.log" 2>&1 &
  app_pid=$!
  wait_for 600 find_window || fail "$label: no window with the caption Form1"
  check_outer "$label, at start"
  import -window root "$out/wm-$label.png"
  xdotool windowminimize "$window"
  wait_for 100 iconic || fail "$label: the window did not minimise"
  xdotool windowactivate "$window" 2>/dev/null || xdotool windowmap "$window"
  check_outer "$label, after restore"
  local attempt
  for attempt in 1 2 3 4 5; do
    xdotool key --window "$window" alt+f
    xdotool key e
    wait_for $((20 * attempt)) ended && break
    xdotool key Escape Escape
  done
  ended || fail "$label: the program did not end after Alt+F, E"
  wait "$app_pid"
  status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "$label: exit status $status"
  echo "ok  : $label: Alt+F, E ended the program with status 0"
}

# 3. At scale 2 the window and its frame extents are in device pixels; the outer rectangle is
# the one above doubled.
outer_at_scale openbox-scale-2 2 "366 266 1394 990"

# 4. The same under icewm, whose frame is wider, at scales 1 and 2.
kill "$wm_pid"
wait "$wm_pid" 2>/dev/null
wm_pid=""
wm_gone() { ! wm_runs; }
wait_for 100 wm_gone || fail "openbox did not end"
icewm >"$work/wm.log" 2>&1 &
wm_pid=$!
icewm_runs() { wm_name | grep -qi icewm; }
wait_for 300 icewm_runs || fail "icewm did not start"
echo "ok  : icewm manages the display"
outer_at_scale icewm-scale-1 1 "183 133 697 495"
outer_at_scale icewm-scale-2 2 "366 266 1394 990"

nothing_written
exit 0
