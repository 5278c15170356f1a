#!/usr/bin/env bash
# The program's desktop presence, as scripts/run and `cmake --install` put it in place: every file
# where the desktop looks for it, the entry starting the installed executable, and both validators.
# Usage: desktop_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
id=org.strumbook.Strumbook
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_share() { # check_share DATA_DIR PROGRAM_DIR
  local data=$1 dir=$2 entry=$1/applications/$id.desktop
  [ -f "$entry" ] || fail "no desktop entry in $data"
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  grep -qx "Exec=\"$dir/strumbook\"" "$entry" || fail "Exec does not start $dir/strumbook: $(grep ^Exec "$entry")"
  grep -qx "Path=$dir" "$entry" || fail "Path is not $dir"
  grep -qx "Icon=$id" "$entry" || fail "Icon is not $id"
  grep -q '^Categories=.*Audio;Music;' "$entry" || fail "Categories lack Audio;Music;"
  grep -q '^Name\[ru\]=' "$entry" && grep -q '^Comment\[ru\]=' "$entry" || fail "no Russian name or comment"
  for size in 16 22 24 32 48 64 128 256; do
    local icon=$data/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || fail "no ${size}px icon"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size}x${size}"
  done
  [ -f "$data/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
  appstreamcli validate --no-net "$data/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
}

# The metainfo shows the README's screenshots, each by its path in the repository under the home page.
metainfo=$src/assets/desktop/$id.metainfo.xml
home=$(sed -n 's|.*<url type="homepage">\(https://[^<]*/\)</url>.*|\1|p' "$metainfo")
[ -n "$home" ] || fail "the metainfo has no https home page"
listed=$(sed -n "s|.*<image>${home}\(.*\)</image>.*|\1|p" "$metainfo" | sort)
shown=$(sed -n 's|^!\[.*\](\(docs/screenshots/[^)]*\))$|\1|p' "$src/README.md" | sort)
[ -n "$shown" ] || fail "the README shows no screenshot"
[ "$listed" = "$shown" ] || fail "the metainfo lists [$(echo $listed)], the README shows [$(echo $shown)]"
for shot in $listed; do [ -f "$src/$shot" ] || fail "no $shot in the repository"; done

# The user's own menu, as scripts/run fills it; a folder with a space in its name still starts.
program="$work/my songs"
mkdir -p "$program"
XDG_DATA_HOME="$work/share" "$src/scripts/install-desktop" "$program"
check_share "$work/share" "$program"

# A prefix install.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/strumbook" ] || fail "cmake --install put no executable"
if [ -f "$build/cli/strumbook-cli" ]; then
  [ -x "$work/prefix/bin/strumbook-cli" ] || fail "cmake --install put no strumbook-cli"
fi
check_share "$work/prefix/share" "$work/prefix/bin"
echo "desktop presence: ok"
