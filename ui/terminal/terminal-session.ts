import { signal } from '@angular/core';
import type { IDecoration, IDisposable, IMarker, ITheme, Terminal } from '@xterm/xterm';
import type { FitAddon } from '@xterm/addon-fit';
import type { SearchAddon } from '@xterm/addon-search';
import { PtyMessage, TerminalCommands } from '../bridge/terminal-commands';
import { OutputBatcher } from './output-batcher';
import { PromptMark, PromptMarks, formatDuration, parseCommandEnd } from './prompt-marks';
import { reportedDir } from './reported-dir';

/** What a session needs from the page around it. */
export interface SessionHost {
  readonly commands: TerminalCommands;
  /** Texts of the panel, looked up in the active language. */
  text(key: string, params?: Record<string, unknown>): string;
  copy(text: string): void;
  /** The keys the terminal gives back to the window (F6 and the like are not the shell's). */
  onFocusChange(focused: boolean): void;
}

export interface SessionLook {
  readonly theme: ITheme;
  readonly fontSize: number;
  readonly fontFamily: string;
}

type XtermModule = typeof import('@xterm/xterm');

let nextSessionKey = 1;

/**
 * One tab of the terminal panel: an xterm screen in a container of its own (moved between panel
 * instances, so hiding the panel keeps it) on one shell session of the native core, restarted on
 * Enter after the shell has exited.
 */
export class TerminalSession {
  readonly key = nextSessionKey++;
  readonly element = document.createElement('div');
  /** The shell's folder as it last reported it (OSC 7), else the folder it started in. */
  readonly cwd = signal<string | null>(null);
  readonly busy = signal(false);
  /** The exit code once the shell has ended (null when it could not be told); undefined while it runs. */
  readonly exited = signal<number | null | undefined>(undefined);
  readonly marks = new PromptMarks();

  private term!: Terminal;
  private fit!: FitAddon;
  private search!: SearchAddon;
  private ptyId: number | null = null;
  private batcher: OutputBatcher | null = null;
  private readonly decorations = new Map<number, IDecoration>();
  private readonly disposables: IDisposable[] = [];
  private commandLine: IMarker | null = null;
  private commandColumn = 0;
  private disposed = false;

  constructor(
    private readonly host: SessionHost,
    private readonly startDir: string | null,
    private readonly integration: boolean,
  ) {
    this.element.className = 'ruvo-terminal-screen';
    // For the end-to-end tests and the benches, as the code editor's host carries its editor.
    (this.element as HTMLElement & { ruvoTerminal?: TerminalSession }).ruvoTerminal = this;
    this.cwd.set(startDir);
  }

  async open(modules: { xterm: XtermModule; fit: typeof import('@xterm/addon-fit'); search: typeof import('@xterm/addon-search'); links: typeof import('@xterm/addon-web-links') }, look: SessionLook, openLink: (uri: string) => void): Promise<void> {
    this.term = new modules.xterm.Terminal({
      allowProposedApi: true,
      scrollback: 10000,
      fontFamily: look.fontFamily,
      fontSize: look.fontSize,
      theme: look.theme,
      cursorBlink: true,
    });
    this.fit = new modules.fit.FitAddon();
    this.search = new modules.search.SearchAddon();
    this.term.loadAddon(this.fit);
    this.term.loadAddon(this.search);
    this.term.loadAddon(new modules.links.WebLinksAddon((_event, uri) => openLink(uri)));
    this.term.open(this.element);
    this.term.attachCustomKeyEventHandler((event) => this.onKey(event));
    this.disposables.push(
      this.term.onData((data) => this.input(data)),
      this.term.onResize(({ cols, rows }) => {
        if (this.ptyId !== null) void this.host.commands.resize(this.ptyId, cols, rows).catch(() => undefined);
      }),
      // Marks are placed where the sequence stands in the stream, by xterm's own parser.
      this.term.parser.registerOscHandler(133, (data) => this.onPromptMark(data)),
    );
    const textarea = this.term.textarea;
    if (textarea) {
      textarea.addEventListener('focus', () => this.host.onFocusChange(true));
      textarea.addEventListener('blur', () => this.host.onFocusChange(false));
      textarea.setAttribute('aria-label', this.host.text('terminal.inputLabel'));
    }
    await this.start();
  }

  /** Fits the screen to its container; called when the panel's size changes or it is shown. */
  layout(): void {
    if (this.term && this.element.isConnected && this.element.clientWidth > 0) this.fit.fit();
  }

  focus(): void {
    this.term?.focus();
  }

  setLook(look: SessionLook): void {
    if (!this.term) return;
    this.term.options.theme = look.theme;
    this.term.options.fontSize = look.fontSize;
    this.term.options.fontFamily = look.fontFamily;
    this.layout();
  }

  /** Jumps the view to the previous (-1) or next (+1) prompt. */
  jumpToPrompt(direction: -1 | 1): void {
    const buffer = this.term.buffer.active;
    const from = buffer.viewportY;
    const mark = this.marks.neighbour(from, direction, (anchor) => (anchor as IMarker).line);
    if (mark) this.term.scrollToLine((mark.anchor as IMarker).line);
  }

  findNext(text: string): boolean {
    return this.search.findNext(text);
  }

  selection(): string {
    return this.term.getSelection();
  }

  /** Selects the buffer line holding `text` (the last such line), for copying. */
  selectLineWith(text: string): boolean {
    const buffer = this.term.buffer.active;
    for (let line = buffer.length - 1; line >= 0; line--) {
      const content = buffer.getLine(line)?.translateToString(true) ?? '';
      const at = content.indexOf(text);
      if (at >= 0) {
        this.term.select(at, line, text.length);
        return true;
      }
    }
    return false;
  }

  /** Where the view stands: the buffer line at its top, and the line of each mark. */
  viewport(): { top: number; marks: number[] } {
    return { top: this.term.buffer.active.viewportY, marks: this.marks.marks.map((m) => (m.anchor as IMarker).line) };
  }

  /** The screen's text, for tests and the accessibility tree's readers. */
  text(): string {
    const buffer = this.term.buffer.active;
    const lines: string[] = [];
    for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i)?.translateToString(true) ?? '');
    return lines.join('\n').replace(/\n+$/, '');
  }

  async close(): Promise<void> {
    this.disposed = true;
    this.batcher?.dispose();
    if (this.ptyId !== null) {
      const id = this.ptyId;
      this.ptyId = null;
      await this.host.commands.kill(id).catch(() => undefined);
    }
    this.disposables.forEach((d) => d.dispose());
    this.term?.dispose();
    this.element.remove();
  }

  private async start(): Promise<void> {
    this.exited.set(undefined);
    this.busy.set(false);
    const batcher = new OutputBatcher({
      write: (data, parsed) => this.term.write(data, parsed),
      acknowledge: (count) => {
        if (this.ptyId !== null) void this.host.commands.acknowledge(this.ptyId, count).catch(() => undefined);
      },
    });
    this.batcher = batcher;
    const onMessage = (message: PtyMessage) => {
      if (this.batcher !== batcher) return;  // a session this tab has left
      switch (message.type) {
        case 'data':
          batcher.push(message.data);
          break;
        case 'shell':
          // Ahead of the drawing: the tab's state is current even while the screen catches up.
          if (message.event.kind === 'currentDir') this.cwd.set(reportedDir(message.event.path));
          else if (message.event.kind === 'commandStart') this.busy.set(true);
          else if (message.event.kind === 'commandEnd' || message.event.kind === 'promptStart') this.busy.set(false);
          break;
        case 'exit':
          this.ptyId = null;
          this.busy.set(false);
          // After the last output has been drawn.
          batcher.finish(() => this.showExit(message.code));
          break;
      }
    };
    try {
      this.ptyId = await this.host.commands.create(
        { cols: this.term.cols, rows: this.term.rows, cwd: this.startDir, integration: this.integration },
        onMessage,
      );
      if (this.disposed) await this.close();
    } catch (error) {
      this.term.write(`\r\n${this.host.text('terminal.startFailed', { error: String(error) })}\r\n`);
      this.exited.set(null);
    }
  }

  private showExit(code: number | null): void {
    if (this.disposed) return;
    const status = code === null ? '' : this.host.text('terminal.exitCode', { code });
    this.term.write(`\r\n\x1b[2m${this.host.text('terminal.exited', { status })}\x1b[0m\r\n`);
    this.exited.set(code);
  }

  private input(data: string): void {
    if (this.exited() !== undefined) {
      if (data === '\r') void this.start();
      return;
    }
    if (this.ptyId !== null) void this.host.commands.write(this.ptyId, data).catch(() => undefined);
  }

  private onKey(event: KeyboardEvent): boolean {
    if (event.type !== 'keydown') return true;
    const ctrl = event.ctrlKey && !event.altKey && !event.metaKey;
    if (ctrl && !event.shiftKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      this.jumpToPrompt(event.key === 'ArrowUp' ? -1 : 1);
      event.preventDefault();
      return false;
    }
    if (ctrl && event.shiftKey && (event.key === 'C' || event.key === 'c')) {
      const selected = this.term.getSelection();
      if (selected) this.host.copy(selected);
      event.preventDefault();
      return false;
    }
    if (ctrl && event.shiftKey && (event.key === 'V' || event.key === 'v')) {
      // The window's paste into xterm's input field: xterm wraps it in bracketed paste when the
      // program asked for that.
      void this.host.commands.pasteIntoPage().catch(() => undefined);
      event.preventDefault();
      return false;
    }
    // F6 and Ctrl+Tab leave the terminal for the window's regions.
    if (event.key === 'F6' || (event.ctrlKey && event.key === 'Tab')) return false;
    return true;
  }

  private onPromptMark(data: string): boolean {
    const kind = data[0];
    const now = performance.now();
    const buffer = this.term.buffer.active;
    if (kind === 'A') {
      const marker = this.term.registerMarker(0);
      if (marker) {
        const mark = this.marks.apply({ kind: 'promptStart', anchor: marker }, now);
        if (mark) this.decorate(mark);
        marker.onDispose(() => {
          this.decorations.delete(mark?.id ?? -1);
          // Scrolled out of the buffer; at the end of the session every marker goes at once.
          if (mark && !this.disposed) this.marks.forget(mark);
        });
      }
    } else if (kind === 'B') {
      this.commandLine = this.term.registerMarker(0) ?? null;
      this.commandColumn = buffer.cursorX;
      this.marks.apply({ kind: 'commandLineStart' }, now);
    } else if (kind === 'C') {
      const mark = this.marks.apply({ kind: 'commandStart', command: this.readCommandLine() }, now);
      if (mark) this.decorate(mark);
    } else if (kind === 'D') {
      const mark = this.marks.apply({ kind: 'commandEnd', exitCode: parseCommandEnd(data) }, now);
      if (mark) this.decorate(mark);
    }
    // Other handlers (none) may see it too; xterm draws nothing for it either way.
    return false;
  }

  /** The command line as the screen shows it, from the end of the prompt to the cursor. */
  private readCommandLine(): string {
    const buffer = this.term.buffer.active;
    if (!this.commandLine || this.commandLine.line < 0) return '';
    const last = buffer.baseY + buffer.cursorY;
    let text = '';
    for (let line = this.commandLine.line; line <= last; line++) {
      const content = buffer.getLine(line)?.translateToString(true) ?? '';
      text += line === this.commandLine.line ? content.slice(this.commandColumn) : content;
    }
    this.commandLine.dispose();
    this.commandLine = null;
    return text;
  }

  private decorate(mark: PromptMark): void {
    const marker = mark.anchor as IMarker;
    let decoration = this.decorations.get(mark.id);
    if (!decoration) {
      decoration = this.term.registerDecoration({ marker, width: 1, layer: 'top' });
      if (!decoration) return;
      this.decorations.set(mark.id, decoration);
      decoration.onRender((element) => this.paintMark(element, mark));
    }
    if (decoration.element) this.paintMark(decoration.element, mark);
  }

  private paintMark(element: HTMLElement, mark: PromptMark): void {
    element.classList.add('ruvo-prompt-mark');
    element.dataset['state'] = mark.state;
    element.dataset['exitCode'] = mark.state === 'done' ? String(mark.exitCode ?? '') : '';
    const failed = mark.state === 'done' && mark.exitCode !== 0;
    element.classList.toggle('ruvo-prompt-mark-ok', mark.state === 'done' && !failed);
    element.classList.toggle('ruvo-prompt-mark-failed', failed);
    element.title =
      mark.state === 'done'
        ? this.host.text(failed ? 'terminal.markFailed' : 'terminal.markOk', {
            command: mark.command,
            code: mark.exitCode ?? '?',
            duration: formatDuration(mark.endedAt - mark.startedAt),
          })
        : mark.state === 'running'
          ? this.host.text('terminal.markRunning', { command: mark.command })
          : '';
  }
}
