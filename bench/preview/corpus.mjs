// A large Markdown document for the preview benchmark: prose, lists, tables
// and exactly `blocks` fenced code blocks in assorted languages; no two
// paragraphs are the same.
const LANGS = ['ts', 'js', 'py', 'rust', 'sh', 'json', 'css', 'html', 'md', 'text'];

const CODE = {
  ts: 'export function add(a: number, b: number): number {\n  return a + b; // sum\n}\n',
  js: 'const items = [1, 2, 3].map((x) => x * 2);\nconsole.log(`items: ${items}`);\n',
  py: 'def fib(n: int) -> int:\n    """Fibonacci."""\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\n',
  rust: 'fn main() {\n    let v: Vec<u32> = (0..10).collect();\n    println!("{:?}", v);\n}\n',
  sh: 'for f in *.md; do\n  echo "$f" | tr a-z A-Z\ndone\n',
  json: '{\n  "name": "ruvo",\n  "list": [1, 2, 3],\n  "nested": { "ok": true }\n}\n',
  css: '.ruvo-preview h1 {\n  font-size: 1.75em;\n  color: var(--ruvo-text);\n}\n',
  html: '<section class="card">\n  <h2>Title</h2>\n  <p>Body &amp; more</p>\n</section>\n',
  md: '# Heading\n\n- item *one*\n- item **two**\n',
  text: 'plain text block\nwith two lines\n',
};

const PROSE =
  'Ruvo keeps the **source** and the *preview* side by side, with `inline code`, ' +
  '[links](https://example.com/page) and ~~old text~~ in every paragraph. ';

export function makeDocument(targetBytes = 2 * 1024 * 1024, blocks = 200) {
  const parts = [];
  let size = 0;
  const sectionBudget = targetBytes / blocks;
  for (let i = 0; i < blocks; i++) {
    const lang = LANGS[i % LANGS.length];
    const code = CODE[lang].repeat(3);
    let section = `## Section ${i + 1}\n\n`;
    section += '```' + lang + '\n' + code + '```\n\n';
    section += `- [x] task ${i}\n- [ ] open task\n- plain item\n\n| col a | col b |\n|---|---|\n| ${i} | value |\n\n`;
    // Every paragraph differs, as in a real document: none can reuse another's rendering.
    for (let k = 0; section.length < sectionBudget; k++) section += `Paragraph ${i + 1}.${k + 1}: ` + PROSE.repeat(6) + '\n\n';
    parts.push(section);
    size += section.length;
  }
  let text = parts.join('');
  for (let k = 0; text.length < targetBytes; k++) text += `Closing ${k + 1}: ` + PROSE + '\n\n';
  return text;
}
