import { Injectable, inject, signal } from '@angular/core';
import { DocumentOperations } from './document-operations';
import { EditorStore } from './editor-store';
import { UNTITLED_NAME, WorkspaceStore } from './workspace-store';

export type UnsavedAnswer = 'cancel' | 'discard' | 'save';

export interface UnsavedPrompt {
  readonly fileName: string;
}

/**
 * The two rules every session change goes through: exclusive operations run one at a time (a
 * second is dropped, not queued), and a dirty document is left only after the user answered the
 * unsaved-changes prompt.
 */
@Injectable({ providedIn: 'root' })
export class SessionGate {
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly documents = inject(DocumentOperations);

  private readonly _unsavedPrompt = signal<UnsavedPrompt | null>(null);
  private readonly _transitioning = signal(false);
  private promptResolver: ((answer: UnsavedAnswer) => void) | null = null;

  readonly unsavedPrompt = this._unsavedPrompt.asReadonly();
  readonly transitioning = this._transitioning.asReadonly();

  async runExclusive<T>(action: () => Promise<T>, fallback: T): Promise<T> {
    if (this._transitioning()) {
      return fallback;
    }
    this._transitioning.set(true);
    try {
      return await action();
    } finally {
      this._transitioning.set(false);
    }
  }

  /** Runs a session action exclusively, once the active document may be left. */
  runAfterLeaving(action: () => Promise<void>): Promise<void> {
    return this.runExclusive(async () => {
      if (await this.canLeaveActiveDocument()) {
        await action();
      }
    }, undefined);
  }

  /** Yields true when the active document may be replaced or dropped. */
  async canLeaveActiveDocument(): Promise<boolean> {
    this.editor.sync();
    if (!this.workspace.hasDocument() || !this.editor.isDirty()) {
      return true;
    }
    const answer = await new Promise<UnsavedAnswer>((resolve) => {
      this.promptResolver = resolve;
      this._unsavedPrompt.set({ fileName: this.workspace.activeFileName() ?? UNTITLED_NAME });
    });
    switch (answer) {
      case 'cancel':
        return false;
      case 'discard':
        return true;
      case 'save':
        return this.documents.save();
    }
  }

  resolveUnsavedPrompt(answer: UnsavedAnswer): void {
    const resolve = this.promptResolver;
    this.promptResolver = null;
    this._unsavedPrompt.set(null);
    resolve?.(answer);
  }
}
