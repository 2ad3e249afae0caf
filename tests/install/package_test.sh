#!/bin/bash
# cpack builds the Debian package: its name, its fields, its file list and the dependencies
# that dpkg-shlibdeps found (the Open CASCADE and FLTK runtime packages); apt accepts it on
# this machine; and its programs, unpacked anywhere, convert the example.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd) version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for p in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$p" >/dev/null || { echo "SKIP: $p is not installed (scripts/setup.sh installs it)"; exit 77; }
done
tmp=$(mktemp -d "${TMPDIR:-/tmp}/planex-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$tmp/out/planex_${version}_amd64.deb
[ -f "$deb" ] || { ls "$tmp/out"; fail "no package planex_${version}_amd64.deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = planex ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for d in libocct-foundation- libocct-modeling-data- libfltk1.3 libstdc++6; do
  [[ "$depends" == *"$d"* ]] || fail "Depends names no $d: $depends"
done
if [[ "$depends" == *-dev* ]]; then fail "Depends names a development package: $depends"; fi

# The file list, exactly: what an installation holds and nothing of the build or the tests.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$tmp/files"
sort >"$tmp/expected" <<'LIST'
./usr/bin/catia2iges
./usr/bin/igesview
./usr/bin/vantshell
./usr/include/planex.h
./usr/lib/pkgconfig/planex.pc
./usr/lib/planex/catia2iges_preview.so
./usr/lib/planex/libvantcagd.so
./usr/lib/planex/libvantgui.so
./usr/lib/planex/libvantplatform.so
./usr/lib/planex/planex.so
./usr/share/man/man1/catia2iges.1.gz
./usr/share/man/man1/igesview.1.gz
./usr/share/man/man1/vantshell.1.gz
./usr/share/planex/Config.vnt
./usr/share/planex/examples/README.md
./usr/share/planex/examples/plan.model
./usr/share/planex/slurm/convert-array.sbatch
./usr/share/planex/slurm/merge-reports.sbatch
./usr/share/planex/slurm/submit.sh
LIST
diff -u "$tmp/expected" "$tmp/files" || fail "the package's file list"

# apt resolves its dependencies from this machine's package lists (a simulation: nothing
# is installed). Where apt cannot run here (no lists, no privileges) this check is left out.
if command -v apt-get >/dev/null && apt-get install -s "$deb" >"$tmp/apt.log" 2>&1; then
  grep -q "^Inst planex ($version" "$tmp/apt.log" || { cat "$tmp/apt.log"; fail "apt would not install planex"; }
else
  echo "note: apt-get install -s could not run here; dependency resolution not checked"
fi

# Unpacked into a folder of its own, the stripped programs convert the example.
dpkg-deb -x "$deb" "$tmp/root"
mkdir "$tmp/work"
cp "$tmp/root/usr/share/planex/examples/plan.model" "$tmp/work/"
(cd "$tmp/work" && env -i PATH=/usr/bin:/bin "$tmp/root/usr/bin/catia2iges" -q -o out/ plan.model >"$tmp/run.log" 2>&1) ||
  { cat "$tmp/run.log"; fail "the packaged catia2iges did not convert the example"; }
[ -s "$tmp/work/out/plan-gi-2d.igs" ] || fail "no output from the packaged catia2iges"
mkdir "$tmp/ref"
cp "$src/examples/plan.model" "$tmp/ref/"
(cd "$tmp/ref" && "$build/bin/catia2iges" -q -o out/ plan.model >"$tmp/ref.log" 2>&1) || { cat "$tmp/ref.log"; fail "build catia2iges"; }
cmp "$tmp/ref/out/plan-gi-2d.igs" "$tmp/work/out/plan-gi-2d.igs" || fail "the packaged program wrote another IGES file"
# The packaged picture program draws the output (its libraries are the package's dependencies).
env -i PATH=/usr/bin:/bin "$tmp/root/usr/bin/igesview" "$tmp/work/out/plan-gi-2d.igs" -o "$tmp/work/plan.png" \
  >"$tmp/view.log" 2>&1 || { cat "$tmp/view.log"; fail "the packaged igesview did not draw the example"; }
[ "$(head -c 8 "$tmp/work/plan.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "igesview wrote no PNG"
echo "package ok: $(basename "$deb")"
