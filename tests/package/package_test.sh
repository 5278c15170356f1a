#!/usr/bin/env bash
# The Debian package as a user gets it: packed from the built tree, unpacked with dpkg -x, every
# listed file in place, the launcher preparing ~/Strumbook under a temporary HOME, strumbook-cli
# running from it, and lintian without an error. Exit 77 (skipped) where dpkg is missing.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
command -v dpkg-deb >/dev/null || { echo "dpkg is missing: skipped"; exit 77; }
id=org.strumbook.Strumbook
work=$(mktemp -d)
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Packed from what the build made: no second build.
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/out/strumbook_*_"$(dpkg --print-architecture)".deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single strumbook_<version>_<arch>.deb: $(ls "$work/out")"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^project(Strumbook VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ "$(field Package)" = strumbook ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), the project is $version"
[ "$(basename "$deb")" = "strumbook_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
[ "$(dpkg-parsechangelog -l "$src/packaging/changelog" -S Version)" = "$version" ] ||
  fail "packaging/changelog does not start with version $version"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
# Computed from the libraries, and the fonts and texts that no library names.
depends=$(field Depends)
for need in libqt6widgets6 libqt6gui6 libpugixml1v5 libjpeg62-turbo libc6 fonts-urw-base35 qt6-translations-l10n; do
  grep -q "\b$need\b" <<<"$depends" || fail "Depends lacks $need: $depends"
done
description=$(field Description)
grep -q 'guitar' <<<"$description" || fail "no English description"
grep -q 'песенник' <<<"$description" || fail "no Russian description"

root=$work/root
dpkg-deb -x "$deb" "$root"
listed=(
  usr/bin/strumbook usr/bin/strumbook-cli usr/libexec/strumbook/strumbook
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
for f in usr/bin/strumbook usr/bin/strumbook-cli usr/libexec/strumbook/strumbook; do
  [ -x "$root/$f" ] || fail "/$f is not executable"
done
cmp -s "$root/usr/share/bash-completion/completions/strumbook-cli" "$src/packaging/completion/strumbook-cli" ||
  fail "the completion differs from packaging/completion/strumbook-cli"

entry=$root/usr/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Exec="/usr/bin/strumbook"' "$entry" || fail "the entry does not start the launcher: $(grep ^Exec "$entry")"
grep -qx "StartupWMClass=Strumbook" "$entry" || fail "no StartupWMClass=Strumbook"

# Each manual page reads without a warning of the formatter and names its command.
for page in "$root"/usr/share/man/{,ru/}man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err")
  [ ! -s "$work/man.err" ] || fail "$page: $(cat "$work/man.err")"
  grep -Eq "^ *$name +- " <<<"$text" || fail "$page does not name $name"
done

# The launcher under a temporary HOME, first with no display at all: it prepares the folder, and
# the program says what it needs.
home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
launch() { # launch [VAR=VALUE...]: the packaged launcher in a clean environment
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 "$@" "$root/usr/bin/strumbook"
}
status=0
launch >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ $status -eq 1 ] || fail "without a display the program ended with $status"
grep -q "^strumbook: нет графического дисплея" "$work/err.txt" || fail "without a display it said: $(cat "$work/err.txt")"
folder=$home/Strumbook
cmp -s "$folder/strumbook" "$root/usr/libexec/strumbook/strumbook" || fail "the launcher did not copy the program"
[ -x "$folder/strumbook" ] || fail "the copy is not executable"

# With a screen the program starts from the folder and creates its catalogue there.
launch QT_QPA_PLATFORM=offscreen >/dev/null 2>&1 &
program_pid=$!
for _ in $(seq 100); do
  [ -f "$folder/Groop.xml" ] && [ -f "$folder/Soong.xml" ] && [ -f "$folder/AlboomList.xml" ] && break
  sleep 0.2
done
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=""
for f in Groop.xml Soong.xml AlboomList.xml; do [ -f "$folder/$f" ] || fail "no $f in $folder after the start"; done

# An older copy is replaced by the packaged program; the catalogue stays byte for byte.
(cd "$folder" && md5sum Groop.xml Soong.xml AlboomList.xml) >"$work/catalogue.md5"
touch -d '2001-01-01' "$folder/strumbook"
launch >/dev/null 2>&1 || true
cmp -s "$folder/strumbook" "$root/usr/libexec/strumbook/strumbook" || fail "an older copy was not replaced"
(cd "$folder" && md5sum -c --quiet "$work/catalogue.md5") || fail "the launcher changed the catalogue"

# A newer program in the folder (the user's own build) is kept and started.
printf '#!/bin/sh\necho "own build in $(pwd)"\n' >"$folder/strumbook"
touch -d 'tomorrow' "$folder/strumbook"
[ "$(launch)" = "own build in $folder" ] || fail "a newer program in the folder was not kept and started there"

# $STRUMBOOK_HOME in place of ~/Strumbook.
launch STRUMBOOK_HOME="$work/elsewhere" >/dev/null 2>&1 || true
cmp -s "$work/elsewhere/strumbook" "$root/usr/libexec/strumbook/strumbook" || fail "STRUMBOOK_HOME was not prepared"

# strumbook-cli from the package: its help, and ~/Strumbook's catalogue when none is named.
cli() { env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$root/usr/bin/strumbook-cli" "$@"; }
cli --help >"$work/help.txt" || fail "strumbook-cli --help ended with $?"
[ "$(head -n 1 "$work/help.txt")" = "Использование:" ] || fail "strumbook-cli --help printed: $(head -n 3 "$work/help.txt")"
# The new catalogue is empty: nothing found, exit status 1 as grep gives.
status=0
cli search кино >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "strumbook-cli search over ~/Strumbook ended with $status: $(cat "$work/err.txt")"
[ "$(cat "$work/err.txt")" = "Ничего не найдено." ] || fail "strumbook-cli search said: $(cat "$work/err.txt")"

# Lintian finds no error (its warnings are listed in the log).
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt" >&2; fail "lintian found errors"; }
cat "$work/lintian.txt"
echo "package: ok ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB)"
