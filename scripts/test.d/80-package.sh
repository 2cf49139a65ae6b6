#!/usr/bin/env bash
# The Debian package: built by scripts/package, unpacked with `dpkg -x` into a temporary root,
# its contents checked, lintian run over it, hardening-check over the binaries, its copyright
# file read by Debian's parser and checked against what the UI embeds, both freedesktop
# validators over its desktop entry and its metainfo, and the packaged program asked for its
# version and its help.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f dist/ruvo/browser/index.html ] && [ ! -d node_modules ]; then
  echo "package skipped: no UI build and no npm packages to make one"
  exit 0
fi
deb=$(RUVO_PACKAGE_UI=reuse scripts/package)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "package: $*"; exit 1; }

version=$(sed -n 's/^project(ruvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ruvo ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
# What the executable links, found by dpkg-shlibdeps: without these `dpkg -i` would install a
# program that cannot start.
for dep in libwebkit2gtk-4.1-0 libgtk-3-0 libsodium23 libarchive13 libcurl4 libicu72 libre2-9 libzstd1 libc6; do
  field Depends | tr ',' '\n' | grep -q "^ *$dep\b" || fail "Depends lacks $dep: $(field Depends)"
done
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -E '^\./(usr/.*)?$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

dpkg -x "$deb" "$root"
usr="$root/usr"
app="$usr/libexec/dev.ruvo.Ruvo"
entry="$usr/share/applications/dev.ruvo.Ruvo.desktop"
metainfo="$usr/share/metainfo/dev.ruvo.Ruvo.metainfo.xml"
manual="$usr/share/man/man1/ruvo.1.gz"
for expected in "$app/ruvo" "$app/VERSION" "$app/installation.json" "$app/web-extensions/libruvo-web-extension.so" \
    "$entry" "$metainfo" "$manual"; do
  [ -f "$expected" ] || fail "missing ${expected#"$root"}"
done
for size in 16 24 32 48 64 128 256; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/dev.ruvo.Ruvo.png"
  [ -f "$icon" ] || fail "missing icon ${icon#"$root"}"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "${icon#"$root"} is $(identify -format '%wx%h' "$icon")"
done
[ "$(readlink "$usr/bin/ruvo")" = "../libexec/dev.ruvo.Ruvo/ruvo" ] || fail "usr/bin/ruvo is not a link into the application's folder"
[ -x "$usr/bin/ruvo" ] || fail "usr/bin/ruvo does not lead to an executable"
grep -q '"updates": "package-manager"' "$app/installation.json" ||
  fail "the install marker gives the folder to the self-updater: $(cat "$app/installation.json")"
[ "$(cat "$app/VERSION")" = "$version" ] || fail "VERSION says $(cat "$app/VERSION")"
extension="$app/web-extensions/libruvo-web-extension.so"
for binary in "$app/ruvo" "$extension"; do
  if file "$binary" | grep -q 'not stripped'; then fail "${binary#"$root"} is not stripped"; fi
  if readelf -S -W "$binary" | grep -q ' \.comment '; then fail "${binary#"$root"} keeps its .comment section"; fi
done

# Debian's own checks: any error or warning fails, pedantic ones too (info tags do not).
lintian --pedantic --fail-on error,warning,pedantic "$deb" || fail "lintian refused the package"

# Hardening, on the packaged program and module and on the package build's headless host.
# Control-flow protection is marked on a program only when every object linked into it carries
# the marking; where the C library's start files do not (Debian 12), no program can have it, so
# every object of ours must carry it instead. hardening-check reads x86's marking only.
headless=build-package/src/headless/ruvo-headless
hardening=()
if [ "$(uname -m)" != x86_64 ]; then
  hardening+=(--nocfprotection)
elif ! readelf -n "$(gcc -print-file-name=Scrt1.o)" | grep -q 'IBT, SHSTK'; then
  hardening+=(--nocfprotection)
  while IFS= read -r object; do
    readelf -n "$object" | grep -q 'x86 feature: IBT, SHSTK' || fail "$object is built without -fcf-protection"
  done < <(find build-package/src -name '*.o')
fi
hardening-check "${hardening[@]}" "$app/ruvo" "$headless" || fail "hardening-check refused ruvo or ruvo-headless"
# The module's one call that fortification could check reads into the page's new array, whose
# size only JavaScriptCore knows: no level of _FORTIFY_SOURCE can check it. Any other unprotected
# call fails.
hardening-check "${hardening[@]}" --nofortify "$extension" || fail "hardening-check refused the web extension"
for call in $(hardening-check --verbose "$extension" | sed -n 's/^[[:space:]]*unprotected: //p'); do
  [ "$call" = pread ] || fail "the web extension calls $call unfortified"
done

# The changelog is for this version; the copyright file covers what the executable embeds.
doc="$usr/share/doc/ruvo"
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not $version"
copyright="$doc/copyright"
paragraph() { awk -v files="Files: $1" 'BEGIN { RS = "" } index($0, files "\n") == 1 { print }' "$copyright"; }
# lintian reads a binary package's copyright file only loosely: Debian's own parser reads it
# strictly here, and every licence a paragraph names must have its text, every text a user.
/usr/bin/python3 - "$copyright" <<'PY' || fail "the copyright file is not sound"
import re, sys
from debian import copyright

parsed = copyright.Copyright(open(sys.argv[1], encoding="utf-8"), strict=True)
problems = []
texts = {}
for paragraph in parsed.all_license_paragraphs():
    name = paragraph.license.synopsis
    if name in texts:
        problems.append(f"two texts of {name}")
    if not paragraph.license.text.strip():
        problems.append(f"the licence {name} has no text")
    texts[name] = paragraph.license.text
used = set()
for paragraph in parsed.all_files_paragraphs():
    files = " ".join(paragraph.files)
    if not (paragraph.copyright or "").strip():
        problems.append(f"{files} names no copyright holder")
    for name in re.split(r"\s+(?:or|and)\s+", paragraph.license.synopsis):
        used.add(name)
        if name not in texts and not paragraph.license.text.strip():
            problems.append(f"{files}: no text of the licence {name}")
problems += [f"the licence {name} is given but no file has it" for name in sorted(set(texts) - used)]
print("\n".join(problems), file=sys.stderr)
sys.exit(1 if problems else 0)
PY
# What the scripts bundle, what the stylesheets take, a grammar and the fonts.
while read -r files license; do
  got=$(paragraph "$files" | sed -n 's/^License: //p')
  [ "$got" = "$license" ] || fail "the copyright file gives '$files' the licence '${got:-none}', not $license"
done <<'TABLE'
* Expat
node_modules/monaco-editor/* Expat
node_modules/dompurify/* MPL-2.0 or Apache-2.0
node_modules/tailwindcss/* Expat
node_modules/daisyui/* Expat
node_modules/@shikijs/langs/dist/markdown.mjs Expat
node_modules/katex/dist/fonts/* OFL-1.1
TABLE
for name in $(sed -n 's/^Package: //p' dist/ruvo/3rdpartylicenses.txt | sort -u); do
  grep -q -F -x -e "Files: node_modules/$name/*" "$copyright" ||
    grep -q -E "^Files: node_modules/.*/node_modules/${name//./\\.}/\*$" "$copyright" ||
    fail "the copyright file leaves out $name"
done
# What the generator cannot account for stops the build, naming it: a package the lock file does
# not list, and a font (here one inlined in a stylesheet) that no embedded package ships.
fixture="$root/fixture"
mkdir -p "$fixture/unlisted" "$fixture/font/ui/browser"
cp package.json LICENSE angular.json "$fixture/unlisted/"
ln -s "$PWD/node_modules" "$fixture/unlisted/node_modules"
node -e 'const fs = require("fs"); const lock = JSON.parse(fs.readFileSync("package-lock.json", "utf8"));
  delete lock.packages["node_modules/katex"]; fs.writeFileSync(process.argv[1], JSON.stringify(lock));' \
  "$fixture/unlisted/package-lock.json"
cp dist/ruvo/3rdpartylicenses.txt "$fixture/font/ui/"
echo '@font-face{font-family:x;src:url(data:font/ttf;base64,AAEAAAALAIAAAwAw)}' >"$fixture/font/ui/browser/styles.css"
while read -r case root_dir ui_dir expected; do
  if node packaging/copyright.mjs --root "$root_dir" --ui "$ui_dir" --out "$fixture/copyright" 2>"$fixture/err"; then
    fail "the copyright file was written despite $case"
  fi
  grep -q -F "$expected" "$fixture/err" || fail "the copyright error for $case does not say '$expected': $(cat "$fixture/err")"
done <<TABLE
unlisted-package $fixture/unlisted dist/ruvo embeds katex, which package-lock.json does not list
unknown-font . $fixture/font/ui a font no embedded package ships
TABLE

desktop-file-validate "$entry" || fail "desktop-file-validate refused the desktop entry"
for type in text/markdown text/plain application/json application/toml application/yaml application/pdf image/png; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "desktop entry lacks $type"
done
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
# The screenshots are the README's pictures, as published.
shots=$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's|.*/\([^/<]*\)</image>|\1|')
[ -n "$shots" ] || fail "the metainfo has no screenshots"
for shot in $shots; do
  [ -f "docs/screenshots/$shot" ] || fail "screenshot $shot is not one of docs/screenshots"
done

# The packaged program: GNU --version and --help, on stdout, exit 0, with no display needed.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/ruvo" --version) || fail "ruvo --version failed"
[ "$(head -n 1 <<<"$out")" = "ruvo $version" ] || fail "ruvo --version says: $out"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/ruvo" --help) || fail "ruvo --help failed"
grep -q '^Usage: ruvo ' <<<"$help" || fail "ruvo --help has no usage line: $help"
# Every option --help lists is in the manual page, which man reads without a warning.
page=$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$manual" 2>"$root/man.err")
[ ! -s "$root/man.err" ] || fail "man warns about the page: $(cat "$root/man.err")"
for option in $(grep -o -E '^ +--[a-z-]+' <<<"$help"); do
  grep -q -- "$option" <<<"$page" || fail "the manual page does not describe $option"
done
grep -q "ruvo $version" <<<"$page" || fail "the manual page is not for $version"
echo "package: ok ($(basename "$deb"), $(du -k "$deb" | cut -f1) kB)"
