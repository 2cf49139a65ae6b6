import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { flush } from '../../testing/fake-native-bridge';
import { ModalFrameComponent } from './modal-frame.component';

/** A panel with four buttons (one disabled, one the safe choice) and a question that can come above it. */
@Component({
  imports: [ModalFrameComponent],
  template: `
    <button type="button" data-testid="opener">Open</button>
    @if (panel()) {
      <app-modal-frame labelledBy="panel-title" (cancel)="log.push('panel'); panel.set(false)">
        <h2 id="panel-title">Panel</h2>
        <button type="button" data-testid="first">First</button>
        <button type="button" data-testid="off" disabled>Off</button>
        <button type="button" data-testid="safe" data-autofocus>Safe</button>
        <button type="button" data-testid="last">Last</button>
      </app-modal-frame>
    }
    @if (question()) {
      <app-modal-frame labelledBy="question-title" layer="question" (cancel)="log.push('question'); question.set(false)">
        <h2 id="question-title">Question</h2>
        <button type="button" data-testid="no" data-autofocus>No</button>
        <button type="button" data-testid="yes">Yes</button>
      </app-modal-frame>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class Host {
  readonly panel = signal(false);
  readonly question = signal(false);
  readonly log: string[] = [];
}

async function setup() {
  const fixture = TestBed.createComponent(Host);
  const host = fixture.nativeElement as HTMLElement;
  document.body.appendChild(host);
  const render = async () => {
    fixture.detectChanges();
    await fixture.whenStable();
    await flush();
  };
  const q = (id: string) => host.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
  const focused = () => (document.activeElement as HTMLElement | null)?.dataset['testid'] ?? null;
  const press = (key: string, shiftKey = false) => {
    const event = new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event;
  };
  q('opener').focus();
  await render();
  return { fixture, host, render, q, focused, press, component: fixture.componentInstance, done: () => (fixture.destroy(), host.remove()) };
}

describe('ModalFrameComponent', () => {
  it('opens on the safe choice, keeps Tab and Shift+Tab inside going round, and gives the focus back on closing', async () => {
    const s = await setup();
    s.component.panel.set(true);
    await s.render();
    expect(s.focused()).toBe('safe');
    const steps: { from: string; shift: boolean; to: string }[] = [
      { from: 'safe', shift: false, to: 'last' },
      { from: 'last', shift: false, to: 'first' },
      { from: 'first', shift: false, to: 'safe' },
      { from: 'safe', shift: true, to: 'first' },
      { from: 'first', shift: true, to: 'last' },
    ];
    for (const step of steps) {
      s.q(step.from).focus();
      const event = s.press('Tab', step.shift);
      expect([step.from, step.shift, s.focused(), event.defaultPrevented]).toEqual([step.from, step.shift, step.to, true]);
    }
    s.component.panel.set(false);
    await s.render();
    expect(s.focused()).toBe('opener');
    s.done();
  });

  it('brings back the focus that reached the page behind it', async () => {
    const s = await setup();
    s.component.panel.set(true);
    await s.render();
    s.q('opener').focus();
    expect(s.focused()).toBe('safe');
    s.done();
  });

  it('Escape cancels only the topmost dialog, and one the page already handled cancels nothing', async () => {
    const s = await setup();
    s.component.panel.set(true);
    await s.render();
    s.component.question.set(true);
    await s.render();
    expect(s.focused()).toBe('no');

    const handled = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    handled.preventDefault();
    document.dispatchEvent(handled);
    expect(s.component.log).toEqual([]);

    s.press('Escape');
    await s.render();
    expect(s.component.log).toEqual(['question']);
    // The panel under the question has the focus again.
    expect(s.focused()).toBe('safe');
    s.press('Escape');
    await s.render();
    expect(s.component.log).toEqual(['question', 'panel']);
    expect(s.focused()).toBe('opener');
    s.done();
  });
});
