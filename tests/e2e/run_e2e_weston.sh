#!/usr/bin/env bash
# Starts the real program as a weston user gets it: weston with XWayland, the program started
# with both a Wayland and an X display at hand, so that it takes its default (XWayland). Weston
# announces no frame extents and tells a client the place inside its frame instead of the
# client's place on the screen; the program must still open its popups where they belong:
#   1. Alt+F: the File menu directly under "File" on the menu bar, within 2 pixels;
#   2. Alt+F, L and part of a path typed: the completer's list directly under the file name
#      field, within 2 pixels;
#   3. Alt+F, E: the program ends with status 0.
# Weston runs on its X11 backend inside Xvfb: its headless backend has no seat, so neither keys
# nor pointer could reach any window. The keys are typed on the Xvfb display, which weston takes
# as its keyboard, and what weston shows is read from Xvfb's screen; the popups' places come
# from XWayland, whose coordinates are weston's.
# Usage: run_e2e_weston.sh VESPLIN SCREEN_CHECK [OUTPUT_DIR]
set -u

program=$1
check=$2
out=${3:-$PWD/e2e-weston}

. "$(dirname "$0")/../../scripts/xvfb.sh"
. "$(dirname "$0")/e2e_common.sh"
xvfb_tools_present || exit 1
for tool in weston Xwayland xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

mkdir -p "$out"
work=$(mktemp -d)
app_pid=""
weston_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  DISPLAY=$host import -window root "$out/failure.png" 2>/dev/null && echo "screen: $out/failure.png"
  echo "program output:"
  cat "$work/program.log" 2>/dev/null
  echo "weston log:"
  cat "$work/weston.log" 2>/dev/null
  xvfb_report
  exit 1
}

xvfb_start 1024x768x24 || { echo "FAIL: no X server answered"; exit 1; }
host=$DISPLAY
e2e_own_home "$work"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# No screen lock (--idle-time=0); the output fills Xvfb's screen.
weston --backend=x11-backend.so --xwayland --socket=vesplin-e2e --width=1024 --height=768 \
  --use-pixman --no-config --idle-time=0 --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
xwayland_display() { sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | tail -n1; }
xwayland_listens() { [ -n "$(xwayland_display)" ]; }
wait_for 300 xwayland_listens || fail "weston started no XWayland"
export WAYLAND_DISPLAY=vesplin-e2e DISPLAY=$(xwayland_display)
echo "ok  : weston runs, XWayland on $DISPLAY"

"$program" >"$work/program.log" 2>&1 &
app_pid=$!

window=""
find_window() {
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
  window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n1)
  [ -n "$window" ]
}
wait_for 600 find_window || fail "no window with the caption Form1"
info=$(xwininfo -id "$window")
echo "main window's client area: ($(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info"), $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")) $(sed -n 's/^ *Width: *//p' <<<"$info") x $(sed -n 's/^ *Height: *//p' <<<"$info")"

# The program's visible override-redirect window (a menu, a completer list), as "x y".
popup=""
find_popup() {
  local w
  popup=""
  for w in $(xdotool search --onlyvisible --classname vesplin 2>/dev/null); do
    local i
    i=$(xwininfo -id "$w" 2>/dev/null) || continue
    grep -q "Override Redirect State: yes" <<<"$i" || continue
    popup="$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$i") $(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$i")"
    return 0
  done
  return 1
}

# Screenshots of weston's screen until one shows the popup where it belongs; prints the check.
popup_placed() {
  local name=$1 i
  for i in $(seq 20); do
    DISPLAY=$host import -window root "$out/$name.png" 2>/dev/null || return 1
    "$check" under "$out/$name.png" $popup >/dev/null 2>&1 && break
    sleep 0.25
  done
  "$check" under "$out/$name.png" $popup
}

keys() { DISPLAY=$host xdotool key "$@"; }

# 1. The File menu. An Alt+F before the window has the keyboard does nothing: the keys come again.
placed=""
for attempt in 1 2 3 4 5; do
  keys alt+f
  if wait_for $((10 * attempt)) find_popup && popup_placed weston-1-file-menu; then placed=yes; break; fi
  keys Escape Escape
  sleep 0.5
done
[ -n "$placed" ] || fail "the File menu did not open directly under File (last at ${popup:-nowhere})"
echo "ok  : the File menu opens directly under File"

# 2. The completer under the file name field: L opens the dialog; the beginning of a folder's
# name, typed after the folder it lies in, lists the folders it may be.
mkdir -p "$work/pictures/folder one" "$work/pictures/folder two"
keys l
dialog_open() { xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1; }
wait_for 100 dialog_open || fail "no open dialog after Alt+F, L"
sleep 0.5
keys ctrl+a
DISPLAY=$host xdotool type --delay 30 "$work/pictures/fol"
wait_for 100 find_popup || fail "no completer list after typing part of a path"
popup_placed weston-2-completer || fail "the completer list is not directly under the file name field"
echo "ok  : the completer's list opens directly under the file name field"
keys Escape
sleep 0.3
keys Escape
wait_for 100 bash -c '! xdotool search --onlyvisible --name "^Open$" >/dev/null 2>&1' || fail "the dialog did not close"

# 3. Alt+F, E ends the program with status 0.
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
for attempt in 1 2 3 4 5; do
  keys alt+f
  sleep 0.3
  keys e
  wait_for $((20 * attempt)) ended && break
  keys Escape Escape
done
ended || fail "the program did not end after Alt+F, E"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok  : Alt+F, E ended the program with status 0"
exit 0
