import { htmlToMarkdown } from './rich-paste';

describe('htmlToMarkdown', () => {
  it.each([
    ['a heading and emphasis', '<h2>Plan</h2><p>Some <strong>bold</strong> and <em>soft</em> words.</p>', '## Plan\n\nSome **bold** and *soft* words.'],
    ['a link', '<p><a href="https://x.org/a">a link</a></p>', '[a link](https://x.org/a)'],
    ['lists as writers type them', '<ul><li>one</li><li>two<ul><li>deep</li></ul></li></ul><ol start="3"><li>three</li><li>four</li></ol>', '- one\n- two\n  - deep\n\n3. three\n4. four'],
    ['a table', '<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table>', '| A | B |\n| --- | --- |\n| 1 | 2 |'],
    ['fenced code with its language', '<pre><code class="language-js">let x = 1;</code></pre>', '```js\nlet x = 1;\n```'],
    ['no script, style or handler', '<style>p{}</style><p onclick="steal()">text</p><script>alert(1)</script>', 'text'],
  ])('%s', async (_, html, markdown) => {
    expect(await htmlToMarkdown(html)).toBe(markdown);
  });
});
