import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { ResizeHandleComponent } from './resize-handle.component';

@Component({
  imports: [ResizeHandleComponent],
  template: `<app-resize-handle
    label="Resize"
    [value]="width()"
    (resized)="events.push('resized ' + $event)"
    (resizeEnded)="events.push('ended')"
    (resetRequested)="events.push('reset')"
    (draggingChange)="events.push('dragging ' + $event)"
  />`,
})
class HostComponent {
  readonly width = signal(240);
  readonly events: string[] = [];
}

function setup(width = 240) {
  const fixture = TestBed.createComponent(HostComponent);
  fixture.componentInstance.width.set(width);
  fixture.detectChanges();
  const handle = fixture.nativeElement.querySelector('app-resize-handle') as HTMLElement;
  return { fixture, handle, events: fixture.componentInstance.events };
}

const key = (handle: HTMLElement, name: string) => {
  const event = new KeyboardEvent('keydown', { key: name, cancelable: true, bubbles: true });
  handle.dispatchEvent(event);
  return event;
};

const pointer = (handle: HTMLElement, type: string, clientX: number, button = 0) =>
  handle.dispatchEvent(new PointerEvent(type, { clientX, button, pointerId: 1, bubbles: true, cancelable: true }));

describe('ResizeHandleComponent', () => {
  it('announces itself as a vertical separator with its range', () => {
    const { handle } = setup();
    expect(handle.getAttribute('role')).toBe('separator');
    expect(handle.getAttribute('aria-label')).toBe('Resize');
    expect([handle.getAttribute('aria-valuenow'), handle.getAttribute('aria-valuemin'), handle.getAttribute('aria-valuemax')]).toEqual(['240', '180', '480']);
    expect(handle.tabIndex).toBe(0);
  });

  it('steps by 16 on arrow keys, persisting each step, and clamps at the ends', () => {
    const { handle, events } = setup(460);
    expect(key(handle, 'ArrowRight').defaultPrevented).toBe(true);
    expect(key(handle, 'ArrowUp').defaultPrevented).toBe(false);
    expect(events).toEqual(['resized 476', 'ended']);
    events.length = 0;
    // Key repeat faster than change detection still advances from the last step.
    key(handle, 'ArrowRight');
    key(handle, 'ArrowRight');
    expect(events).toEqual(['resized 480', 'ended', 'resized 480', 'ended']);
    events.length = 0;
    for (let i = 0; i < 30; i++) key(handle, 'ArrowLeft');
    expect(events.at(-2)).toBe('resized 180');
  });

  it('drags from where the pointer went down, rounding and clamping, and persists at the end', () => {
    const { handle, events } = setup(240);
    pointer(handle, 'pointerdown', 100, 2);
    pointer(handle, 'pointermove', 300);
    expect(events).toEqual([]);
    pointer(handle, 'pointerdown', 100);
    pointer(handle, 'pointermove', 130.6);
    pointer(handle, 'pointermove', -500);
    pointer(handle, 'pointermove', 900);
    pointer(handle, 'pointerup', 900);
    pointer(handle, 'pointermove', 120);
    expect(events).toEqual(['dragging true', 'resized 271', 'resized 180', 'resized 480', 'dragging false', 'ended']);
  });

  it('asks for the default width on double click', () => {
    const { handle, events } = setup();
    handle.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(events).toEqual(['reset']);
  });
});
