import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterRenderEffect,
  computed,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { TranslatePipe, TranslateService } from '@ngx-translate/core';
import { LucideAngularModule, Plus, X } from 'lucide-angular';
import type { ITheme } from '@xterm/xterm';
import { ModalFrameComponent } from '../services/dialogs/modal-frame.component';
import { SettingsStore } from '../services/settings/settings-store';
import { ThemeService } from '../services/theme.service';
import { ZoomService } from '../services/zoom.service';
import { DEFAULT_TERMINAL_HEIGHT, MAX_TERMINAL_HEIGHT, MIN_TERMINAL_HEIGHT } from '../services/settings/settings-record';
import { baseName } from '../session/names';
import { TerminalStore } from './terminal-store';
import { SessionLook, TerminalSession } from './terminal-session';

const FONT_FAMILY = "'DejaVu Sans Mono', 'Liberation Mono', monospace";

// xterm and its add-ons load with the panel, the first time it opens: nothing of them at start.
const modules = () =>
  Promise.all([import('@xterm/xterm'), import('@xterm/addon-fit'), import('@xterm/addon-search'), import('@xterm/addon-web-links')]).then(
    ([xterm, fit, search, links]) => ({ xterm, fit, search, links }),
  );

/** The terminal panel below the editor: tabs of shell sessions, resizable from its top edge. */
@Component({
  selector: 'app-terminal-panel',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  templateUrl: './terminal-panel.component.html',
  styleUrl: './terminal-panel.component.css',
  host: {
    class: 'ruvo-terminal-panel flex shrink-0 flex-col border-t border-[var(--ruvo-border)] bg-[var(--ruvo-surface)]',
    role: 'region',
    '[attr.aria-label]': 'regionLabel',
    '[style.height.px]': 'settings.terminalHeight()',
    '[hidden]': '!store.visible()',
    'data-testid': 'terminal-panel',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TerminalPanelComponent {
  protected readonly store = inject(TerminalStore);
  protected readonly settings = inject(SettingsStore);
  private readonly theme = inject(ThemeService);
  private readonly zoom = inject(ZoomService);
  private readonly screen = viewChild.required<ElementRef<HTMLElement>>('screen');
  protected readonly icons = { Plus, X };
  protected readonly limits = { min: MIN_TERMINAL_HEIGHT, max: MAX_TERMINAL_HEIGHT };
  protected readonly dragging = signal(false);
  // A change of language reloads the page, so the label is read once.
  protected readonly regionLabel = String(inject(TranslateService).instant('terminal.region'));
  private readonly shellLabel = String(inject(TranslateService).instant('terminal.shellTab'));
  private readonly loaded = modules();
  private readonly opened = new WeakSet<TerminalSession>();
  private dragStart = { y: 0, height: 0 };

  private readonly look = computed<SessionLook>(() => {
    this.theme.resolvedTheme();
    return { theme: this.readTheme(), fontSize: this.zoom.editorFontSize(), fontFamily: FONT_FAMILY };
  });

  protected readonly tabLabel = (session: TerminalSession) => {
    const cwd = session.cwd();
    return cwd ? baseName(cwd) || '/' : this.settings.terminalIntegration() ? '…' : this.shellLabel;
  };

  constructor() {
    const observer = new ResizeObserver(() => this.store.active()?.layout());
    // Each session's screen is put in place once the panel shows it, started on first show.
    afterRenderEffect(() => {
      const active = this.store.active();
      const visible = this.store.visible();
      this.store.focusRequest();
      untracked(() => void this.show(active, visible));
    });
    effect(() => {
      const look = this.look();
      untracked(() => this.store.sessions().forEach((session) => session.setLook(look)));
    });
    afterRenderEffect(() => observer.observe(this.screen().nativeElement));
    inject(DestroyRef).onDestroy(() => observer.disconnect());
  }

  protected onEdgeDown(event: PointerEvent): void {
    if (event.button !== 0) return;
    (event.target as HTMLElement).setPointerCapture(event.pointerId);
    this.dragStart = { y: event.clientY, height: this.settings.terminalHeight() };
    this.dragging.set(true);
    event.preventDefault();
  }

  protected onEdgeMove(event: PointerEvent): void {
    if (!this.dragging()) return;
    this.settings.setTerminalHeight(this.dragStart.height + (this.dragStart.y - event.clientY));
  }

  protected onEdgeUp(): void {
    if (!this.dragging()) return;
    this.dragging.set(false);
    this.settings.persistTerminalHeight();
    this.store.active()?.layout();
  }

  protected onEdgeKey(event: KeyboardEvent): void {
    const step = event.key === 'ArrowUp' ? 16 : event.key === 'ArrowDown' ? -16 : 0;
    if (step === 0) return;
    event.preventDefault();
    this.settings.setTerminalHeight(this.settings.terminalHeight() + step);
    this.settings.persistTerminalHeight();
  }

  protected resetHeight(): void {
    this.settings.setTerminalHeight(DEFAULT_TERMINAL_HEIGHT);
    this.settings.persistTerminalHeight();
  }

  private async show(active: TerminalSession | null, visible: boolean): Promise<void> {
    const screen = this.screen().nativeElement;
    for (const child of Array.from(screen.children)) if (child !== active?.element) child.remove();
    if (!active || !visible) return;
    if (active.element.parentElement !== screen) screen.append(active.element);
    if (!this.opened.has(active)) {
      this.opened.add(active);
      await active.open(await this.loaded, this.look(), (uri) => window.open(uri, '_blank', 'noopener'));
    }
    active.layout();
    active.focus();
  }

  /** The terminal's colours: the page's surface and text of the theme in force. */
  private readTheme(): ITheme {
    return this.theme.resolvedTheme() === 'dark'
      ? { background: '#0f1e32', foreground: '#faf4ec', cursor: '#faf4ec', selectionBackground: '#2d4a6e' }
      : { background: '#fffcf7', foreground: '#0f1e32', cursor: '#0f1e32', selectionBackground: '#c9ddf2' };
  }
}
