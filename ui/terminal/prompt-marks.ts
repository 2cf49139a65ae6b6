/**
 * The prompts of one terminal, from the shell's integration marks (OSC 133) in stream order: each
 * prompt becomes a mark, its command's start and end (with the exit code) complete it. A prompt
 * drawn while a command runs belongs to a shell started by that command (a nested shell); when
 * that inner shell ends, the next end of command belongs to the outer one again.
 */
export type MarkState = 'prompt' | 'running' | 'done' | 'abandoned';

export interface PromptMark {
  readonly id: number;
  /** The terminal's handle on the prompt's line, as the caller gave it. */
  readonly anchor: unknown;
  readonly depth: number;
  state: MarkState;
  command: string;
  exitCode: number | null;
  startedAt: number;
  endedAt: number;
}

export type PromptEvent =
  | { readonly kind: 'promptStart'; readonly anchor: unknown }
  | { readonly kind: 'commandLineStart' }
  | { readonly kind: 'commandStart'; readonly command?: string }
  | { readonly kind: 'commandEnd'; readonly exitCode: number | null };

export class PromptMarks {
  private readonly list: PromptMark[] = [];
  /** The current mark of each shell level, outermost first. */
  private readonly levels: PromptMark[] = [];
  private nextId = 1;

  get marks(): readonly PromptMark[] {
    return this.list;
  }

  /** A command runs in some shell level. */
  get busy(): boolean {
    return this.levels.some((mark) => mark.state === 'running');
  }

  /** Applies one event at time `now` (ms); answers the mark it changed, if any. */
  apply(event: PromptEvent, now: number): PromptMark | null {
    const top = this.levels.at(-1);
    switch (event.kind) {
      case 'promptStart': {
        const nested = top?.state === 'running';
        if (top && !nested && top.state === 'prompt') {
          // A prompt redrawn without a command (Ctrl+C at the prompt, an empty line).
          top.state = 'abandoned';
        }
        const mark: PromptMark = {
          id: this.nextId++,
          anchor: event.anchor,
          depth: nested ? this.levels.length : Math.max(0, this.levels.length - 1),
          state: 'prompt',
          command: '',
          exitCode: null,
          startedAt: 0,
          endedAt: 0,
        };
        if (nested || !top) this.levels.push(mark);
        else this.levels[this.levels.length - 1] = mark;
        this.list.push(mark);
        return mark;
      }
      case 'commandLineStart':
        return null;
      case 'commandStart': {
        if (!top || top.state !== 'prompt') return null;
        top.state = 'running';
        top.command = event.command?.trim() ?? '';
        top.startedAt = now;
        return top;
      }
      case 'commandEnd': {
        // The innermost running command; levels above it were shells that have ended.
        let at = this.levels.length - 1;
        while (at >= 0 && this.levels[at].state !== 'running') at--;
        if (at < 0) return null;
        if (at < this.levels.length - 1) {
          for (const inner of this.levels.splice(at + 1)) if (inner.state === 'prompt') inner.state = 'abandoned';
        }
        const mark = this.levels[at];
        mark.state = 'done';
        mark.exitCode = event.exitCode;
        mark.endedAt = now;
        return mark;
      }
    }
  }

  /**
   * Drops a mark whose line has left the terminal's buffer, so a long session does not keep every
   * prompt it ever showed. A command still running there ends as it would have.
   */
  forget(mark: PromptMark): void {
    const at = this.list.indexOf(mark);
    if (at >= 0) this.list.splice(at, 1);
  }

  /** The nearest mark before (-1) or after (+1) `line`, by the line `lineOf` reads from its anchor. */
  neighbour(line: number, direction: -1 | 1, lineOf: (anchor: unknown) => number): PromptMark | null {
    let best: PromptMark | null = null;
    let bestLine = direction < 0 ? -Infinity : Infinity;
    for (const mark of this.list) {
      const at = lineOf(mark.anchor);
      if (at < 0) continue;  // scrolled out of the buffer
      if (direction < 0 ? at < line && at > bestLine : at > line && at < bestLine) {
        best = mark;
        bestLine = at;
      }
    }
    return best;
  }
}

/** The exit code of "D;<code>" (the text after 133;), or null when there is none that reads as one. */
export function parseCommandEnd(rest: string): number | null {
  const field = rest.split(';')[1];
  if (field === undefined || !/^[+-]?\d+$/.test(field)) return null;
  const code = Number(field);
  return Number.isSafeInteger(code) && code >= -2147483648 && code <= 2147483647 ? code : null;
}

/** A duration for a mark's tooltip: "0.4 s", "12 s", "3 min 5 s". */
export function formatDuration(ms: number): string {
  if (ms < 10000) return `${(Math.max(0, ms) / 1000).toFixed(1)} s`;
  const seconds = Math.round(ms / 1000);
  return seconds < 60 ? `${seconds} s` : `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
}
