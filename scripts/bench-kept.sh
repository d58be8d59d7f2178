#!/usr/bin/env bash
# kestrova-cli show --file on files of 100,000 elements of one kind each
# (what no page edits: unknown elements, comments; and the pages' own
# kinds), start to exit, side by side with TinyXML alone reading and
# printing the same file; prints the ratio of the means for each kind.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kestrova_install_deps run
kestrova_need hyperfine python3
cmake -S . -B build/bench-cli -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_APP=OFF >/dev/null
cmake --build build/bench-cli --target kestrova-cli -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -DTIXML_USE_STL tools/tinyxmlprint/tinyxmlprint.cpp -ltinyxml -o "$work/tinyxmlprint"

n=${ELEMENTS:-100000}
python3 - "$work" "$n" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
kinds = {
    "unknown": lambda i: f"<unknown_{i % 100}>v{i}</unknown_{i % 100}>",
    "comments": lambda i: f"<!-- comment {i} -->",
    "flags": lambda i: "<no_gpus>1</no_gpus>",
    "numbers": lambda i: f"<ncpus>{i % 64}</ncpus>",
    "lists": lambda i: f"<exclusive_app>app{i}</exclusive_app>",
    "gpu-rows": lambda i: f"<exclude_gpu><url>https://p{i}.org/</url><device_num>{i % 64}</device_num></exclude_gpu>",
}
for kind, element in kinds.items():
    with open(f"{work}/{kind}.xml", "w") as f:
        f.write("<cc_config>\n<options>\n")
        f.writelines(element(i) + "\n" for i in range(n))
        f.write("</options>\n</cc_config>\n")
PY
cli=build/bench-cli/src/cli/kestrova-cli
for kind in unknown comments flags numbers lists gpu-rows; do
  file="$work/$kind.xml"
  "$cli" show --file "$file" >/dev/null 2>&1
  hyperfine -N --warmup 2 --runs "${RUNS:-10}" --export-json "$work/$kind.json" \
    -n kestrova-cli "$cli show --file $file" -n tinyxml "$work/tinyxmlprint $file" >/dev/null
  python3 - "$work/$kind.json" "$kind" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cli, ref = runs["kestrova-cli"], runs["tinyxml"]
print(f"{sys.argv[2]:10} kestrova-cli {cli['mean']*1e3:8.1f} ms, TinyXML {ref['mean']*1e3:8.1f} ms; "
      f"ratio {cli['mean']/ref['mean']:.2f}x")
PY
done
