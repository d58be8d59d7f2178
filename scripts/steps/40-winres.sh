#!/usr/bin/env bash
# Compiles the Windows resources with the mingw-w64 resource compiler and
# checks what the executable will carry: the icon in its sizes, the
# manifest and the version record.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
kestrova_need binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-windres -I res -i res/kestrova.rc -O coff -o "$work/kestrova.o"
x86_64-w64-mingw32-windres -I res -i res/kestrova.rc -O res -o "$work/kestrova.res"
x86_64-w64-mingw32-windres -i "$work/kestrova.res" -O rc -o "$work/decompiled.rc"

python3 - "$work/kestrova.res" res/kestrova.ico <<'PY'
import struct, sys

def resources(path):
    """Yields (type, name, data) of a .res file."""
    data = open(path, 'rb').read()
    pos = 0
    def ident(p):
        if struct.unpack_from('<H', data, p)[0] == 0xFFFF:
            return struct.unpack_from('<H', data, p + 2)[0], p + 4
        end = p
        while struct.unpack_from('<H', data, end)[0]:
            end += 2
        return data[p:end].decode('utf-16-le'), end + 2
    while pos < len(data):
        size, header = struct.unpack_from('<II', data, pos)
        rtype, p = ident(pos + 8)
        name, p = ident(p)
        body = data[pos + header: pos + header + size]
        if size:
            yield rtype, name, body
        pos += (header + size + 3) & ~3

failures = []
def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)

res = list(resources(sys.argv[1]))
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
groups = [b for t, n, b in res if t == RT_GROUP_ICON and n == 128]
check(len(groups) == 1, 'icon group 128')
if groups:
    count = struct.unpack_from('<H', groups[0], 4)[0]
    sizes = sorted({(groups[0][6 + 14 * i] or 256) for i in range(count)})
    check({16, 24, 32, 48, 256} <= set(sizes), f'icon sizes 16, 24, 32, 48, 256 (have {sizes})')

manifests = [b.decode('utf-8') for t, n, b in res if t == RT_MANIFEST and n == 1]
check(len(manifests) == 1, 'manifest resource 1')
m = manifests[0] if manifests else ''
check('Microsoft.Windows.Common-Controls' in m and 'version="6.0.0.0"' in m, 'common controls 6')
check('level="asInvoker"' in m, 'invoker execution level')
check('<dpiAware' in m and 'dpiAwareness' in m, 'DPI awareness')

versions = [b for t, n, b in res if t == RT_VERSION]
check(len(versions) == 1, 'version record')
v = versions[0] if versions else b''
fixed = v.find(struct.pack('<I', 0xFEEF04BD))
if fixed >= 0:
    fms, fls, pms, pls = struct.unpack_from('<IIII', v, fixed + 8)
    check((fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF) == (1, 3, 1, 12), 'file version 1.3.1.12')
    check((pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF) == (1, 0, 0, 1), 'product version 1.0.0.1')
else:
    check(False, 'fixed file info')
text = v.decode('utf-16-le', errors='replace')
def value(key):
    i = text.find(key + '\0')
    if i < 0:
        return None
    rest = text[i + len(key) + 1:].lstrip('\0')
    return rest.split('\0', 1)[0]
check(value('FileDescription') == 'Kestrova', 'description "Kestrova"')
check(value('InternalName') == 'Kestrova.exe', 'internal name "Kestrova.exe"')
check(value('OriginalFilename') == 'Kestrova.exe', 'file name "Kestrova.exe"')

sys.exit(1 if failures else 0)
PY
echo "Windows resources: compiled and checked"
