#!/usr/bin/env node
// Writes the package's copyright file (Debian's machine-readable format) for everything the
// executable carries: Ruvo itself, and what the UI build put into the files it embeds.
//
//   node packaging/copyright.mjs --out FILE [--root DIR] [--ui DIR]
//
// What the UI embeds comes from the build itself, so that a new dependency cannot be left out:
//   - the npm packages its scripts bundle (the build's own list, 3rdpartylicenses.txt);
//   - the packages whose stylesheets it takes (angular.json's styles, and the packages our own
//     stylesheets import or load as plugins: the CSS framework and its UI kit);
//   - the TextMate grammars among its chunks (by scope name, against tm-grammars' records, the
//     collection the grammar package is built from);
//   - the fonts among its files and inlined in them (each font's own copyright and licence
//     records; a font with none is its package's).
// Versions and licences come from package-lock.json; copyright holders from each package's
// licence file. Anything embedded that cannot be accounted for fails the build, naming it.
// Without --ui (no UI build), the file covers Ruvo alone.
import { readFileSync, readdirSync, existsSync, writeFileSync } from 'node:fs';
import { join, dirname, basename, relative } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createHash } from 'node:crypto';
import { GENERAL_TEXTS } from './license-texts.mjs';

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const root = option('--root') ?? join(import.meta.dirname, '..');
const out = option('--out');
const ui = option('--ui');
if (!out) fail('usage: copyright.mjs --out FILE [--root DIR] [--ui DIR]');

function fail(message) {
  console.error(`copyright: ${message}`);
  process.exit(1);
}

const readJson = (file) => JSON.parse(readFileSync(file, 'utf8'));
const lock = readJson(join(root, 'package-lock.json')).packages;
const own = readJson(join(root, 'package.json'));

// SPDX identifiers as the copyright format spells them.
const SHORT_NAMES = {
  MIT: 'Expat',
  'BSD-2-Clause': 'BSD-2-clause',
  'BSD-3-Clause': 'BSD-3-clause',
  'GPL-2.0-only': 'GPL-2',
  'GPL-2.0-or-later': 'GPL-2+',
  'GPL-3.0-only': 'GPL-3',
  'GPL-3.0-or-later': 'GPL-3+',
  'LGPL-2.1-only': 'LGPL-2.1',
  'LGPL-2.1-or-later': 'LGPL-2.1+',
};
// Licences Debian ships in /usr/share/common-licenses: referred to, not repeated.
const COMMON = {
  'Apache-2.0': 'Apache-2.0',
  'MPL-2.0': 'MPL-2.0',
  'GPL-2': 'GPL-2',
  'GPL-2+': 'GPL-2',
  'GPL-3': 'GPL-3',
  'GPL-3+': 'GPL-3',
  'LGPL-2.1': 'LGPL-2.1',
  'LGPL-2.1+': 'LGPL-2.1',
  'CC0-1.0': 'CC0-1.0',
};
/** The grant of a "version N or later" licence, which the common text does not carry. */
function laterVersionGrant(name) {
  const m = name.match(/^(L?GPL)-([\d.]+)\+$/);
  if (!m) return '';
  const licence = m[1] === 'LGPL' ? 'GNU Lesser General Public License' : 'GNU General Public License';
  return `This program is free software: you can redistribute it and/or modify it under the terms of the\n${licence} as published by the Free Software Foundation, either version ${m[2]} of the\nLicense, or (at your option) any later version.\n\n`;
}

/** "(MPL-2.0 OR Apache-2.0)" -> "MPL-2.0 or Apache-2.0", with the format's short names. */
function licenseExpression(spdx) {
  return spdx
    .replace(/^\((.*)\)$/, '$1')
    .split(/\s+(OR|AND)\s+/)
    .map((part) => (part === 'OR' ? 'or' : part === 'AND' ? 'and' : (SHORT_NAMES[part] ?? part)))
    .join(' ');
}
const licenseNames = (expression) => expression.split(/\s+(?:or|and)\s+/);

/** The licence a text grants, for packages whose records name none. */
function identifyLicense(text) {
  const flat = text.replace(/\s+/g, ' ');
  if (/Permission is hereby granted, free of charge, to any person obtaining a copy/.test(flat)) return 'MIT';
  if (/Permission to use, copy, modify, and\/or distribute this software for any purpose with or without fee/.test(flat))
    return /above copyright notice and this permission notice appear/.test(flat) ? 'ISC' : '0BSD';
  if (/SIL Open Font License,? Version 1\.1/i.test(flat)) return 'OFL-1.1';
  return undefined;
}

const licenseFileOf = (dir) =>
  existsSync(dir)
    ? readdirSync(dir)
        .filter((f) => /^(licen[cs]e|copying)([.-].*)?$/i.test(f))
        .sort()
        .map((f) => join(dir, f))[0]
    : undefined;
const noticeFilesOf = (dir) =>
  readdirSync(dir)
    .filter((f) => /^(notice|thirdpartynotices)(\..*)?$/i.test(f))
    .sort()
    .map((f) => join(dir, f));

/** The copyright lines of a licence text, without the word itself. */
function holders(text) {
  const found = [];
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim().replace(/^[#*\s]+/, '');
    if (!/^(copyright\s*(\(c\)|©|\d|by\b)|\(c\)\s*\d|©)/i.test(line)) continue;
    if (/\[yyyy\]|\{yyyy\}|<year>|\[year\]/i.test(line)) continue;
    const holder = line.replace(/^copyright\s*(by\s*)?/i, '').replace(/^(\(c\)|©)\s*/i, '').trim();
    if (holder && !found.includes(holder)) found.push(holder);
  }
  return found;
}

function authorOf(manifest) {
  const author = manifest.author;
  if (typeof author === 'string') return author;
  if (author?.name) return author.name;
  return undefined;
}

// --- What the UI build embeds ---------------------------------------------------------------

/** Lock entries of one package name: those the product needs, or the top-level one. */
function lockEntries(name) {
  const all = Object.entries(lock).filter(([path]) => path === `node_modules/${name}` || path.endsWith(`/node_modules/${name}`));
  const product = all.filter(([, entry]) => !entry.dev);
  const top = all.filter(([path]) => path === `node_modules/${name}`);
  return product.length ? product : top;
}

const packageName = (specifier) => {
  const parts = specifier.split('/');
  return specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
};

function embeddedPackages(uiDir) {
  const names = new Set();
  const bundled = join(uiDir, '3rdpartylicenses.txt');
  if (!existsSync(bundled)) fail(`${bundled} is missing: the UI build lists what its scripts bundle there`);
  for (const match of readFileSync(bundled, 'utf8').matchAll(/^Package: (\S+)$/gm)) names.add(match[1]);
  if (names.size === 0) fail(`${bundled} names no package`);

  // Stylesheets: those the build takes from a package, and what our own ones import.
  const angular = readJson(join(root, 'angular.json'));
  for (const project of Object.values(angular.projects)) {
    const options = project.architect?.build?.options ?? {};
    for (const entry of [...(options.styles ?? []), ...(options.assets ?? [])]) {
      const input = typeof entry === 'string' ? entry : entry.input;
      if (input.startsWith('node_modules/')) names.add(packageName(input.slice('node_modules/'.length)));
      else if (input.endsWith('.css') && existsSync(join(root, input))) {
        const css = readFileSync(join(root, input), 'utf8');
        for (const m of css.matchAll(/@(?:import|plugin)\s+(?:url\()?["']([^"'./][^"']*)["']/g)) names.add(packageName(m[1]));
      }
    }
  }
  return [...names].sort();
}

function npmParagraphs(names) {
  const paragraphs = [];
  for (const name of names) {
    const entries = lockEntries(name);
    if (entries.length === 0) fail(`the UI build embeds ${name}, which package-lock.json does not list`);
    for (const [path, entry] of entries) {
      const dir = join(root, path);
      if (!existsSync(join(dir, 'package.json'))) fail(`${path} is not installed (run scripts/setup)`);
      const manifest = readJson(join(dir, 'package.json'));
      const file = licenseFileOf(dir);
      const text = file ? readFileSync(file, 'utf8') : '';
      const spdx = entry.license ?? (typeof manifest.license === 'string' ? manifest.license : undefined) ?? identifyLicense(text);
      if (!spdx) fail(`${path} names no licence and its licence file is not one this script knows`);
      const license = licenseExpression(spdx);
      let copyright = holders(text);
      if (copyright.length === 0) copyright = [authorOf(manifest) ?? `the authors of ${name}`];
      const notices = noticeFilesOf(dir).map((f) => readFileSync(f, 'utf8'));
      paragraphs.push({
        files: `${path}/*`,
        copyright,
        license,
        comment: [`${name} ${entry.version}`, ...notices],
        texts: { [licenseNames(license)[0]]: text },
      });
    }
  }
  return paragraphs;
}

/** Grammars among the UI's chunks, by scope name, each with the licence of its source. */
async function grammarParagraphs(uiDir) {
  const scopes = new Set();
  for (const file of walk(uiDir).filter((f) => f.endsWith('.js'))) {
    for (const m of readFileSync(file, 'utf8').matchAll(/\\?"scopeName\\?"\s*:\s*\\?"([\w.+-]+)\\?"/g)) scopes.add(m[1]);
  }
  if (scopes.size === 0) return [];
  const catalogue = join(root, 'node_modules', 'tm-grammars');
  if (!existsSync(catalogue)) fail('the UI embeds TextMate grammars but tm-grammars, their licence records, is not installed');
  // The records must be those the grammar package was built from.
  const langs = readJson(join(root, 'node_modules', '@shikijs', 'langs', 'package.json'));
  const wanted = langs.devDependencies?.['tm-grammars'];
  const have = readJson(join(catalogue, 'package.json')).version;
  if (wanted && !caretSatisfies(have, wanted))
    fail(`@shikijs/langs ${langs.version} was built from tm-grammars ${wanted}; ${have} is installed`);
  const { grammars } = await import(pathToFileURL(join(catalogue, 'index.js')).href);
  const notices = noticeSections(readFileSync(join(catalogue, 'NOTICE'), 'utf8'));
  const paragraphs = [];
  for (const scope of [...scopes].sort()) {
    const grammar = grammars.find((g) => g.scopeName === scope);
    if (!grammar) fail(`the UI embeds the grammar ${scope}, which tm-grammars ${have} does not record`);
    if (!grammar.license) fail(`tm-grammars records no licence for the grammar ${grammar.name}`);
    const text = notices.get(`${grammar.name}.json`) ?? '';
    const copyright = holders(text);
    if (copyright.length === 0) fail(`tm-grammars' notices name no copyright holder of the grammar ${grammar.name}`);
    const license = licenseExpression(grammar.license);
    paragraphs.push({
      files: `node_modules/@shikijs/langs/dist/${grammar.name}.mjs`,
      copyright,
      license,
      comment: [`The ${grammar.displayName ?? grammar.name} grammar, from ${grammar.source}`],
      texts: { [licenseNames(license)[0]]: text },
    });
  }
  return paragraphs;
}

function caretSatisfies(version, range) {
  const parse = (v) => v.replace(/^[\^~=v]+/, '').split('.').map(Number);
  const [have, want] = [parse(version), parse(range)];
  if (!range.startsWith('^')) return have.join('.') === want.join('.');
  if (have[0] !== want[0]) return false;
  for (let i = 0; i < 3; i++) if (have[i] !== want[i]) return have[i] > want[i];
  return true;
}

/** tm-grammars' NOTICE: sections of "Files: x.json", a licence address, "SPDX: id", then the text. */
function noticeSections(text) {
  const sections = new Map();
  for (const block of text.split(/^=+\s*$/m)) {
    const files = block.match(/^Files:\s+(.+)$/m);
    if (!files) continue;
    const body = block.split(/^-+\s*$/m).slice(1).join('\n');
    for (const file of files[1].split(/[,\s]+/).filter(Boolean)) sections.set(file, body);
  }
  return sections;
}

/**
 * Fonts among the UI's files and inlined in its stylesheets and scripts (data: addresses), each
 * traced by its bytes to the file of an embedded package it came from. A font whose records grant
 * a licence gets a paragraph of its own; one without records is its package's, under the
 * package's licence.
 */
function fontParagraphs(uiDir, packageDirs) {
  const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
  const shipped = new Map();
  for (const dir of packageDirs)
    for (const file of walk(dir).filter((f) => FONT.test(f))) shipped.set(digest(readFileSync(file)), file);

  const embedded = [];
  for (const file of walk(uiDir)) {
    if (FONT.test(file)) embedded.push({ where: relative(uiDir, file), bytes: readFileSync(file) });
    else if (/\.(css|js)$/.test(file)) {
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(/data:(?:font\/[\w-]+|application\/(?:x-)?font-[\w-]+);base64,([A-Za-z0-9+/=]+)/g))
        embedded.push({ where: `a font inlined in ${relative(uiDir, file)}`, bytes: Buffer.from(m[1], 'base64') });
    }
  }

  const groups = new Map();
  for (const font of embedded) {
    const source = shipped.get(digest(font.bytes));
    if (!source) fail(`the UI embeds ${font.where}, a font no embedded package ships`);
    // The name records are read from the font's uncompressed form, the same file or beside it.
    const sfnt = [source, source.replace(/\.[a-z0-9]+$/i, '.ttf'), source.replace(/\.[a-z0-9]+$/i, '.otf')].find(
      (f) => /\.(ttf|otf)$/i.test(f) && existsSync(f),
    );
    if (!sfnt) fail(`${relative(root, source)} has no TrueType or OpenType form to read its licence from`);
    const records = fontNames(readFileSync(sfnt));
    if (!records.license) continue;
    const license = identifyLicense(records.license);
    if (!license) fail(`${relative(root, sfnt)} grants a licence this script does not know: ${records.license}`);
    const original = basename(source);
    const key = `${relative(root, dirname(source))}|${license}`;
    const group = groups.get(key) ?? { copyright: [], license, names: new Set(), reserved: new Set() };
    for (const holder of holders(records.copyright ?? '')) if (!group.copyright.includes(holder)) group.copyright.push(holder);
    group.names.add(original.replace(/\.[a-z0-9]+$/i, ''));
    // The licence's own condition on renamed copies: the names its holders reserved.
    for (const m of (records.license ?? '').matchAll(/Reserved Font Names? ([^.]+)/gi))
      for (const name of m[1].split(/,\s*|\s+and\s+/)) group.reserved.add(name.trim());
    groups.set(key, group);
  }
  return [...groups].map(([key, group]) => ({
    files: `${key.split('|')[0]}/*`,
    copyright: group.copyright.sort(),
    license: licenseExpression(group.license),
    comment: [
      `Fonts: ${[...group.names].sort().join(', ')}`,
      ...(group.reserved.size ? [`Reserved Font Names: ${[...group.reserved].sort().join(', ')}`] : []),
    ],
    texts: {},
  }));
}

/** The copyright (name 0) and licence (name 13) records of a TrueType or OpenType font. */
function fontNames(buffer) {
  const tables = buffer.readUInt16BE(4);
  for (let i = 0; i < tables; i++) {
    const record = 12 + i * 16;
    if (buffer.toString('latin1', record, record + 4) !== 'name') continue;
    const table = buffer.readUInt32BE(record + 8);
    const count = buffer.readUInt16BE(table + 2);
    const strings = table + buffer.readUInt16BE(table + 4);
    const found = {};
    for (let n = 0; n < count; n++) {
      const at = table + 6 + n * 12;
      const [platform, , language, id, length, offset] = [0, 2, 4, 6, 8, 10].map((o) => buffer.readUInt16BE(at + o));
      const key = id === 0 ? 'copyright' : id === 13 ? 'license' : undefined;
      if (!key || found[key]) continue;
      const bytes = buffer.subarray(strings + offset, strings + offset + length);
      if (platform === 3 && language === 0x409) found[key] = bytes.swap16().toString('utf16le');
      else if (platform === 1 && language === 0) found[key] = bytes.toString('latin1');
    }
    return found;
  }
  return {};
}

const FONT = /\.(ttf|otf|woff2?)$/i;

function walk(dir) {
  const files = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) files.push(...walk(path));
    else if (entry.isFile()) files.push(path);
  }
  return files.sort();
}

// --- The file ----------------------------------------------------------------------------------

// Ruvo's own paragraph: its licence is package.json's, its text and holders the LICENSE file's.
const ownText = readFileSync(join(root, 'LICENSE'), 'utf8');
const ownParagraph = {
  files: '*',
  copyright: holders(ownText),
  license: licenseExpression(own.license),
  comment: [],
  texts: { [licenseExpression(own.license)]: ownText },
};
if (ownParagraph.copyright.length === 0) fail('LICENSE names no copyright holder');

const paragraphs = [ownParagraph];
if (ui) {
  const names = embeddedPackages(ui);
  const npm = npmParagraphs(names);
  paragraphs.push(...npm);
  paragraphs.push(...(await grammarParagraphs(ui)));
  paragraphs.push(...fontParagraphs(ui, npm.map((p) => join(root, p.files.slice(0, -2)))));
}

// One stand-alone licence paragraph per licence: Debian's copy where it has one, otherwise the
// general text below, otherwise the text the first package of that licence ships.
const used = [...new Set(paragraphs.flatMap((p) => licenseNames(p.license)))].sort();
const licenses = used.map((name) => {
  if (COMMON[name]) {
    const text = `On Debian systems the full text of this licence is in\n/usr/share/common-licenses/${COMMON[name]}.`;
    return { name, text: laterVersionGrant(name) + text };
  }
  if (GENERAL_TEXTS[name]) return { name, text: GENERAL_TEXTS[name] };
  const shipped = paragraphs.map((p) => p.texts[name]).find((t) => t && t.trim());
  if (!shipped) fail(`no text of the licence ${name}`);
  return { name, text: shipped.trim() };
});

const field = (name, value) => {
  const lines = value.replace(/\s+$/, '').split(/\r?\n/);
  return [`${name}: ${lines[0]}`, ...lines.slice(1).map((l) => (l.trim() ? ` ${l.replace(/\s+$/, '')}` : ' .'))].join('\n');
};
const header = [
  'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
  'Upstream-Name: Ruvo',
  'Upstream-Contact: The Ruvo developers <packages@ruvo.dev>',
  'Source: https://ruvo.dev/',
  field(
    'Comment',
    ui
      ? 'The executable embeds its user interface. The files below node_modules are those the\ninterface build put into it, as the build itself records them.'
      : 'This build embeds no third-party files.',
  ),
].join('\n');
const body = paragraphs.map((p) =>
  [
    `Files: ${p.files}`,
    field('Copyright', p.copyright.join('\n')),
    `License: ${p.license}`,
    ...(p.comment.length ? [field('Comment', p.comment.map((c) => c.trim()).join('\n\n'))] : []),
  ].join('\n'),
);
const tail = licenses.map((l) => field('License', `${l.name}\n${l.text}`));
writeFileSync(out, [header, ...body, ...tail].join('\n\n') + '\n');
