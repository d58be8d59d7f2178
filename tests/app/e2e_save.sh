#!/usr/bin/env bash
# Drives the built program on a virtual X server as a user would: it starts
# and loads the client's local file (the load message is answered), one log
# flag is switched with the keyboard, Save writes the file. Esc on the flag
# leaves the program running with the page as it was (the flag is switched
# back and saved again); Esc on the tab bar ends it. Then the bytes on disk
# and the stored recent list are checked.
# Runs as root in a private mount and network namespace (scripts/sandbox.sh),
# bounded in time; the program and the X server are always ended.
# Usage: e2e_save.sh PATH_TO_KESTROVA
set -euo pipefail
program=$(realpath "$1")
root=$(realpath "$(dirname "$0")/../..")

if [ -z "${KESTROVA_IN_SANDBOX:-}" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: needs root for a private mount namespace"
    exit 77
  fi
  for tool in Xvfb xdotool unshare; do
    command -v "$tool" >/dev/null || { echo "missing $tool: scripts/deps.sh test installs it"; exit 1; }
  done
  exec timeout -k 5 120 unshare -m -n env KESTROVA_IN_SANDBOX=1 bash "$0" "$@"
fi

source "$root/scripts/sandbox.sh"
source "$root/scripts/xvfb.sh"
work=$(mktemp -d)
pid=""
finish() {
  # The program may have ended already; the X server and the folder go either way.
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  kestrova_stop_xvfb
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

data=$work/data/
mkdir -p "$data"
kestrova_sandbox "$data" "$work"
# The layout is not kept; the values are, and so are the comment and the
# unknown flag, after the pages' elements.
cat >"$data/cc_config.xml" <<'XML'
<?xml version="1.0"?>
<cc_config>
  <!-- written by hand -->
  <log_flags>
    <cpu_sched>1</cpu_sched>
    <not_a_flag>1</not_a_flag>
  </log_flags>
  <options>
    <ncpus>3</ncpus>
  </options>
</cc_config>
XML
expected=$'<?xml version="1.0" encoding="UTF-8" ?>\n<cc_config>\n    <log_flags>\n        <cpu_sched>1</cpu_sched>\n        <task>0</task>\n        <not_a_flag>1</not_a_flag>\n    </log_flags>\n    <options>\n        <ncpus>3</ncpus>\n    </options>\n    <!-- written by hand -->\n</cc_config>\n'
# The same with "task" back at its default.
expected_again=${expected/$'        <task>0</task>\n'/}

kestrova_start_xvfb
# On the X server, whatever platform the test suites run on. Leak checking
# is the unit tests' task: on X, system libraries (D-Bus) keep allocations
# to the end.
QT_QPA_PLATFORM=xcb ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 "$program" >"$work/program.log" 2>&1 &
pid=$!

find_window() {   # title pattern -> window id, within 20 seconds
  timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n1
}

box=$(find_window '^Load cc_config\.xml$') || fail "no load message; program output: $(cat "$work/program.log")"
xdotool windowfocus --sync "$box" key Return

main=$(find_window '^Kestrova$') || fail "the main window did not appear"
xdotool windowfocus --sync "$main"
# Focus starts on the first control of the first page: the first log flag, "task".
xdotool key --delay 100 space alt+s

wait_for_file() {   # expected bytes, what was done
  printf '%s' "$1" >"$work/expected.xml"
  for _ in $(seq 50); do
    cmp -s "$work/expected.xml" "$data/cc_config.xml" && return 0
    sleep 0.2
  done
  fail "after $2 the saved file differs:
$(od -c "$data/cc_config.xml")"
}
wait_for_file "$expected" "the first save"

# Esc on the flag, which still has the focus, does nothing: the flag is
# switched back and saved again in the same window.
xdotool windowfocus --sync "$main" key --delay 100 Escape space alt+s
wait_for_file "$expected_again" "Esc on the page and the second save"
kill -0 "$pid" 2>/dev/null || fail "Esc on a page ended the program"

# One step back is the tab bar, a control of the window itself: Esc there ends it.
xdotool windowfocus --sync "$main" key --delay 100 shift+Tab Escape
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "Esc did not end the program"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"

profile=$XDG_CONFIG_HOME/Ombrell/Kestrova.conf
grep -qxF "File1=$data""cc_config.xml" "$profile" || fail "recent list not stored: $(cat "$profile" 2>&1)"
echo "PASS: loaded, changed, saved and ended as a user would"
