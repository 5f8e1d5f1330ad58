#!/usr/bin/env bash
# Renders the demo company's chain report as a clerk gets it: build/report-sample/cadenas.pdf (through
# wxhost --report, the same template the preview shows), its first page as cadenas-1.png, the
# spreadsheet export cadenas.xlsx, that sheet's first page as LibreOffice Calc prints it
# (cadenas-calc-1.png), and both first pages side by side, Calc's on the left (cadenas-calc-pdf-1.png).
# WX_BUILD_DIR picks an existing build (default: the release preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${WX_BUILD_DIR:-build/release}
if [ -z "${WX_BUILD_DIR:-}" ]; then
  cmake --preset release
  cmake --build --preset release --target wxhost WNmTivar
fi
out=build/report-sample
mkdir -p "$out"
db=$out/demo.db
host=$build/bin/wxhost
for file in cadenas.pdf cadenas.xlsx; do
  QT_QPA_PLATFORM=offscreen "$host" --protocol sqlite --server "$db" --init-demo --user ADMIN --company 1 \
    --report "$out/$file"
done
pdftoppm -r 110 -png -f 1 -l 1 "$out/cadenas.pdf" "$out/cadenas"
# Calc with a profile of its own, so that it neither meets a running office nor leaves one behind.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$out/calc" \
  "$out/cadenas.xlsx" >/dev/null
pdftoppm -r 110 -png -f 1 -l 1 "$out/calc/cadenas.pdf" "$out/cadenas-calc"
convert "$out/cadenas-calc-1.png" "$out/cadenas-1.png" +append "$out/cadenas-calc-pdf-1.png"
echo "$out/cadenas.pdf $out/cadenas-1.png $out/cadenas.xlsx $out/cadenas-calc-1.png $out/cadenas-calc-pdf-1.png"
