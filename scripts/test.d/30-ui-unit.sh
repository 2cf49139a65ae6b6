#!/usr/bin/env bash
# UI unit tests (Vitest through the Angular test builder), run once.
set -euo pipefail
cd "$(dirname "$0")/../.."
npm run --silent test:unit
