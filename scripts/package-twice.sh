#!/usr/bin/env bash
# Builds the Debian packages twice, in two folders of different paths, and checks that the two builds give
# the same packages byte for byte; prints their checksums. The paths are plain ASCII: dpkg-buildflags maps
# the build path out of the binaries only when it needs no quoting (an accented folder stayed in them).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t first < <(PACKAGE_DIR=build/package-twice/primera bash scripts/package.sh)
mapfile -t second < <(PACKAGE_DIR=build/package-twice/segunda-construccion bash scripts/package.sh)
status=0
for i in "${!first[@]}"; do
  a=$(sha256sum <"${first[$i]}" | cut -d' ' -f1)
  b=$(sha256sum <"${second[$i]}" | cut -d' ' -f1)
  echo "$a  $(basename "${first[$i]}") (first build)"
  echo "$b  $(basename "${second[$i]}") (second build)"
  [ "$a" = "$b" ] || { echo "the two builds of $(basename "${first[$i]}") differ" >&2; status=1; }
done
exit $status
