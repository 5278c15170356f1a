#!/usr/bin/env bash
# Runs the phone pages' browser tests: installs the test runner's packages from the lock file when
# they are missing, then drives Debian's chromium headless.
#   run.sh STAGE_DRIVER [STRUMBOOK_CLI] [SHOTS_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
if [ ! -d node_modules/puppeteer-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
export STAGE_DRIVER="$1"
export STRUMBOOK_CLI="${2:-}"
export SHOTS="${3:-}"
[ -n "$SHOTS" ] && mkdir -p "$SHOTS"
exec node --test --test-concurrency=1 pages.test.mjs
