#!/usr/bin/env bash
# Start-up of the editor against a minimal Qt dialog (alone, and after a
# message box like the editor's start-up load message), started the same way
# on the same virtual X server: time from process start to the main window
# on screen (the editor with the local file loaded; its load message is
# answered at once and not counted) and peak resident memory. Builds in the
# run command's release tree (build/run). Needs root: the editor's local
# file is the documentation's sample, put where the client's file lies in a
# private mount namespace (scripts/sandbox.sh).
# Usage: tools/startupbench/bench.sh [RUNS]   (default 15)
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
runs=${1:-15}
if [ -z "${KESTROVA_IN_SANDBOX:-}" ]; then
  cd "$root"
  source scripts/deps.sh
  kestrova_install_deps test
  cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/run --target kestrova kestrova_minimal_dialog kestrova_startup_bench
  exec unshare -m -n env KESTROVA_IN_SANDBOX=1 bash "$0" "$runs"
fi
source "$root/scripts/sandbox.sh"
source "$root/scripts/xvfb.sh"
kestrova_sample_desktop "$root"
export QT_QPA_PLATFORM=xcb

bench=$root/build/run
measure() {   # label, then the measurer's arguments; prints the medians
  echo "== $1" >&2
  shift
  "$bench/tools/kestrova_startup_bench" "$runs" "$@" | tee /dev/stderr | sed -n 's/^median: //p'
}
minimal=$(measure "minimal Qt dialog" "Minimal dialog" -- "$bench/tools/kestrova_minimal_dialog")
boxed=$(measure "minimal Qt dialog after a message box" "Minimal dialog" "Load cc_config.xml" \
  -- "$bench/tools/kestrova_minimal_dialog" --message-first)
editor=$(measure "Kestrova" "Kestrova" "Load cc_config.xml" \
  -- "$bench/src/app/kestrova")
python3 - "$minimal" "$boxed" "$editor" <<'PY'
import sys
def parse(text):
    return {k: float(v) for k, v in (part.split('=') for part in text.split())}
m, b, e = (parse(arg) for arg in sys.argv[1:4])
for name, base in (("the minimal dialog", m), ("the minimal dialog after a message box", b)):
    print(f"against {name}: start-up {e['ms']:.1f} ms / {base['ms']:.1f} ms = {e['ms'] / base['ms']:.2f}, "
          f"peak memory {e['kib']:.0f} KiB / {base['kib']:.0f} KiB = {e['kib'] / base['kib']:.2f}")
PY
