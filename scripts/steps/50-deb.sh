#!/usr/bin/env bash
# The Debian package built, checked by lintian and run from its unpacked
# root: scripts/deb.sh does it all.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/deb.sh
