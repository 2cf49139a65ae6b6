import { middleEdit } from './middle-edit';

describe('the edit a reload makes', () => {
  it.each([
    ['abc', 'abc', { start: 3, end: 3, text: '' }],
    ['line 1\nline 2\n', 'line 0\nline 1\nline 2\n', { start: 5, end: 5, text: '0\nline ' }],
    ['keep middle keep', 'keep MIDDLE keep', { start: 5, end: 11, text: 'MIDDLE' }],
    ['aaaa', 'aa', { start: 2, end: 4, text: '' }],
    ['', 'new', { start: 0, end: 0, text: 'new' }],
    ['old', '', { start: 0, end: 3, text: '' }],
  ])('%j to %j replaces only the middle', (before, after, edit) => {
    const got = middleEdit(before, after);
    expect(got).toEqual(edit);
    expect(before.slice(0, got.start) + got.text + before.slice(got.end)).toBe(after);
  });
});
