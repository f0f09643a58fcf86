#!/usr/bin/env bash
# Makes the atlas of the example particle effects with ImageMagick: fx_atlas.sh <out.png>
# 64 x 64, white on transparent: a four-pointed star (0, 0, 32, 32), a soft dot (32, 0, 32, 32)
# and a soft blob (0, 32, 64, 32). Particles take their colour from the effect, so the atlas is white.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <out.png>" >&2
  exit 2
fi
convert -size 64x64 xc:none \
  -fill white -draw "polygon 16,1 19,13 31,16 19,19 16,31 13,19 1,16 13,13" \
  \( -size 32x32 radial-gradient:white-none \) -geometry +32+0 -composite \
  \( -size 64x64 radial-gradient:white-none -resize 64x32! \) -geometry +0+32 -composite \
  -define png:exclude-chunks=date,time PNG32:"$1"
