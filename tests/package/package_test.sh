#!/usr/bin/env bash
# The Debian package as debian/ makes it, from the tree this build made: debian/rules' binary steps
# (install, strip with a -dbgsym package, dependencies, control) run over a copy of debian/ whose
# build step counts as done and whose install step installs this tree, so nothing is compiled
# twice. What only a real dpkg-buildpackage shows (the build type None with dpkg-buildflags, the
# hardening) is left to scripts/package. Then the package is unpacked and tried: every listed file in
# place and nothing else, the program started from a folder its user cannot write (as /usr/bin is)
# keeping its catalogue in ~/Strumbook with no program copied there, strumbook-cli over it, and
# lintian --pedantic. Exit 77 (skipped) where dpkg or debhelper is missing.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(readlink -f "$1") build=$(readlink -f "$2")
command -v dpkg-deb >/dev/null && command -v dh >/dev/null || { echo "dpkg or debhelper is missing: skipped"; exit 77; }
id=org.strumbook.Strumbook
work=$(mktemp -d)
chmod 755 "$work"
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(Strumbook VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)" = "$version" ] ||
  fail "debian/changelog does not start with version $version"
[ "$(cat "$src/debian/source/format")" = "3.0 (native)" ] || fail "debian/source/format: $(cat "$src/debian/source/format")"

# debian/rules binary over this build.
pkg=$work/src
mkdir -p "$pkg"
cp -r "$src/debian" "$pkg/"
rm -rf "$pkg/debian/strumbook" "$pkg/debian/.debhelper" "$pkg/debian/tmp"
echo strumbook >"$pkg/debian/debhelper-build-stamp"
objdir=$pkg/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
mkdir -p "$objdir"
cat >"$objdir/build.ninja" <<NINJA
rule install_tree
  command = cmake --install '$build' --prefix /usr
build install: install_tree
NINJA
(cd "$pkg" && DEB_RULES_REQUIRES_ROOT=no debian/rules binary) >"$work/dh.log" 2>&1 ||
  { cat "$work/dh.log" >&2; fail "debian/rules binary"; }
arch=$(dpkg --print-architecture)
deb=$work/strumbook_${version}_$arch.deb
dbgsym=$work/strumbook-dbgsym_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"
[ -f "$dbgsym" ] || fail "no separate debugging symbols package: $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = strumbook ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), the project is $version"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
! dpkg-deb -f "$deb" Homepage >/dev/null 2>&1 || [ -z "$(field Homepage)" ] || fail "a Homepage field: $(field Homepage)"
# Computed from the libraries, and the fonts and texts that no library names.
depends=$(field Depends)
for need in libqt6widgets6 libqt6gui6 libpugixml1v5 libjpeg62-turbo libc6 fonts-urw-base35 fonts-liberation2 \
            qt6-translations-l10n; do
  grep -q "\b$need\b" <<<"$depends" || fail "Depends lacks $need: $depends"
done
description=$(field Description)
grep -q 'guitar' <<<"$description" || fail "no English description"
grep -q 'песенник' <<<"$description" || fail "no Russian description"

root=$work/root
dpkg-deb -x "$deb" "$root"
listed=(
  usr/bin/strumbook usr/bin/strumbook-cli
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/man/man1/strumbook.1.gz usr/share/man/man1/strumbook-cli.1.gz
  usr/share/man/ru/man1/strumbook.1.gz usr/share/man/ru/man1/strumbook-cli.1.gz
  usr/share/bash-completion/completions/strumbook-cli
  usr/share/doc/strumbook/copyright usr/share/doc/strumbook/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do listed+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${listed[@]}"; do [ -f "$root/$f" ] || fail "the package lacks /$f"; done
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${listed[@]}" | sort))
[ -z "$extra" ] || fail "files nobody listed: $extra"
cmp -s "$root/usr/share/bash-completion/completions/strumbook-cli" "$src/packaging/completion/strumbook-cli" ||
  fail "the completion differs from packaging/completion/strumbook-cli"
dpkg-deb -c "$dbgsym" >"$work/dbgsym.txt"
for f in usr/bin/strumbook usr/bin/strumbook-cli; do
  [ -x "$root/$f" ] || fail "/$f is not executable"
  sections=$(readelf -SW "$root/$f")
  ! grep -Eq '\.(comment|debug_info|symtab) ' <<<"$sections" || fail "/$f is not stripped"
  build_id=$(readelf -nW "$root/$f" | sed -n 's/.*Build ID: *//p')
  grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" "$work/dbgsym.txt" ||
    fail "the -dbgsym package lacks the symbols of /$f"
done

entry=$root/usr/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec="/usr/bin/strumbook"' "$entry" || fail "the entry does not start /usr/bin/strumbook: $(grep ^Exec "$entry")"
grep -qx "Name=Strumbook" "$entry" || fail "the package's entry is not named Strumbook"

# Each manual page reads without a warning of the formatter and names its command.
for page in "$root"/usr/share/man/{,ru/}man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err")
  [ ! -s "$work/man.err" ] || fail "$page: $(cat "$work/man.err")"
  grep -Eq "^ *$name +- " <<<"$text" || fail "$page does not name $name"
done

# The program as a user runs it from /usr/bin: a folder that user cannot write. Root writes
# everywhere, so under root it runs as nobody.
chmod 555 "$root/usr/bin"
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home" "$work/runtime"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
screen=()
run() { # run PROGRAM ARGUMENT...: a packaged program in a clean environment, with $screen's variables
  local program=$1
  shift
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 "${screen[@]}" \
    "${as_user[@]}" "$root/usr/bin/$program" "$@"
}
folder=$home/Strumbook

# Without a display: the program says what it needs and makes nothing.
status=0
run strumbook >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ $status -eq 1 ] || fail "without a display the program ended with $status"
grep -q "^strumbook: нет графического дисплея" "$work/err.txt" || fail "without a display it said: $(cat "$work/err.txt")"
[ ! -e "$folder" ] || fail "without a display the program made $folder"

# Before the first start strumbook-cli says how to make the catalogue.
status=0
run strumbook-cli search кино >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ $status -eq 1 ] || fail "strumbook-cli search without a catalogue ended with $status: $(cat "$work/err.txt")"
[ "$(cat "$work/err.txt")" = "strumbook-cli: нет папки «$folder». Создайте каталог командой strumbook-cli init или запустите Strumbook один раз." ] ||
  fail "strumbook-cli said: $(cat "$work/err.txt")"

# With a screen it makes ~/Strumbook and its catalogue there, and copies no program anywhere.
screen=(QT_QPA_PLATFORM=offscreen)
run strumbook >"$work/program.log" 2>&1 &
program_pid=$!
screen=()
for _ in $(seq 150); do
  [ -f "$folder/Groop.xml" ] && [ -f "$folder/Soong.xml" ] && [ -f "$folder/AlboomList.xml" ] && break
  sleep 0.2
done
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""
for f in Groop.xml Soong.xml AlboomList.xml; do
  [ -f "$folder/$f" ] || fail "no $f in $folder after the start: $(cat "$work/program.log")"
done
programs=$(find "$home" -type f -perm /111)
[ -z "$programs" ] || fail "a program in the home folder: $programs"
[ -z "$(ls "$root/usr/bin" | grep -v '^strumbook')" ] || fail "the program wrote beside itself: $(ls "$root/usr/bin")"

# strumbook-cli from the package finds the same catalogue, and $STRUMBOOK_HOME another one.
status=0
run strumbook-cli search кино >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] && [ "$(cat "$work/err.txt")" = "Ничего не найдено." ] ||
  fail "strumbook-cli search over ~/Strumbook ended with $status: $(cat "$work/err.txt")"
[ "$(run strumbook-cli --version)" = "strumbook-cli $version" ] || fail "strumbook-cli --version: $(run strumbook-cli --version)"
run strumbook-cli --help >"$work/help.txt" || fail "strumbook-cli --help ended with $?"
[ "$(head -n 1 "$work/help.txt")" = "Использование:" ] || fail "strumbook-cli --help printed: $(head -n 3 "$work/help.txt")"

# lintian --pedantic finds nothing but what this tree's build flags cause: the tests' build is not
# made with Debian's hardening flags, the package's is (scripts/package checks that one).
lintian --pedantic --fail-on error,warning,pedantic \
  --suppress-tags hardening-no-relro,hardening-no-bindnow,hardening-no-fortify-functions \
  "$deb" "$dbgsym" >"$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt" >&2; fail "lintian found problems"; }
grep -v 'running with root privileges' "$work/lintian.txt" || true
echo "package: ok ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB)"
