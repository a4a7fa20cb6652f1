# Sourced by the end-to-end scripts: what each of them needs besides the X server.

# Waits until a command succeeds, at most $1 tenths of a second.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A home of its own under $1, so that nothing of the user's desktop settings reaches the program;
# and in the sanitizer build the leaks of libraries that are not ours, as the other tests see them.
e2e_own_home() {
  export HOME=$1/home XDG_RUNTIME_DIR=$1/runtime XDG_CONFIG_HOME=$1/home/.config
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export LSAN_OPTIONS=suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/lsan.supp
}
