#!/usr/bin/env bash
# open_file of a 2 MiB Markdown file through ruvo-headless, against `cat` of the same file, side by
# side in one hyperfine run (it reports wall, user and system time; on a busy machine compare the
# CPU times). Two pairs:
#   one request:  a fresh host answering one open_file  vs  one cat
#   30 requests:  one host answering 30 open_file calls vs  30 cats (the per-request steady state)
# Usage: bench/headless_open_file.sh   (RUVO_HEADLESS overrides the host binary)
set -euo pipefail
cd "$(dirname "$0")/.."
host="${RUVO_HEADLESS:-$PWD/build/src/headless/ruvo-headless}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
para = "## Section\n\nSome *text* with `code`, café, 日本語 and a [link](https://example.org).\n\n".encode()
open(f"{work}/big.md", "wb").write((para * (2097152 // len(para) + 1))[:2097152])
line = json.dumps({"id": 1, "cmd": "open_file", "args": {"path": f"{work}/big.md"}}) + "\n"
open(f"{work}/one.jsonl", "w").write(line)
open(f"{work}/thirty.jsonl", "w").write(line * 30)
PY
# The answer must be the document, not an error.
"$host" < "$work/one.jsonl" | head -c 12 | grep -q '^{"id":1,"ok"'

hyperfine --warmup 3 --runs 20 \
  -n "cat x1" "cat '$work/big.md' > /dev/null" \
  -n "ruvo-headless open_file x1" "'$host' < '$work/one.jsonl' > /dev/null" \
  -n "cat x30" "for i in \$(seq 30); do cat '$work/big.md'; done > /dev/null" \
  -n "ruvo-headless open_file x30" "'$host' < '$work/thirty.jsonl' > /dev/null"
