import { describe, expect, it } from 'vitest';
import { nextRegion, presentRegions, Region, regionStep } from './regions';

describe('regions', () => {
  const all: Region[] = ['sidebar', 'editor', 'preview', 'terminal', 'footer'];
  it.each([
    { present: all, current: null, step: 1, expected: 'sidebar' },
    { present: all, current: null, step: -1, expected: 'footer' },
    { present: all, current: 'sidebar', step: 1, expected: 'editor' },
    { present: all, current: 'footer', step: 1, expected: 'sidebar' },
    { present: all, current: 'sidebar', step: -1, expected: 'footer' },
    { present: all, current: 'preview', step: -1, expected: 'editor' },
    { present: all, current: 'preview', step: 1, expected: 'terminal' },
    // Editor view, no folder: only the editor and the footer are there.
    { present: ['editor', 'footer'], current: 'editor', step: 1, expected: 'footer' },
    { present: ['editor', 'footer'], current: 'preview', step: 1, expected: 'editor' },
    { present: [], current: null, step: 1, expected: null },
  ] as { present: Region[]; current: Region | null; step: 1 | -1; expected: Region | null }[])(
    'from $current by $step among $present',
    ({ present, current, step, expected }) => {
      expect(nextRegion(present, current, step)).toBe(expected);
    },
  );

  it.each([
    { key: 'F6', ctrl: false, shift: false, alt: false, expected: 1 },
    { key: 'F6', ctrl: false, shift: true, alt: false, expected: -1 },
    { key: 'Tab', ctrl: true, shift: false, alt: false, expected: 1 },
    { key: 'Tab', ctrl: true, shift: true, alt: false, expected: -1 },
    { key: 'Tab', ctrl: false, shift: false, alt: false, expected: null },
    { key: 'F6', ctrl: false, shift: false, alt: true, expected: null },
    { key: 'F6', ctrl: true, shift: false, alt: false, expected: null },
  ])('$key ctrl=$ctrl shift=$shift alt=$alt steps $expected', ({ key, ctrl, shift, alt, expected }) => {
    expect(regionStep({ key, ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: false })).toBe(expected);
  });

  it('leaves out a region that is hidden, as a closed terminal panel is', () => {
    const root = document.createElement('div');
    root.innerHTML = `<div data-region="footer"></div><section hidden><div data-region="terminal"></div></section><div data-region="editor"></div>`;
    expect(presentRegions(root).map(({ region }) => region)).toEqual(['editor', 'footer']);
  });
});
