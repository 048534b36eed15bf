#!/usr/bin/env bash
# Renders the application icon tk4718eh.svg into the PNG sizes of the hicolor theme
# (hicolor/NxN/apps/tk4718eh.png beside this script). Run it again after changing the drawing;
# the PNGs are committed so that a build needs no SVG renderer (rsvg-convert: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" tk4718eh.svg -o "hicolor/${size}x${size}/apps/tk4718eh.png"
done
