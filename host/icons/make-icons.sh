#!/usr/bin/env bash
# Draws the program icon in its eleven sizes: the page's logo box ("QV" in white on the
# 135-degree blue-violet gradient, rounded corners) scaled to each size. Each size is drawn on
# its own at 8x and scaled down, so small sizes get sharp edges rather than a blurred 256 px.
# The PNGs are committed; run this again only after a change of design.
# Needs ImageMagick and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p png
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The gradient's three stops, as the page's .brand-logo has them.
convert xc:'#3b82f6' xc:'#6366f1' xc:'#8b5cf6' +append -filter triangle -resize '256x1!' "$tmp/clut.png"

for size in 16 20 24 32 40 48 64 72 96 128 256; do
  big=$((size * 8))
  radius=$((big * 9 / 34))
  # Small icons get relatively larger letters so "QV" stays readable at 16 px.
  if ((size <= 24)); then pct=56; elif ((size <= 48)); then pct=48; else pct=42; fi
  point=$((big * pct / 100))
  # Diagonal ramp from the top-left (0) to the bottom-right (1) corner, mapped through the stops.
  convert -size "${big}x${big}" xc: -fx '(i+j)/(w+h-2)' "$tmp/clut.png" -clut "$tmp/grad.png"
  convert -size "${big}x${big}" xc:none -fill white \
    -draw "roundrectangle 0,0,$((big - 1)),$((big - 1)),$radius,$radius" "$tmp/mask.png"
  convert "$tmp/grad.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite \
    -font DejaVu-Sans-Bold -pointsize "$point" -kerning $((point / 25)) -fill white -gravity center \
    -annotate +0+0 'QV' \
    -filter Lanczos -resize "${size}x${size}" -strip \
    -define png:color-type=6 "png/quorvane-$size.png"
done
echo "wrote $(ls png | wc -l) icons to $(pwd)/png"
