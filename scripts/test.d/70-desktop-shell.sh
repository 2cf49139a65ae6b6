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

# `cmake --install` puts the application in a folder of its own (the executable, its version
# record, the install marker and the web-process extension) with `bin/ruvo` the launcher that
# updates never replace, the desktop entry with its document types and the icons.
build_dir=$(dirname "$(dirname "$(dirname "$RUVO_SHELL_FIXTURE")")")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/dev.ruvo.Ruvo.desktop"
app="$prefix/lib/dev.ruvo.Ruvo"
for expected in "$app/ruvo" "$app/VERSION" "$app/installation.json" "$entry" \
    "$prefix/share/icons/hicolor/32x32/apps/dev.ruvo.Ruvo.png" \
    "$prefix/share/icons/hicolor/128x128/apps/dev.ruvo.Ruvo.png" "$prefix/share/icons/hicolor/256x256/apps/dev.ruvo.Ruvo.png"; do
  [ -f "$expected" ] || { echo "cmake --install did not install $expected"; exit 1; }
done
[ -f "$prefix/bin/ruvo" ] && [ ! -L "$prefix/bin/ruvo" ] && [ -x "$prefix/bin/ruvo" ] || { echo "bin/ruvo is not the launcher"; exit 1; }
cmp -s "$prefix/bin/ruvo" "$build_dir/launcher/ruvo" || { echo "bin/ruvo is not the launcher that was built"; exit 1; }
[ "$(LC_ALL=C ls -A "$prefix/bin")" = "ruvo" ] || { echo "bin/ holds more than the launcher: $(ls -A "$prefix/bin")"; exit 1; }
[ "$(LC_ALL=C ls -A "$app" | tr '\n' ' ')" = "VERSION installation.json ruvo web-extensions " ] || { echo "unexpected files in $app: $(ls -A "$app")"; exit 1; }
[ "$(LC_ALL=C ls -A "$app/web-extensions")" = "libruvo-web-extension.so" ] || { echo "the web-process extension is not in $app/web-extensions"; exit 1; }
version=$(sed -n 's/^project(ruvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(cat "$app/VERSION")" = "$version" ] || { echo "VERSION says $(cat "$app/VERSION"), not $version"; exit 1; }
grep -q '"updates": "self"' "$app/installation.json" || { echo "the install marker does not give the folder to the updater"; exit 1; }
for type in text/markdown text/plain application/json application/toml application/yaml image/png \
    image/jpeg image/svg+xml image/gif image/webp application/pdf; do
  grep -q "^MimeType=.*$type;" "$entry" || { echo "desktop entry lacks $type"; exit 1; }
done
echo "install: ok"

xvfb-run -a -s "-screen 0 1280x900x24" \
  dbus-run-session -- env RUVO_INSTALLED_PREFIX="$prefix" \
  RUVO_WINDOW_FAULT_LIB="$(realpath "$build_dir/tests/updater/ruvo-window-fault.so")" \
  RUVO_UPDATE_FEED_BINARY="$(realpath "$build_dir/tests/platform/ruvo-update-feed")" \
  node --test --test-concurrency=1 e2e/desktop/shell.test.mjs e2e/desktop/installed.test.mjs \
  e2e/desktop/first-start.test.mjs e2e/desktop/update.test.mjs
