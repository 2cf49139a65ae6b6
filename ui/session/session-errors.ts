import { Injectable, inject } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { describeError } from './describe-error';
import { WorkspaceStore } from './workspace-store';

/** Turns failures of the session's operations into the one error line the page shows. */
@Injectable({ providedIn: 'root' })
export class SessionErrors {
  private readonly workspace = inject(WorkspaceStore);
  private readonly translate = inject(TranslateService);

  describe(rejection: unknown): string {
    return describeError(rejection, (key, params) => {
      const text: unknown = this.translate.instant(key, params);
      return typeof text === 'string' ? text : key;
    });
  }

  report(rejection: unknown): void {
    this.workspace.setError(this.describe(rejection));
  }

  /** Reports a refusal the session decided itself, named by its text key. */
  reportKey(key: string, params?: Record<string, unknown>): void {
    this.workspace.setError(this.translate.instant(key, params) as string);
  }

  dismiss(): void {
    this.workspace.setError(null);
  }
}
