// Spell checking through ruvo-headless, with the personal word list in a temporary folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, tempDir } from './host.mjs';

function spellHost(t) {
  return startHost(t, { env: { ENCHANT_CONFIG_DIR: tempDir(t, 'ruvo-enchant-') } });
}

test('a misspelled word answers its UTF-16 range and suggestions; correct text answers none', async (t) => {
  const host = spellHost(t);
  // The page indexes in UTF-16: "日本語" is 3 units and "🙂" 2, so the word starts at 3 + 1 + 2 + 1.
  const [found, ...more] = await host.invoke('spell_check', { text: '日本語 🙂 recieve', language: 'en' });
  assert.deepEqual(more, []);
  assert.deepEqual([found.start, found.end], [7, 14]);
  assert.equal('日本語 🙂 recieve'.slice(found.start, found.end), 'recieve');
  assert.ok(found.suggestions.includes('receive'), JSON.stringify(found.suggestions));
  assert.ok(found.suggestions.length <= 5);
  assert.deepEqual(await host.invoke('spell_check', { text: 'Plain correct words.', language: 'en' }), []);
});

test('suggest: false answers the ranges only', async (t) => {
  const host = spellHost(t);
  assert.deepEqual(await host.invoke('spell_check', { text: 'a wrod', language: 'en_US', suggest: false }), [
    { start: 2, end: 6, word: 'wrod', suggestions: [] },
  ]);
});

test('the installed dictionaries are listed, and an unknown language is an error', async (t) => {
  const host = spellHost(t);
  const languages = await host.invoke('spell_languages');
  for (const tag of ['en_US', 'es_ES']) assert.ok(languages.includes(tag), tag);
  assert.equal(await host.error('spell_check', { text: 'x', language: 'tlh' }), 'no dictionary for language "tlh"');
  assert.equal(await host.error('spell_add_word', { word: 'x', language: 'tlh' }), 'no dictionary for language "tlh"');
  assert.match(await host.error('spell_check', { text: 'x' }), /language/);
});

test('a word added to the dictionary is no longer misspelled, in that language only', async (t) => {
  const host = spellHost(t);
  assert.equal((await host.invoke('spell_check', { text: 'Ruvo', language: 'en' })).length, 1);
  assert.equal(await host.invoke('spell_add_word', { word: 'Ruvo', language: 'en' }), null);
  assert.deepEqual(await host.invoke('spell_check', { text: 'Ruvo', language: 'en' }), []);
  assert.equal((await host.invoke('spell_check', { text: 'Ruvo', language: 'es', suggest: false })).length, 1);
});
