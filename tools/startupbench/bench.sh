#!/usr/bin/env bash
# Start-up of the editor against a minimal Qt dialog, started the same way
# on the same virtual X server: time from process start to the main window
# on screen (the editor with the local file loaded; its load message is
# answered at once and not counted) and peak resident memory. Builds a
# release build in build/bench. Needs root: the editor's local file is a
# full sample put where the client's file lies, in a private mount
# namespace (scripts/sandbox.sh).
# Usage: tools/startupbench/bench.sh [RUNS]   (default 15)
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
runs=${1:-15}
if [ -z "${KESTROVA_IN_SANDBOX:-}" ]; then
  cd "$root"
  source scripts/deps.sh
  kestrova_install_deps test
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/bench --target kestrova kestrova_minimal_dialog kestrova_startup_bench
  exec unshare -m -n env KESTROVA_IN_SANDBOX=1 bash "$0" "$runs"
fi
source "$root/scripts/sandbox.sh"
source "$root/scripts/xvfb.sh"
kestrova_sample_desktop "$root"
export QT_QPA_PLATFORM=xcb

bench=$root/build/bench
measure() {   # label, then the measurer's arguments; prints the medians
  echo "== $1" >&2
  shift
  "$bench/tools/kestrova_startup_bench" "$runs" "$@" | tee /dev/stderr | sed -n 's/^median: //p'
}
minimal=$(measure "minimal Qt dialog" "Minimal dialog" -- "$bench/tools/kestrova_minimal_dialog")
editor=$(measure "Kestrova" "Kestrova (2013/10/20 coproc & exclude_gpu not supported yet)" "Load cc_config.xml" \
  -- "$bench/src/app/kestrova")
python3 - "$minimal" "$editor" <<'PY'
import sys
def parse(text):
    return {k: float(v) for k, v in (part.split('=') for part in text.split())}
m, e = parse(sys.argv[1]), parse(sys.argv[2])
print(f"start-up: {e['ms']:.1f} ms against {m['ms']:.1f} ms, ratio {e['ms'] / m['ms']:.2f}")
print(f"peak memory: {e['kib']:.0f} KiB against {m['kib']:.0f} KiB, ratio {e['kib'] / m['kib']:.2f}")
PY
