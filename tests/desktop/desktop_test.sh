#!/usr/bin/env bash
# The program's desktop presence, as `cmake --install` (and so the package) and scripts/run put it
# in place: every file where the desktop looks for it, the entry starting the installed executable,
# both validators, and the development build's entry under an id of its own.
# Usage: desktop_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
id=org.strumbook.Strumbook
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_entry() { # check_entry ENTRY PROGRAM_DIR ICON NAME_RU
  local entry=$1
  [ -f "$entry" ] || fail "no desktop entry $entry"
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  grep -qx "Exec=\"$2/strumbook\"" "$entry" || fail "Exec does not start $2/strumbook: $(grep ^Exec "$entry")"
  ! grep -q '^Path=' "$entry" || fail "the entry sets a working folder: the program finds its catalogue itself"
  grep -qx "Icon=$3" "$entry" || fail "Icon is not $3"
  grep -qx "Name\[ru\]=$4" "$entry" || fail "Name[ru] is not $4: $(grep '^Name\[ru\]' "$entry")"
  grep -q '^Categories=.*Audio;Music;' "$entry" || fail "Categories lack Audio;Music;"
  grep -q '^Comment\[ru\]=' "$entry" || fail "no Russian comment"
}
check_icons() { # check_icons DATA_DIR ICON
  for size in 16 22 24 32 48 64 128 256; do
    local icon=$1/icons/hicolor/${size}x${size}/apps/$2.png
    [ -f "$icon" ] || fail "no ${size}px icon $icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size}x${size}"
  done
  [ -f "$1/icons/hicolor/scalable/apps/$2.svg" ] || fail "no scalable icon $2"
}

# The metainfo points at nothing that is not there: no home page, no screenshots by web address.
metainfo=$src/assets/desktop/$id.metainfo.xml
! grep -Eq 'example\.(org|com)|https?://' "$metainfo" || fail "the metainfo names a web address: $(grep -E 'https?://' "$metainfo")"

# A prefix install, as the package's install step runs it.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/strumbook" ] || fail "cmake --install put no executable"
if [ -f "$build/cli/strumbook-cli" ]; then
  [ -x "$work/prefix/bin/strumbook-cli" ] || fail "cmake --install put no strumbook-cli"
fi
share=$work/prefix/share
check_entry "$share/applications/$id.desktop" "$work/prefix/bin" $id Strumbook
check_icons "$share" $id
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
for page in man/man1/strumbook.1 man/man1/strumbook-cli.1 man/ru/man1/strumbook.1 man/ru/man1/strumbook-cli.1 \
            bash-completion/completions/strumbook-cli; do
  [ -f "$share/$page" ] || fail "cmake --install put no $page"
done

# The development build's menu entry, as scripts/run fills it; a folder with a space in its name
# still starts. An entry that an earlier scripts/run wrote under the package's id goes, as it
# would shadow the package's; the package's own entry (in a user's folder too) stays.
data=$work/share
program="$work/my songs"
mkdir -p "$program" "$data/applications" "$data/metainfo"
printf '[Desktop Entry]\nExec="/home/ann/Strumbook/strumbook"\n' >"$data/applications/$id.desktop"
touch "$data/metainfo/$id.metainfo.xml"
XDG_DATA_HOME="$data" "$src/scripts/install-desktop" "$program"
check_entry "$data/applications/$id.Devel.desktop" "$program" $id.Devel "Strumbook (сборка)"
check_icons "$data" $id.Devel
[ ! -e "$data/applications/$id.desktop" ] || fail "the old entry under the package's id was kept"
[ ! -e "$data/metainfo/$id.metainfo.xml" ] || fail "the old metainfo under the package's id was kept"
cp "$share/applications/$id.desktop" "$data/applications/$id.desktop"
sed -i 's|^Exec=.*|Exec="/usr/bin/strumbook"|' "$data/applications/$id.desktop"
XDG_DATA_HOME="$data" "$src/scripts/install-desktop" "$program"
[ -f "$data/applications/$id.desktop" ] || fail "an entry starting /usr/bin/strumbook was removed"

# And taken away again: nothing of the development build stays.
XDG_DATA_HOME="$data" "$src/scripts/install-desktop" --remove
left=$(cd "$data" && find . -name "$id.Devel*")
[ -z "$left" ] || fail "--remove left $left"
echo "desktop presence: ok"
