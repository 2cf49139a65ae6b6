import { isWebLink } from './web-links';

describe('web links', () => {
  it('opens only web pages with a host and mail', () => {
    const cases: [string, boolean][] = [
      ['https://example.org', true],
      ['HTTP://example.org/a', true],
      ['mailto:me@example.org', true],
      ['http:///etc/passwd', false],
      ['file:///etc/passwd', false],
      ['javascript:alert(1)', false],
      ['ftp://example.org', false],
      ['https://exa mple.org', false],
      ['mailto:', false],
    ];
    for (const [href, opened] of cases) expect(isWebLink(href), href).toBe(opened);
  });
});
