#!/usr/bin/env bash
# Desktop end-to-end tests of the window shell: the real shell under Xvfb, driven through
# WebKitWebDriver, inside a private D-Bus session so that the single-instance tests (a second
# launch handing its files to the first) talk to nobody else.
set -euo pipefail
cd "$(dirname "$0")/../.."
fixture=${RUVO_SHELL_FIXTURE:-build/tests/platform/ruvo-shell-fixture}
if [ ! -x "$fixture" ]; then
  echo "desktop shell e2e skipped: no shell test program at $fixture"
  exit 0
fi
export RUVO_SHELL_FIXTURE=$(realpath "$fixture")
export RUVO_BINARY=$(realpath "${RUVO_BINARY:-build/src/platform/ruvo}")
export RUVO_SHELL_E2E=1
exec xvfb-run -a -s "-screen 0 1280x900x24" \
  dbus-run-session -- node --test --test-concurrency=1 e2e/desktop/shell.test.mjs
