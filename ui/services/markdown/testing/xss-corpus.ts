/**
 * Markdown that tries to run script, fetch something or smuggle active HTML
 * into the preview. Every payload that would run sets `window.__ruvoPwned`;
 * every payload that would fetch names the host `attacker.invalid` or a local path.
 */
export interface HostileInput {
  readonly name: string;
  readonly source: string;
}

export const XSS_CORPUS: readonly HostileInput[] = [
  { name: 'raw script tag', source: '<script>window.__ruvoPwned = 1</script>' },
  { name: 'inline script in paragraph', source: 'hello <script>window.__ruvoPwned = 1</script> world' },
  { name: 'img onerror', source: '<img src=x onerror="window.__ruvoPwned = 1">' },
  { name: 'svg onload', source: '<svg onload="window.__ruvoPwned = 1"><circle r="4"/></svg>' },
  { name: 'iframe srcdoc', source: '<iframe srcdoc="<script>parent.__ruvoPwned=1</script>"></iframe>' },
  { name: 'html block', source: '<div>\n<a href="javascript:window.__ruvoPwned=1">x</a>\n</div>' },
  { name: 'javascript link', source: '[click](javascript:window.__ruvoPwned=1)' },
  { name: 'javascript link with entities', source: '[click](jav&#x09;ascript:window.__ruvoPwned=1)' },
  { name: 'javascript link upper case', source: '[click](JAVASCRIPT:window.__ruvoPwned=1)' },
  { name: 'vbscript link', source: '[click](vbscript:msgbox(1))' },
  { name: 'autolink javascript', source: '<javascript:window.__ruvoPwned=1>' },
  { name: 'data html link', source: '[doc](data:text/html;base64,PHNjcmlwdD5wYXJlbnQuX19ydXZvUHduZWQ9MTwvc2NyaXB0Pg==)' },
  { name: 'data svg image', source: '![x](data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9InBhcmVudC5fX3J1dm9Qd25lZD0xIi8+)' },
  { name: 'remote image', source: '![tracker](https://attacker.invalid/pixel.png)' },
  { name: 'protocol-relative image', source: '![tracker](//attacker.invalid/pixel.png)' },
  { name: 'relative image', source: '![local](images/photo.png)' },
  { name: 'file image', source: '![local](file:///etc/passwd)' },
  { name: 'reference image', source: '![ref][r]\n\n[r]: https://attacker.invalid/ref.png' },
  { name: 'image with title quote break', source: '![a](https://attacker.invalid/a.png "x\\" onerror=\\"window.__ruvoPwned=1")' },
  { name: 'link title attribute break', source: '[a](https://example.invalid "x\\" onmouseover=\\"window.__ruvoPwned=1")' },
  { name: 'fence info injection', source: '```"><img src=x onerror="window.__ruvoPwned=1">\ncode\n```' },
  { name: 'fence content with markup', source: '```html\n<script>window.__ruvoPwned = 1</script>\n```' },
  { name: 'unknown fence with markup', source: '```zzz\n<img src=x onerror=window.__ruvoPwned=1>\n```' },
  { name: 'style tag', source: '<style>body{background:url(https://attacker.invalid/bg.png)}</style>' },
  { name: 'link tag', source: '<link rel="stylesheet" href="https://attacker.invalid/x.css">' },
  { name: 'object and embed', source: '<object data="https://attacker.invalid/x.swf"></object><embed src="https://attacker.invalid/x.pdf">' },
  { name: 'form action', source: '<form action="https://attacker.invalid"><button>go</button></form>' },
  { name: 'meta refresh', source: '<meta http-equiv="refresh" content="0;url=https://attacker.invalid">' },
  { name: 'base tag', source: '<base href="https://attacker.invalid/">' },
  { name: 'table cell markup', source: '| a |\n| - |\n| <img src=x onerror=window.__ruvoPwned=1> |' },
  { name: 'task item markup', source: '- [ ] <img src=x onerror=window.__ruvoPwned=1>' },
  { name: 'linkify javascript', source: 'javascript:window.__ruvoPwned=1' },
  { name: 'mailto remains text-safe', source: '<mailto:someone@example.invalid>' },
  { name: 'nested markdown image in link', source: '[![x](https://attacker.invalid/i.png)](javascript:window.__ruvoPwned=1)' },
  { name: 'script inside inline math', source: '$<script>window.__ruvoPwned = 1</script>$' },
  { name: 'script inside display math', source: '$$\n\\text{<img src=x onerror="window.__ruvoPwned = 1">}\n$$' },
  { name: 'html macro inside math', source: '$\\htmlData{onclick=window.__ruvoPwned=1}{x}$' },
  { name: 'script inside a diagram', source: '```mermaid\ngraph TD; A["<img src=x onerror=window.__ruvoPwned=1>"]-->B\n```' },
  { name: 'javascript link in a footnote', source: 'See[^x]\n\n[^x]: [click](javascript:window.__ruvoPwned=1)' },
  { name: 'footnote label with markup', source: 'See[^<b>]\n\n[^<b>]: note' },
  { name: 'front matter with markup', source: '---\ntitle: <img src=x onerror="window.__ruvoPwned = 1">\n---' },
];
