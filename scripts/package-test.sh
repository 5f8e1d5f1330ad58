#!/usr/bin/env bash
# The Debian package as a site receives it: built, checked with lintian, unpacked (not installed) into a
# temporary folder and run from there, away from the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
deb=$(bash scripts/package.sh | tail -n 1)
lintian --fail-on error "$deb"

# Unpacked, then moved to a folder whose name has spaces and an accent: an installed tree works wherever
# it is put.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/unpacked"
root="$tmp/copia de la instalación"
mv "$tmp/unpacked" "$root"
usr=$root/usr
module=$usr/lib/wnmtivar/libWNmTivar.so
cd "$root"

fail() {
  echo "package test: $*" >&2
  exit 1
}

# Run paths relative to the files themselves, nothing of the build tree.
for f in "$usr/bin/wxhost" "$usr/bin/wxsetup" "$usr"/lib/wnmtivar/*.so; do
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

# A host in C with the installed header, strict C11; the header also compiles as C++.
cc -std=c11 -Wall -Wextra -Wpedantic -Werror -I"$usr/include" "$src/tests/package/LoadModule.c" -o load-module -ldl
./load-module "$module"
echo '#include <wnmtivar/WNmTivar.h>' | c++ -x c++ -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
  -I"$usr/include" -

# The unpacked host program: a new demo database, then the chain report to PDF, by a user whose home
# cannot be written (nothing may depend on writing settings or caches there).
export QT_QPA_PLATFORM=offscreen
export HOME="$tmp/sin-hogar"
touch "$HOME"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
"$usr/bin/wxhost" --protocol sqlite --server "$root/demo.db" --user ADMIN --company 1 --init-demo \
  --report "$root/chains.pdf"
# The unpacked set-up program lays a SQLite site out, and a second run changes nothing.
"$usr/bin/wxsetup" --protocol sqlite --server "$root/site.db" schema
"$usr/bin/wxsetup" --protocol sqlite --server "$root/site.db" schema | grep -q "no se cambió nada" ||
  fail "a second wxsetup schema changed the database"
pdftotext "$root/chains.pdf" chains.txt
for text in "Comercializadora Andina S.A.S." "Traslado sede Bogotá a Medellín" \
  "Rotación de turnos de planta - segundo semestre" "Traslado masivo del personal administrativo" \
  "Cadena sin líneas todavía"; do
  grep -qF "$text" chains.txt || fail "the report lacks '$text'"
done
echo "package test: $(basename "$deb") passed"
