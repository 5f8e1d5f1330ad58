#!/usr/bin/env bash
# Builds the source package and the binary packages from debian/ with debhelper (what is installed only,
# no tests), in a copy of the source tree under build/package/ (dpkg-buildpackage writes beside the tree
# it builds); prints the paths of the runtime and -dev packages. PACKAGE_DIR picks another folder (the reproducibility check
# builds in two).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
out=$(realpath -m "${PACKAGE_DIR:-build/package}")
version=$(dpkg-parsechangelog -S Version)
tree=$out/wnmtivar-$version
rm -rf "$out"
mkdir -p "$tree"
# The tree as it is, without builds or the repository.
tar --exclude=./build --exclude=./.git --exclude=./obj-\* -cf - . | tar -C "$tree" -xf -
(cd "$tree" && dpkg-buildpackage -us -uc -j"${PACKAGE_JOBS:-$(nproc)}" >"$out/build.log" 2>&1) || {
  grep -v "^\[[0-9]*/[0-9]*\] " "$out/build.log" | tail -n 40 >&2
  exit 1
}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
for deb in "$out/wnmtivar_${version}_$arch.deb" "$out/wnmtivar-dev_${version}_$arch.deb"; do
  [ -f "$deb" ] || { echo "$deb was not made" >&2; exit 1; }
  echo "$deb"
done
