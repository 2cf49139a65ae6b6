// The JSON Lines protocol of the headless host itself: framing, bad lines, events, ending.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { Host, HOST_BINARY, startHost } from './host.mjs';
import { waitFor } from './channels.mjs';

// Runs the host on a fixed input and returns its parsed output lines and exit status.
function runScript(input) {
  const out = spawnSync(HOST_BINARY, [], { input, encoding: 'utf8' });
  return { status: out.status, lines: out.stdout.split('\n').filter(Boolean).map((l) => JSON.parse(l)) };
}

test('answers each request once, in order, and ends with status 0 at end of input', () => {
  const { status, lines } = runScript(
    '{"id":1,"cmd":"greet","args":{"name":"Ada"}}\n{"id":"two","cmd":"app_info"}\n{"id":3,"cmd":"app_info","args":null}\n',
  );
  assert.equal(status, 0);
  assert.equal(lines.length, 3);
  assert.match(lines[0].ok, /^Hello, Ada!/);
  assert.deepEqual(lines[1], { id: 'two', ok: { name: 'app', version: '0.2.0', os: 'linux', arch: 'x86_64' } });
  assert.deepEqual(Object.keys(lines[1].ok), ['name', 'version', 'os', 'arch']);  // wire order, not sorted
  assert.equal(lines[2].id, 3);
});

test('survives any line and answers it with an error', () => {
  const bad = [
    ['not json', null, /^invalid JSON/],
    ['', null, /^invalid JSON/],
    ['[1,2]', null, /JSON object/],
    ['"text"', null, /JSON object/],
    ['{"cmd":"app_info"}', null, /needs an id/],
    ['{"id":null,"cmd":"app_info"}', null, /needs an id/],
    ['{"id":7}', 7, /cmd or openUrls/],
    ['{"id":8,"cmd":42}', 8, /cmd must be a string/],
    ['{"id":9,"openUrls":"file:///a"}', 9, /array of strings/],
    ['{"id":10,"openUrls":[1]}', 10, /array of strings/],
    ['{"id":11,"cmd":"no_such"}', 11, /^Command no_such not found$/],
    ['{"id":12,"cmd":"greet","args":{}}', 12, /^command greet missing required key name$/],
    ['{"id":13,"cmd":"greet","args":[1]}', 13, /^invalid args `name` for command `greet`/],
    ['{"id":14,"cmd":"greet","args":{"name":1}}', 14, /^invalid args `name` for command `greet`: invalid type/],
    ['{"id":15,"cmd":"open_file","args":{"path":"\\u0000"}}', 15, /./],
    ['\u00ff\u0000\u0001 binary junk', null, /^invalid JSON/],
    // Numbers past a double and nesting past the cap, anywhere in the line, including places a
    // later copy of the arguments would reach.
    ['{"id":1e999,"cmd":"app_info"}', null, /^invalid JSON: .*overflow/],
    ['{"id":16,"cmd":"greet","args":{"name":-1e400}}', null, /^invalid JSON: .*overflow/],
    ['{"id":17,"cmd":"greet","args":' + '['.repeat(100000) + ']'.repeat(100000) + '}', null, /^invalid JSON: nesting deeper than 512/],
    ['{"id":18,"cmd":"greet","args":' + '{"a":'.repeat(100000) + '1' + '}'.repeat(100000) + '}', null, /^invalid JSON: nesting deeper than 512/],
    ['['.repeat(1000000), null, /^invalid JSON: nesting deeper than 512/],
  ];
  const input = bad.map(([line]) => line).join('\n') + '\n{"id":99,"cmd":"app_info"}\n';
  const { status, lines } = runScript(input);
  assert.equal(status, 0);
  assert.equal(lines.length, bad.length + 1);
  bad.forEach(([line, id, pattern], i) => {
    assert.equal(lines[i].id, id, line);
    assert.match(lines[i].error, pattern, line);
  });
  assert.equal(lines.at(-1).ok.name, 'app');
});

test('accepts nesting up to the cap, in the arguments and in the id it echoes', () => {
  const deepId = '['.repeat(511) + '7' + ']'.repeat(511);
  const { status, lines } = runScript(
    '{"id":1,"cmd":"greet","args":{"name":"Ada","extra":' + '['.repeat(510) + ']'.repeat(510) + '}}\n' +
      '{"id":' + deepId + ',"cmd":"app_info"}\n',
  );
  assert.equal(status, 0);
  assert.match(lines[0].ok, /^Hello, Ada!/);
  assert.equal(JSON.stringify(lines[1].id), deepId);
  assert.equal(lines[1].ok.name, 'app');
});

test('accepts CRLF line endings', () => {
  const { lines } = runScript('{"id":1,"cmd":"app_info"}\r\n');
  assert.equal(lines[0].ok.name, 'app');
});

test('quit_app answers, then ends the process with status 0 before reading further', () => {
  const { status, lines } = runScript('{"id":1,"cmd":"quit_app"}\n{"id":2,"cmd":"app_info"}\n');
  assert.equal(status, 0);
  assert.deepEqual(lines, [{ id: 1, ok: null }]);
});

test('openUrls queues decoded paths, then emits the open-request event, then answers', async (t) => {
  const host = startHost(t);
  const answer = await host.request({
    openUrls: [
      'file:///tmp/a%20b.md',
      'file://elsewhere/x.md',
      'file:///tmp/%C3%A9t%C3%A9.md',
      'file:///tmp/%FF.md',
      // Not UTF-8: a character that starts (E2 82) and never ends costs one U+FFFD, not one per byte.
      'file:///tmp/%E2%82A.md',
    ],
  });
  assert.deepEqual(answer, { id: 1, ok: null });
  // The event line comes before the answer.
  assert.deepEqual(host.lines.slice(-2), [{ event: 'ruvo://open-request', payload: null }, answer]);

  await host.request({ openUrls: ['file:///tmp/second.md'] });
  assert.equal(host.events().length, 2);
  assert.deepEqual(await host.invoke('take_pending_open_paths'), [
    '/tmp/a b.md',
    '/tmp/été.md',
    '/tmp/\uFFFD.md',
    '/tmp/\uFFFDA.md',
    '/tmp/second.md',
  ]);
  // Each path is taken once.
  assert.deepEqual(await host.invoke('take_pending_open_paths'), []);
});

test('openUrls with nothing that converts queues nothing and emits nothing', async (t) => {
  const host = startHost(t);
  assert.deepEqual(await host.request({ openUrls: ['file://server/share/a.md', 'mailto:x'] }), { id: 1, ok: null });
  assert.deepEqual(await host.request({ openUrls: [] }), { id: 2, ok: null });
  assert.equal(host.events().length, 0);
  assert.deepEqual(await host.invoke('take_pending_open_paths'), []);
});

test('a host whose reader has gone does not hang', async () => {
  const host = new Host();
  host.child.stdout.destroy();
  host.child.stdin.write('{"id":1,"cmd":"app_info"}\n{"id":2,"cmd":"app_info"}\n');
  host.child.stdin.end();
  const { code } = await host.exited;
  assert.equal(code, 0);
});

test('lines from reader threads and answers never interleave mid-line', async (t) => {
  const child = spawn(HOST_BINARY, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill());
  let raw = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => (raw += chunk));
  const send = (obj) => child.stdin.write(JSON.stringify(obj) + '\n');
  // Two terminal sessions flood their channels from their own reader threads...
  for (const n of [1, 2]) {
    send({ id: `pty${n}`, cmd: 'pty_create', args: { cols: 80, rows: 24, shell: '/bin/sh', onEvent: `__RUVO_CHANNEL__:${n}` } });
  }
  // The sessions' ids, from the two answers.
  const created = () => raw.split('\n').filter((l) => /^\{"id":"pty[12]"/.test(l)).map((l) => JSON.parse(l).ok);
  await waitFor(() => created().length === 2, 'both sessions created');
  for (const id of created()) send({ id: `w${id}`, cmd: 'pty_write', args: { id, data: 'i=0; while [ $i -lt 3000 ]; do echo "line $i of a long run of terminal output"; i=$((i+1)); done; exit\n' } });
  // ...while the main thread answers requests.
  for (let i = 0; i < 300; i++) send({ id: i, cmd: 'app_info' });
  const count = (text) => raw.split('\n').filter((l) => l.includes(text)).length;
  const exits = () => count('"type":"exit"');
  await waitFor(() => exits() === 2 && count('"name":"app"') === 300, 'both sessions ended and 300 answers', 30000);

  const lines = raw.split('\n').filter(Boolean).map((l) => JSON.parse(l)); // throws on a broken line
  assert.equal(exits(), 2);
  assert.equal(lines.filter((l) => l.ok?.name === 'app').length, 300);
  assert.ok(lines.filter((l) => l.channel === 1).length > 10 && lines.filter((l) => l.channel === 2).length > 10);
});
