#!/bin/bash
# cmake --install into a temporary prefix: the layout, the RUNPATHs, the pkg-config file,
# and the installed catia2iges converting the installed example from another folder with
# no environment, writing what the build's own catia2iges writes.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/planex-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

for f in bin/catia2iges bin/vantshell bin/igesview lib/planex/planex.so lib/planex/libvantplatform.so \
         lib/planex/catia2iges_preview.so lib/planex/libvantgui.so lib/planex/libvantcagd.so include/planex.h \
         lib/pkgconfig/planex.pc share/planex/Config.vnt share/planex/examples/plan.model \
         share/planex/slurm/convert-array.sbatch share/planex/slurm/merge-reports.sbatch \
         share/planex/slurm/submit.sh share/man/man1/catia2iges.1.gz share/man/man1/vantshell.1.gz \
         share/man/man1/igesview.1.gz; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/catia2iges bin/vantshell bin/igesview share/planex/slurm/submit.sh; do
  [ -x "$prefix/$f" ] || fail "not executable: $f"
done

# The libraries are found from the programs' own folders, never from the build tree.
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
for p in bin/catia2iges bin/vantshell; do
  [ "$(runpath "$prefix/$p")" = '$ORIGIN/../lib/planex' ] || fail "$p RUNPATH is '$(runpath "$prefix/$p")'"
done
for p in planex.so libvantgui.so libvantcagd.so; do
  [ "$(runpath "$prefix/lib/planex/$p")" = '$ORIGIN' ] || fail "$p RUNPATH is '$(runpath "$prefix/lib/planex/$p")'"
done
for p in bin/catia2iges bin/vantshell lib/planex/planex.so lib/planex/catia2iges_preview.so lib/planex/libvantgui.so \
         lib/planex/libvantcagd.so; do
  if readelf -d "$prefix/$p" | grep -q "$build"; then fail "$p refers to the build folder"; fi
done

# The programs run with nothing in the environment but the PATH (the sanitizer options pass
# through in the sanitizer pass).
keep=()
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
  if [ -n "${!v:-}" ]; then keep+=("$v=${!v}"); fi
done

# The installed launcher starts: its libraries load (without a display it says so and ends).
status=0
env -i PATH=/usr/bin:/bin VANT_UI=console "${keep[@]}" "$prefix/bin/vantshell" >"$tmp/shell.log" 2>&1 || status=$?
grep -q "the launcher needs a display" "$tmp/shell.log" || { cat "$tmp/shell.log"; fail "the installed vantshell does not start"; }

# The manual pages are stamped with the project's version and read as manual pages.
version=$(sed -n 's/^project(planex VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
for page in catia2iges vantshell igesview; do
  zcat "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH ${page^^} 1 .*planex $version" ||
    fail "$page.1 has no title line with version $version"
done

# pkg-config: the header's folder and the module, from wherever the tree lies.
if command -v pkg-config >/dev/null; then
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  [ "$(pkg-config --modversion planex)" = "$version" ] || fail "pkg-config version"
  [ -f "$(pkg-config --variable=module planex)" ] || fail "pkg-config module: $(pkg-config --variable=module planex)"
  [ -f "$(pkg-config --variable=includedir planex)/planex.h" ] || fail "pkg-config includedir"
  [ -f "$(pkg-config --variable=settings planex)" ] || fail "pkg-config settings"
fi

# Converted from another folder.
mkdir "$tmp/work"
cp "$prefix/share/planex/examples/plan.model" "$tmp/work/"
(cd "$tmp/work" && env -i PATH=/usr/bin:/bin "${keep[@]}" "$prefix/bin/catia2iges" -q -o out/ plan.model \
   >"$tmp/run.log" 2>&1) || { cat "$tmp/run.log"; fail "the installed catia2iges did not convert the example"; }
[ -s "$tmp/work/out/plan-gi-2d.igs" ] || fail "no output"
[ -s "$tmp/work/out/plan-gi-2d.log" ] || fail "no log"
grep -q "^ok .*plan-gi-2d.igs" "$tmp/run.log" || { cat "$tmp/run.log"; fail "no ok line"; }

mkdir "$tmp/ref"
cp "$src/examples/plan.model" "$tmp/ref/"
(cd "$tmp/ref" && "$build/bin/catia2iges" -q -o out/ plan.model >"$tmp/ref.log" 2>&1) || { cat "$tmp/ref.log"; fail "build catia2iges"; }
cmp "$tmp/ref/out/plan-gi-2d.igs" "$tmp/work/out/plan-gi-2d.igs" || fail "the installed program wrote another IGES file"

# The default settings are the installed ones: with blanked elements left out there, the
# blanked line of the example is not written.
sed -i 's/^VISIBILITY=0 /VISIBILITY=-1/' "$prefix/share/planex/Config.vnt"
grep -q '^VISIBILITY=-1' "$prefix/share/planex/Config.vnt" || fail "cannot set VISIBILITY in the installed settings"
rm -rf "$tmp/work/out"
(cd "$tmp/work" && env -i PATH=/usr/bin:/bin "${keep[@]}" "$prefix/bin/catia2iges" -q -o out/ plan.model \
   >"$tmp/run.log" 2>&1) || { cat "$tmp/run.log"; fail "the installed catia2iges with its settings changed"; }
grep -q '15 entitie(s) *LINE ( Type IGES = 110 )' "$tmp/work/out/plan-gi-2d.log" ||
  { cat "$tmp/work/out/plan-gi-2d.log"; fail "the installed catia2iges did not read the installed settings"; }
sed -i 's/^VISIBILITY=-1/VISIBILITY=0 /' "$prefix/share/planex/Config.vnt"

# The installed tree moved elsewhere still works: nothing in it names the prefix.
mv "$prefix" "$tmp/moved"
rm -rf "$tmp/work/out"
(cd "$tmp/work" && env -i PATH=/usr/bin:/bin "${keep[@]}" "$tmp/moved/bin/catia2iges" -q -o out/ plan.model \
   >"$tmp/run.log" 2>&1) || { cat "$tmp/run.log"; fail "the moved tree did not convert"; }
cmp "$tmp/ref/out/plan-gi-2d.igs" "$tmp/work/out/plan-gi-2d.igs" || fail "the moved tree wrote another IGES file"
# The window and curve libraries, loaded on first use from beside libvantplatform.so, find
# what they need from there too.
for l in libvantgui.so libvantcagd.so; do
  deps=$(env -i PATH=/usr/bin:/bin ldd "$tmp/moved/lib/planex/$l")
  if [[ "$deps" == *"not found"* ]] || [[ "$deps" != *"$tmp/moved/lib/planex/libvantplatform.so"* ]]; then
    fail "the moved $l does not find its libraries: $deps"
  fi
done
# Its catia2iges draws the picture of each output beside it.
rm -rf "$tmp/work/out"
(cd "$tmp/work" && env -i PATH=/usr/bin:/bin "${keep[@]}" "$tmp/moved/bin/catia2iges" -q --preview png -o out/ plan.model \
   >"$tmp/run.log" 2>&1) || { cat "$tmp/run.log"; fail "the moved tree did not convert with --preview"; }
[ "$(head -c 8 "$tmp/work/out/plan-gi-2d.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  { cat "$tmp/run.log"; fail "no picture beside the output"; }
echo "install tree ok"
