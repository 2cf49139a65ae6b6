#!/usr/bin/env bash
# Accessibility: the desktop application under Xvfb with an accessibility bus of its own (the
# private D-Bus session starts at-spi2-core's bus launcher on demand), its tree read over AT-SPI
# with pyatspi as a screen reader reads it.
set -euo pipefail
cd "$(dirname "$0")/../.."
binary=${RUVO_BINARY:-build/src/platform/ruvo}
if [ ! -x "$binary" ]; then
  echo "accessibility tests skipped: no desktop application at $binary"
  exit 0
fi
export RUVO_BINARY=$(realpath "$binary")
# The toolkit's bridge to the bus must not be turned off by the caller's environment.
unset NO_AT_BRIDGE
exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- node --test --test-concurrency=1 e2e/accessibility/
