import { findTextRanges, htmlMayHold } from './text-find';

function root(html: string): HTMLElement {
  const element = document.createElement('div');
  element.innerHTML = html;
  return element;
}

describe('findTextRanges', () => {
  it.each([
    { html: '<p>Needle and needle</p>', query: 'needle', found: ['Needle', 'needle'] },
    { html: '<p>a <strong>bo</strong>ld move, bold</p>', query: 'bold', found: ['bold', 'bold'] },
    { html: '<p>aaa</p>', query: 'aa', found: ['aa'] },
    { html: '<p>nothing here</p>', query: 'needle', found: [] },
    { html: '<p>text</p>', query: '', found: [] },
    { html: '<h1>日本語の文</h1><p>文字</p>', query: '文', found: ['文', '文'] },
  ])('finds "$query" in $html', ({ html, query, found }) => {
    expect(findTextRanges(root(html), query).map((range) => range.toString())).toEqual(found);
  });
});

describe('findTextRanges with a class to skip', () => {
  it('leaves out the text inside elements of that class, however deep', () => {
    const html = '<p>a needle</p><div class="x"><p>needle <b>needle</b></p></div><div><span class="x">needle</span></div>';
    expect(findTextRanges(root(html), 'needle', 'x').map((range) => [range.toString(), range.startContainer.textContent])).toEqual([
      ['needle', 'a needle'],
    ]);
  });
});

describe('htmlMayHold', () => {
  it.each([
    { html: '<p>Needle here</p>', needle: 'needle', holds: true },
    { html: '<p>nothing</p>', needle: 'needle', holds: false },
    // The text's own markup characters are written as references.
    { html: '<p>if a &lt; b &amp;&amp; c</p>', needle: 'a < b && c', holds: true },
    { html: '<p>say &quot;hi&quot; &#x27;there&#39;</p>', needle: '"hi" \'there\'', holds: true },
    { html: '<p>a &lt; c</p>', needle: 'a < b', holds: false },
    // A needle without them is looked for as it is: a reference's name is not text.
    { html: '<p>&amp;</p>', needle: 'amp', holds: true },
  ])('$needle in $html: $holds', ({ html, needle, holds }) => {
    expect(htmlMayHold(html, needle)).toBe(holds);
  });
});
