/** The parts of a key press the guard reads. */
export interface KeyPress {
  readonly key: string;
  readonly isComposing: boolean;
  readonly keyCode: number;
}

/**
 * Keeps input-method text entry (Japanese, Chinese, Korean) from firing shortcuts. Besides the
 * presses during composition, the one press right after a composition that ended without Enter is
 * swallowed too: some engines deliver the committing key after compositionend.
 */
export class CompositionGuard {
  private composing = false;
  private enterBlocked = false;
  private pendingGuard = false;

  compositionStart(): void {
    this.composing = true;
    this.enterBlocked = false;
    this.pendingGuard = false;
  }

  compositionEnd(): void {
    this.composing = false;
    this.pendingGuard = !this.enterBlocked;
    this.enterBlocked = false;
  }

  /** True when the key press may reach the shortcuts. */
  admit(event: KeyPress): boolean {
    if (this.composing || event.isComposing || event.keyCode === 229) {
      if (event.key === 'Enter') {
        this.enterBlocked = true;
      }
      return false;
    }
    if (this.pendingGuard) {
      this.pendingGuard = false;
      return false;
    }
    return true;
  }
}
