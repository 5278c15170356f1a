#!/usr/bin/env bash
# What Tab offers after strumbook-cli, through bash-completion as an interactive shell loads it.
# Usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(readlink -f "$1")
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "FAIL: bash-completion is not installed ($loader)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/songs/more" "$work/Strumbook"
touch "$work/songs/a.txt" "$work/songs/b.cho" "$work/songs/C.PRO" "$work/songs/cover.jpg" "$work/notes.txt"
cd "$work"

# Offers LINE: what Tab offers at the end of LINE, one a line, sorted.
offers() {
  bash --norc --noprofile -c '
    source "$1"; source "$2"; shift 2
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$1 COMP_POINT=${#1}
    complete -p strumbook-cli >/dev/null
    _strumbook_cli strumbook-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$loader" "$completion" "$1"
}

status=0
check() { # check LINE EXPECTED...
  local line=$1; shift
  local expected got
  expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
  got=$(offers "$line" | sed '/^$/d')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line' offers [$(echo $got)], expected [$(echo $expected)]" >&2
    status=1
  fi
}

check 'strumbook-cli ' --help --version export group import init search set song transpose
check 'strumbook-cli --v' --version
check 'strumbook-cli ex' export
check 'strumbook-cli export --format ' chordpro openlyrics pdf txt
check 'strumbook-cli export --format=p' pdf
check 'strumbook-cli export --' --diagrams --format --group --out --song
check 'strumbook-cli export --diagrams ' no yes
check 'strumbook-cli import songs/ --' --group
check 'strumbook-cli import songs/' songs/C.PRO songs/a.txt songs/b.cho songs/more
check 'strumbook-cli export --out songs/' songs/C.PRO songs/a.txt songs/b.cho songs/cover.jpg songs/more
check 'strumbook-cli export S' Strumbook
check 'strumbook-cli search ' Strumbook songs
check 'strumbook-cli import ' Strumbook notes.txt songs
check 'strumbook-cli search Strumbook ' ''
check 'strumbook-cli export --group ' ''
check 'strumbook-cli transpose ' ''
check 'strumbook-cli group ' delete merge rename
check 'strumbook-cli song ' move
check 'strumbook-cli group rename ' Strumbook songs
check 'strumbook-cli set ' add export list remove show
check 'strumbook-cli set export Strumbook Evening --' --diagrams --format --out
check 'strumbook-cli set export Evening --format ' chordpro pdf txt
check 'strumbook-cli init ' Strumbook songs
check 'strumbook-cli init songs ' ''
check 'strumbook-cli set add S' Strumbook
[ $status -eq 0 ] && echo "completion: ok"
exit $status
