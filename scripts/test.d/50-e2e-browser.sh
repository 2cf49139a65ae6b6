#!/usr/bin/env bash
# Browser-mode end-to-end tests: the production UI build served on 127.0.0.1,
# driven in Debian's Chromium through playwright-core.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f dist/ruvo/browser/index.html ]; then
  npm run --silent build
fi
node --test --test-concurrency=1 e2e/browser/
