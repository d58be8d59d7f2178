#!/usr/bin/env bash
# kestrova-cli show --file on the full fixture (every option set), start to exit, side by
# side with xmllint --format on the same file; prints the ratio of the means.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps run
kestrova_need hyperfine libxml2-utils
cmake -S . -B build/bench-cli -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_APP=OFF >/dev/null
cmake --build build/bench-cli --target kestrova-cli -j "$(nproc)"

fixture=tests/pages/data/full.xml
cli=build/bench-cli/src/cli/kestrova-cli
result=build/bench-cli/result.json
# Both must work on the file before they are timed.
"$cli" show --file "$fixture" >/dev/null
xmllint --format "$fixture" >/dev/null
hyperfine -N --warmup 20 --runs "${RUNS:-300}" --export-json "$result" \
  -n kestrova-cli "$cli show --file $fixture" \
  -n xmllint "xmllint --format $fixture"
python3 - "$result" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cli, ref = runs["kestrova-cli"], runs["xmllint"]
cpu = lambda r: r["user"] + r["system"]
print(f"kestrova-cli {cli['mean']*1e3:.2f} ms, xmllint {ref['mean']*1e3:.2f} ms (means); "
      f"ratio {cli['mean']/ref['mean']:.2f}x (medians {cli['median']/ref['median']:.2f}x)")
# On a busy machine the wall clock also counts the wait for a processor.
print(f"processor time (user + system): kestrova-cli {cpu(cli)*1e3:.2f} ms, xmllint {cpu(ref)*1e3:.2f} ms; "
      f"ratio {cpu(cli)/cpu(ref):.2f}x")
PY
