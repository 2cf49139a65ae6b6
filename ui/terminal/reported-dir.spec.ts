import { reportedDir } from './reported-dir';

describe('reportedDir', () => {
  it.each([
    { reported: '/home/me/docs', shown: '/home/me/docs' },
    { reported: '/home/me/my%20notes', shown: '/home/me/my notes' },
    { reported: '/home/me/notes%20%C3%A9%E6%97%A5', shown: '/home/me/notes é日' },
    { reported: '/home/me/100%25', shown: '/home/me/100%' },
    // Not a URL's path: kept as the shell wrote it.
    { reported: '/home/me/50%off', shown: '/home/me/50%off' },
    { reported: '/home/me/%E9', shown: '/home/me/%E9' },
  ])('$reported', ({ reported, shown }) => expect(reportedDir(reported)).toBe(shown));
});
