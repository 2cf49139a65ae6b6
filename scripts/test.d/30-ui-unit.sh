#!/usr/bin/env bash
# UI unit tests: the check that the UI's layers import one way (and its own tests), then Vitest
# through the Angular test builder, run once.
set -euo pipefail
cd "$(dirname "$0")/../.."
node --test scripts/ui-layers/
node scripts/ui-layers/check.mjs ui
npm run --silent test:unit
