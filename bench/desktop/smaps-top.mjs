// PSS of a process tree by mapping: which libraries, data files and anonymous regions hold the
// memory of each process (the application, WebKit's web and network processes).
//
//   node bench/desktop/smaps-top.mjs PID [top]
//
// Anonymous mappings are grouped as "[anon]" (malloc arenas, JavaScriptCore's heap, GPU-less
// backing stores); "[anon: private dirty]" is the part no other process shares.
import { readFileSync } from 'node:fs';
import { processTree } from './process-tree.mjs';

const [pidArg, topArg] = process.argv.slice(2);
const top = Number(topArg ?? 12);


function byMapping(pid) {
  const groups = new Map();
  let current = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (header) {
      const path = header[1].trim();
      current = path === '' ? '[anon]' : path.replace(/^.*\//, '');
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss && current) groups.set(current, (groups.get(current) ?? 0) + Number(pss[1]));
  }
  return [...groups].sort((a, b) => b[1] - a[1]);
}

for (const pid of processTree(Number(pidArg))) {
  let name;
  try {
    name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    continue;
  }
  const groups = byMapping(pid);
  const total = groups.reduce((sum, [, kb]) => sum + kb, 0);
  console.log(`${pid} ${name}: ${(total / 1024).toFixed(1)} MB`);
  for (const [mapping, kb] of groups.slice(0, top)) console.log(`  ${(kb / 1024).toFixed(1).padStart(7)} MB  ${mapping}`);
}
