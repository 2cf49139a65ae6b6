// Helpers for commands that stream on a channel (terminal sessions, folder watches): channel
// references, the messages a channel received, and waiting for a condition without fixed sleeps.
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

let nextChannel = 1000;

// A fresh channel number and the reference string the host decodes.
export function newChannel() {
  const n = nextChannel++;
  return { n, ref: `__RUVO_CHANNEL__:${n}` };
}

// The messages the host wrote on channel `n`, in order.
export function messages(host, n) {
  return host.lines.filter((l) => l.channel === n).map((l) => l.message);
}

// Resolves with fn()'s first truthy value; rejects after `timeout` ms with `what` in the message.
export async function waitFor(fn, what, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (true) {
    const value = fn();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

// Concatenated text of a session's data messages.
export function output(host, n) {
  return messages(host, n)
    .filter((m) => m.type === 'data')
    .map((m) => m.data)
    .join('');
}

export function exitMessage(host, n) {
  return messages(host, n).find((m) => m.type === 'exit');
}

// The open descriptors of a process, as "fd -> target" strings.
export function openFds(pid) {
  return readdirSync(`/proc/${pid}/fd`).map((fd) => {
    try {
      return `${fd} -> ${readlinkSync(`/proc/${pid}/fd/${fd}`)}`;
    } catch {
      return `${fd} -> (closed meanwhile)`;
    }
  });
}

// Processes whose parent is `pid`, with their state letter (Z for a zombie).
export function children(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // ended while we looked
    }
    // The command name is in parentheses and may hold spaces; the fields after it are fixed.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[1]) === pid) found.push({ pid: Number(entry), state: fields[0] });
  }
  return found;
}
