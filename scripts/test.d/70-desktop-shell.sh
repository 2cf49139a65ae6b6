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

# `cmake --install` puts the executable, the desktop entry with its document types and the icons.
build_dir=$(dirname "$(dirname "$(dirname "$RUVO_SHELL_FIXTURE")")")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/dev.ruvo.Ruvo.desktop"
for expected in "$prefix/bin/ruvo" "$entry" "$prefix/share/icons/hicolor/32x32/apps/dev.ruvo.Ruvo.png" \
    "$prefix/share/icons/hicolor/128x128/apps/dev.ruvo.Ruvo.png" "$prefix/share/icons/hicolor/256x256/apps/dev.ruvo.Ruvo.png"; do
  [ -f "$expected" ] || { echo "cmake --install did not install $expected"; exit 1; }
done
for type in text/markdown text/plain application/json application/toml application/yaml image/png \
    image/jpeg image/svg+xml image/gif image/webp application/pdf; do
  grep -q "^MimeType=.*$type;" "$entry" || { echo "desktop entry lacks $type"; exit 1; }
done
echo "install: ok"

xvfb-run -a -s "-screen 0 1280x900x24" \
  dbus-run-session -- node --test --test-concurrency=1 e2e/desktop/shell.test.mjs
