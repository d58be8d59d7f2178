#!/usr/bin/env bash
# Renders kestrova.svg into the icon sizes the program carries and packs
# them into kestrova.ico for Windows. Needs ImageMagick (convert).
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 24 32 48 256)
for s in "${sizes[@]}"; do
  convert -background none -density 384 kestrova.svg -resize "${s}x${s}" "PNG32:icons/kestrova-$s.png"
done
files=(); for s in "${sizes[@]}"; do files+=("icons/kestrova-$s.png"); done
convert "${files[@]}" kestrova.ico
