#!/usr/bin/env bash
# A virtual X server that answers before anything uses it.
#
#   scripts/xvfb.sh [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARG...]
#       runs COMMAND with DISPLAY set to a new Xvfb and stops the server afterwards; prints the
#       server's log when COMMAND fails. Exits with COMMAND's status, 1 when no server started,
#       77 when Xvfb or xdpyinfo is missing.
#
#   . scripts/xvfb.sh; xvfb_start WIDTHxHEIGHTxDEPTH || exit 1; ...; xvfb_report; xvfb_stop
#       the same from a script that sources this file. xvfb_start exports DISPLAY.
#
# The server:
#   - picks a free display number itself (-displayfd), so that servers of other users and
#     namespaces are never clashed with; the number comes through a file, not a pipe: Xvfb writes
#     the number and its newline in two writes and dies when a pipe's reader has closed it after
#     the first;
#   - runs with -noreset: a client that connects and disconnects (xdpyinfo, the program's own
#     display probe) would otherwise reset the server just before the next client connects;
#   - is used only once xdpyinfo gets an answer from it (bounded wait), and a server that fails
#     to answer is replaced once by a new one.

XVFB_PID=""
XVFB_DISPLAY=""
XVFB_LOG=""
XVFB_DIR=""
XVFB_WAIT_SECONDS=${XVFB_WAIT_SECONDS:-20}

# Prints the log of the current (or last) server attempt, for a failure report.
xvfb_report() {
  local state="ended"
  [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null && state="running"
  echo "Xvfb (display ${XVFB_DISPLAY:-unknown}, pid ${XVFB_PID:-none}, $state) log:"
  if [ -n "$XVFB_LOG" ] && [ -s "$XVFB_LOG" ]; then
    sed 's/^/  | /' "$XVFB_LOG"
  else
    echo "  (empty)"
  fi
}

# Stops the server and waits until it has removed its socket and lock itself.
xvfb_kill() {
  [ -n "$XVFB_PID" ] || return 0
  kill "$XVFB_PID" 2>/dev/null
  local i
  for i in $(seq 50); do
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$XVFB_PID" 2>/dev/null && kill -KILL "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}

# One attempt: starts Xvfb and waits until it answers. Sets XVFB_FAILURE when it does not.
xvfb_try() {
  local screen=$1 base=$2 deadline display
  XVFB_LOG=$base.log
  XVFB_DISPLAY=""
  : >"$base.display"
  Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp \
    3>"$base.display" >"$XVFB_LOG" 2>&1 </dev/null &
  XVFB_PID=$!
  deadline=$((SECONDS + XVFB_WAIT_SECONDS))

  # The whole line: the number without its newline may still grow.
  until [ "$(wc -l <"$base.display")" -ge 1 ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      XVFB_FAILURE="Xvfb ended before it reported a display number"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      XVFB_FAILURE="Xvfb reported no display number within $XVFB_WAIT_SECONDS s"
      return 1
    fi
    sleep 0.05
  done
  display=:$(head -n1 "$base.display")
  XVFB_DISPLAY=$display

  until xdpyinfo -display "$display" >/dev/null 2>&1; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      XVFB_FAILURE="Xvfb on $display ended before it answered"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      XVFB_FAILURE="Xvfb on $display did not answer within $XVFB_WAIT_SECONDS s"
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=$display
  return 0
}

# Starts a server of the given screen size (default 1024x768x24), a second one if the first
# fails. Exports DISPLAY; returns 1, with both logs printed, when neither answers.
xvfb_start() {
  local screen=${1:-1024x768x24} attempt
  if [ -z "$XVFB_DIR" ]; then
    XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vesplin-xvfb.XXXXXX") || return 1
  fi
  for attempt in 1 2; do
    if xvfb_try "$screen" "$XVFB_DIR/attempt$attempt"; then
      echo "Xvfb answers on $DISPLAY (attempt $attempt)"
      return 0
    fi
    echo "Xvfb attempt $attempt failed: $XVFB_FAILURE"
    xvfb_report
    xvfb_kill
  done
  return 1
}

# Stops the server and removes its logs.
xvfb_stop() {
  xvfb_kill
  [ -n "$XVFB_DIR" ] && rm -rf "$XVFB_DIR"
  XVFB_DIR=""
}

xvfb_tools_present() {
  local tool
  for tool in Xvfb xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; return 1; }
  done
}

# Run as a command: COMMAND under a new server.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  screen=1024x768x24
  if [ "${1:-}" = "-s" ]; then
    screen=$2
    shift 2
  fi
  [ $# -gt 0 ] || { echo "usage: $0 [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARG...]" >&2; exit 2; }
  xvfb_tools_present || exit 77
  trap xvfb_stop EXIT
  trap 'exit 143' TERM INT
  xvfb_start "$screen" || exit 1
  "$@"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "$1 failed with status $status"
    xvfb_report
  fi
  exit "$status"
fi
