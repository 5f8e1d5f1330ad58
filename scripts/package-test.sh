#!/usr/bin/env bash
# The Debian packages as a site receives them: built from debian/ with debhelper, checked with lintian and
# hardening-check, installed with apt-get, run from the installed files (the chain report, and a C host
# built against the -dev package's header through its pkg-config file), then purged, leaving nothing behind.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
mapfile -t debs < <(bash scripts/package.sh)
[ ${#debs[@]} -eq 2 ] || { echo "package test: expected two packages, got: ${debs[*]}" >&2; exit 1; }
packages=(wnmtivar wnmtivar-dev)

fail() {
  echo "package test: $*" >&2
  exit 1
}

echo "== lintian --pedantic"
lintian --pedantic --info --fail-on error,warning "$(dirname "${debs[0]}")"/wnmtivar_*.changes

tmp=$(mktemp -d)
purge() {
  apt-get purge -y -q "${packages[@]}" >/dev/null 2>&1 || true
}
trap 'purge; rm -rf "$tmp"' EXIT

echo "== hardening-check"
dpkg-deb -x "${debs[0]}" "$tmp/unpacked"
mapfile -t binaries < <(find "$tmp/unpacked" -type f -exec file {} + | sed -n 's/^\([^:]*\): *ELF.*/\1/p' | sort)
[ ${#binaries[@]} -gt 0 ] || fail "no binaries in ${debs[0]}"
# Control-flow protection is built in (-fcf-protection), but the linker marks a program only when every
# object in it is marked, and bookworm's C library start files are not: no program of the distribution
# passes that check (hardening-check /usr/bin/ls says the same), so it is not asked for. Fortify checks
# the calls whose buffer sizes the compiler knows; a library whose only libc calls are copies of sizes
# known at run time alone (Qt's inline container code: memcpy, memmove, memset) has nothing it could
# check, and is told so rather than failed.
hardening-check --nocfprotection "${binaries[@]}" | sed "s|$tmp/unpacked||" || true
for b in "${binaries[@]}"; do
  hardening-check --quiet --nocfprotection "$b" >/dev/null && continue
  unprotected=$( (hardening-check --verbose --nocfprotection "$b" || true) |
    sed -n 's/^[[:space:]]*unprotected: //p' | sort -u | xargs)
  [ -n "$unprotected" ] && [ -z "$(echo "$unprotected" | xargs -n1 | grep -vx 'memcpy\|memmove\|memset')" ] &&
    hardening-check --quiet --nocfprotection --nofortify "$b" >/dev/null ||
    fail "hardening-check fails on ${b#"$tmp/unpacked"}"
  echo "hardening-check: ${b#"$tmp/unpacked"} calls only $unprotected of libc's checkable functions, with sizes known at run time"
done

# A run before may have left them installed: apt would keep those files instead of these.
purge
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "${debs[@]}" >"$tmp/apt.log" 2>&1 || {
  cat "$tmp/apt.log" >&2
  fail "apt-get install failed"
}
mapfile -t files < <(dpkg -L "${packages[@]}" | sort -u)
module=$(pkg-config --variable=module wnmtivar)
[ -f "$module" ] || fail "pkg-config names the module $module, which is not installed"

# Run paths relative to the files themselves, nothing of the build tree.
for f in /usr/bin/wxhost /usr/bin/wxsetup /usr/lib/wnmtivar/*.so; do
  runpath=$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case "$runpath" in
  '$ORIGIN' | '$ORIGIN/../lib/wnmtivar') ;;
  *) fail "$f has the run path '$runpath'" ;;
  esac
done

# The module exports exactly the twelve entry points.
expected="CambiarAltura CambiarTamano CambiarTamanoW WOpLoadDll WOpLoadDllW WOpUnLoadDll getServerGuidNet
getServerGuidNetW getServerNameNet getServerNameNetW getServerPublicT getServerPublicTW"
exports=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort | xargs)
[ "$exports" = "$(echo $expected | xargs -n1 | sort | xargs)" ] || fail "the module exports: $exports"

cd "$tmp"
# A host in C with the installed header, strict C11; the header also compiles as C++.
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags wnmtivar) "$src/tests/package/LoadModule.c" \
  -o load-module -ldl
./load-module "$module"
# shellcheck disable=SC2046
echo '#include <wnmtivar/WNmTivar.h>' | c++ -x c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
  $(pkg-config --cflags wnmtivar) -

# The installed programs, by a user without a display whose home cannot be written (nothing may depend
# on writing settings or caches there).
(
  export HOME="$tmp/sin-hogar"
  touch "$HOME"
  unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  wxhost --version | grep -qx "wxhost $(dpkg-query -W -f='${Version}' wnmtivar | sed 's/-.*//')" ||
    fail "wxhost --version"
  wxhost --help | grep -q "^Uso: wxhost" || fail "wxhost --help"
  wxhost --protocol sqlite --server "$tmp/demo.db" --user ADMIN --company 1 --init-demo --report "$tmp/chains.pdf" \
    2>"$tmp/report.log" || { cat "$tmp/report.log" >&2; fail "the report failed"; }
  # Nothing but Qt's note on a session without a runtime folder (no login manager here).
  ! grep -v "^QStandardPaths: XDG_RUNTIME_DIR not set" "$tmp/report.log" >&2 ||
    fail "the report printed on the standard error"
  status=0
  wxhost --server "$tmp/demo.db" --user ADMIN --company 99 --report "$tmp/other.pdf" 2>/dev/null || status=$?
  [ "$status" -eq 3 ] && [ ! -e "$tmp/other.pdf" ] || fail "a report of a company not given exited $status"
  # The set-up program lays a SQLite site out, and a second run changes nothing.
  wxsetup --protocol sqlite --server "$tmp/site.db" schema >/dev/null
  wxsetup --protocol sqlite --server "$tmp/site.db" schema | grep -q "no se cambió nada" ||
    fail "a second wxsetup schema changed the database"
)
pdftotext "$tmp/chains.pdf" chains.txt
for text in "Comercializadora Andina S.A.S." "Traslado sede Bogotá a Medellín" \
  "Rotación de turnos de planta - segundo semestre" "Traslado masivo del personal administrativo" \
  "Cadena sin líneas todavía"; do
  grep -qF "$text" chains.txt || fail "the report lacks '$text'"
done

cd "$src"
apt-get purge -y -q "${packages[@]}" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get purge failed"; }
for f in "${files[@]}"; do
  case "$f" in
  /. | /usr | /usr/bin | /usr/include | /usr/lib | /usr/lib/*-linux-gnu | /usr/lib/*-linux-gnu/pkgconfig | /usr/share | \
    /usr/share/applications | /usr/share/doc | /usr/share/icons | /usr/share/icons/hicolor | \
    /usr/share/icons/hicolor/scalable | /usr/share/icons/hicolor/scalable/apps | /usr/share/man | /usr/share/man/man1)
    ;; # folders other packages share
  *) [ ! -e "$f" ] || fail "$f is left after the purge" ;;
  esac
done
if dpkg-query -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null | grep -qv '^un\|^$'; then
  fail "dpkg still knows the packages after the purge"
fi
echo "package test: $(basename "${debs[0]}") and $(basename "${debs[1]}") passed"
