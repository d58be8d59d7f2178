#!/usr/bin/env python3
"""Reads the resources out of a Windows executable (its .rsrc directory, as
the loader finds them) and checks that it carries the editor's icon, its
manifest and its version record. Exit status 1 when anything is missing."""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def resources(path):
    """Yields (type, name, language, data) of every resource in a PE file."""
    image = open(path, 'rb').read()
    pe = struct.unpack_from('<I', image, 0x3C)[0]
    if image[pe:pe + 4] != b'PE\0\0':
        raise SystemExit(f'{path}: not a PE file')
    sections, optional_size = struct.unpack_from('<H12xH', image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from('<H', image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from('<II', image, directories + 2 * 8)
    if not rsrc_rva:
        return

    table = [struct.unpack_from('<8sIIII', image, optional + optional_size + 40 * i) for i in range(sections)]

    def offset(rva):
        for _, vsize, va, raw_size, raw in table:
            if va <= rva < va + max(vsize, raw_size):
                return raw + rva - va
        raise SystemExit(f'{path}: address {rva:#x} lies in no section')

    base = offset(rsrc_rva)

    def name(field):
        if field & 0x80000000:
            p = base + (field & 0x7FFFFFFF)
            length = struct.unpack_from('<H', image, p)[0]
            return image[p + 2:p + 2 + 2 * length].decode('utf-16-le')
        return field

    def entries(directory):
        named, ids = struct.unpack_from('<HH', image, base + directory + 12)
        for i in range(named + ids):
            field, target = struct.unpack_from('<II', image, base + directory + 16 + 8 * i)
            yield name(field), target

    for rtype, names in entries(0):
        for rname, languages in entries(names & 0x7FFFFFFF):
            for language, leaf in entries(languages & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from('<II', image, base + leaf)
                yield rtype, rname, language, image[offset(data_rva):offset(data_rva) + size]


failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what)
    if not ok:
        failures.append(what)


res = list(resources(sys.argv[1]))
icons = {n: b for t, n, _, b in res if t == RT_ICON}
groups = [b for t, n, _, b in res if t == RT_GROUP_ICON and n == 128]
check(len(groups) == 1, 'icon group 128')
if groups:
    count = struct.unpack_from('<H', groups[0], 4)[0]
    members = [struct.unpack_from('<BBBBHHIH', groups[0], 6 + 14 * i) for i in range(count)]
    sizes = sorted({m[0] or 256 for m in members})
    check({16, 24, 32, 48, 256} <= set(sizes), f'icon sizes 16, 24, 32, 48, 256 (have {sizes})')
    check(all(m[7] in icons and len(icons[m[7]]) == m[6] for m in members), 'every icon of the group is there')

manifests = [(n, b.decode('utf-8', errors='replace')) for t, n, _, b in res if t == RT_MANIFEST]
check([n for n, _ in manifests] == [1], f'one manifest, resource 1 (have {[n for n, _ in manifests]})')
m = manifests[0][1] if manifests else ''
check('Microsoft.Windows.Common-Controls' in m and 'version="6.0.0.0"' in m, 'common controls 6')
check('level="asInvoker"' in m, 'invoker execution level')
check('<dpiAware' in m and 'dpiAwareness' in m, 'DPI awareness')

versions = [b for t, n, _, b in res if t == RT_VERSION]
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
