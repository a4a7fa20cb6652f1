#!/usr/bin/env bash
# Starts the real program on a virtual X display without a window manager, drives it with the
# keyboard and the mouse as a user does (keys and clicks go where the X server sends them; the
# test never focuses or activates a window itself) and checks screenshots:
#   1. right after start, Alt+F opens the File menu, directly under "File": the window has taken
#      the keyboard itself;
#   2. at start: the built-in picture at (5, 5) of the client area, the empty histogram area;
#   3. Alt+F, L, a broken file's name typed into the dialog, Enter: the failure box; Enter closes
#      it, and the keyboard is back in the main window:
#   4. Tab, Enter: "RGB Histogram" draws the curves;
#   5. a mouse click on "to Gray": the picture turns grey;
#   6. Alt+F, E: the program ends with status 0;
#   7. nothing was written into the program's own (empty) home and XDG folders.
# Usage: run_e2e.sh VESPLIN SCREEN_CHECK [OUTPUT_DIR]
set -u

program=$1
check=$2
out=${3:-$PWD/e2e}

# The shared helper that starts a virtual X server and waits until it answers.
. "$(dirname "$0")/../../scripts/xvfb.sh"
. "$(dirname "$0")/e2e_common.sh"
xvfb_tools_present || exit 1
for tool in xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

mkdir -p "$out"
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

# Every failure shows what the program printed and what the server logged.
fail() {
  echo "FAIL: $*"
  echo "program output:"
  cat "$work/program.log" 2>/dev/null
  xvfb_report
  exit 1
}

xvfb_start 1024x768x24 || { echo "FAIL: no X server answered"; exit 1; }

e2e_own_home "$work"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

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

# Arguments are ignored: they must change nothing.
env "${private_env[@]}" "$program" -platform offscreen --unknown-option some-file.bmp >"$work/program.log" 2>&1 &
app_pid=$!

# A sanitizer build on a busy machine may take a while to show its window.
window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Form1$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window with the caption Form1"

# The window may be mapped before it has its final place and size: wait for them.
for _ in $(seq 40); do
  geometry=$(xdotool getwindowgeometry "$window")
  grep -q "Position: 183,133" <<<"$geometry" && grep -q "Geometry: 697x495" <<<"$geometry" && break
  sleep 0.25
done
echo "$geometry"
grep -q "Position: 183,133" <<<"$geometry" || fail "window not at (183, 133)"
grep -q "Geometry: 697x495" <<<"$geometry" || fail "window not 697 x 495"

# The application icon is on the window.
if command -v xprop >/dev/null; then
  xprop -id "$window" _NET_WM_ICON | grep -q "Icon (" || fail "no window icon"
  echo "ok  : window icon set"
fi

# The program's visible override-redirect window (a menu), as "x y".
popup=""
find_popup() {
  local w i
  popup=""
  for w in $(xdotool search --onlyvisible --classname vesplin 2>/dev/null); do
    i=$(xwininfo -id "$w" 2>/dev/null) || continue
    grep -q "Override Redirect State: yes" <<<"$i" || continue
    popup="$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$i") $(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$i")"
    return 0
  done
  return 1
}
# 1. Right after start, with nobody giving the window the keyboard: Alt+F opens File. Keys go
# where the X server sends them (no --window: that would hand them to the window directly).
xdotool key alt+f
wait_for 50 find_popup || fail "Alt+F right after start opened no menu: the window did not take the keyboard"
import -window root "$out/0-file-menu-at-start.png"
"$check" under "$out/0-file-menu-at-start.png" $popup || fail "the File menu is not directly under File"
echo "ok  : Alt+F right after start opens the File menu"
xdotool key Escape
menu_closed() { ! find_popup; }
wait_for 50 menu_closed || fail "Escape did not close the menu"

# Takes screenshots until one shows the expected state (a loaded machine may take a while to
# repaint), then checks that one with its report.
shot() {
  for _ in $(seq 40); do
    import -window root "$out/$1.png" || fail "screenshot $1"
    "$check" "$2" "$out/$1.png" >/dev/null 2>&1 && break
    sleep 0.25
  done
  "$check" "$2" "$out/$1.png" || fail "screenshot $1 ($out/$1.png)"
}

shot 1-start start

# 3. The open dialog takes the keyboard, and the failure box after it; when the box has closed,
# the keyboard is back in the main window.
printf 'BM' >"$work/broken.bmp"
# The box's caption is the program's title, "vesplin"; menus carry that name too, but are
# override-redirect windows.
box=""
box_open() {
  local w
  for w in $(xdotool search --onlyvisible --name '^vesplin$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: no" && box=$w && return 0
  done
  return 1
}
# Read only: where the X server sends keys now.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
dialog_has_keyboard() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Open$' 2>/dev/null); do has_keyboard "$w" && return 0; done
  return 1
}
box_closed() { ! box_open; }
dialog_open() { xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1; }
xdotool key alt+f
xdotool key l
wait_for 100 dialog_open || fail "no open dialog after Alt+F, L"
wait_for 100 dialog_has_keyboard || fail "the open dialog did not take the keyboard"
xdotool key ctrl+a
xdotool type --delay 15 "$work/broken.bmp"
xdotool key Return
wait_for 100 box_open || fail "typing into the dialog and Enter gave no failure box"
echo "ok  : the dialog took the keyboard; the failure box is shown"
wait_for 100 has_keyboard "$box" || fail "the failure box did not take the keyboard"
xdotool key Return
wait_for 100 box_closed || fail "Enter did not close the failure box"
wait_for 100 has_keyboard "$window" || fail "the keyboard did not come back to the main window"

# 4. The focus is on "to Gray" again; Tab moves it to "RGB Histogram", Enter presses it.
xdotool key Tab
sleep 0.2
xdotool key Return
sleep 0.5
shot 2-histogram histogram
echo "ok  : the keyboard came back to the main window"

# The mouse presses "to Gray" (client 560, 272, 81 x 41): the client area's top is found from
# the screenshot (below the menu bar).
menu=$("$check" histogram "$out/2-histogram.png" | sed -n 's/.*menu bar \([0-9]*\) pixels high.*/\1/p')
[ -n "$menu" ] || fail "menu bar height unknown"
xdotool mousemove $((183 + 560 + 40)) $((133 + menu + 272 + 20)) click 1
sleep 0.5
shot 3-grey grey

# Alt+F opens File, E chooses Exit; the program ends with status 0. An E that comes before the
# menu is open does nothing, so a slow machine gets the keys again.
status=""
for attempt in 1 2 3; do
  xdotool key alt+f
  sleep $((attempt))
  [ "$attempt" -eq 1 ] && import -window root "$out/4-file-menu.png"
  xdotool key e
  for _ in $(seq 50); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      status=$?
      break 2
    fi
    sleep 0.1
  done
done
app_pid_done=$app_pid
app_pid=""
[ -n "$status" ] || { kill "$app_pid_done"; fail "the program did not end after Alt+F, E"; }
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok  : Alt+F, E ended the program with status 0"
echo "program output:"; cat "$work/program.log"
nothing_written
exit 0
