import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, X } from 'lucide-angular';
import { acceleratorLabel } from '../menu/menu-model';
import { ShortcutsPanel } from '../menu/shortcuts-panel';
import { ModalFrameComponent } from './modal-frame.component';

/** Help's list of keyboard shortcuts, keys and action in two aligned columns; Escape closes it. */
@Component({
  selector: 'app-shortcuts-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  template: `
    @if (panel.rows(); as rows) {
      <app-modal-frame
        labelledBy="shortcuts-title"
        maxWidth="30rem"
        [padded]="false"
        [backdropLabel]="'shortcuts.close' | translate"
        (backdropClick)="panel.close()"
        (cancel)="panel.close()"
      >
        <div class="flex items-center justify-between border-b border-[var(--ruvo-border)] px-4 py-2">
          <h2 id="shortcuts-title" class="text-base font-bold">{{ 'menu.help.shortcuts' | translate }}</h2>
          <button
            type="button"
            class="btn btn-ghost btn-sm btn-circle"
            [attr.aria-label]="'shortcuts.close' | translate"
            data-testid="shortcuts-close"
            data-autofocus
            (click)="panel.close()"
          >
            <lucide-icon [img]="icons.X" [size]="16" />
          </button>
        </div>
        <div class="max-h-[70vh] overflow-y-auto px-4 py-2">
          <table class="w-full text-sm" data-testid="shortcuts-table">
            <thead class="sr-only">
              <tr>
                <th scope="col">{{ 'shortcuts.keys' | translate }}</th>
                <th scope="col">{{ 'shortcuts.action' | translate }}</th>
              </tr>
            </thead>
            <tbody>
              @for (row of rows; track $index) {
                <tr class="border-b border-[var(--ruvo-border)] last:border-0">
                  <td class="whitespace-nowrap py-1 pr-6 align-top"><kbd class="font-mono text-xs">{{ label(row.accelerator) }}</kbd></td>
                  <td class="w-full py-1">{{ row.text }}</td>
                </tr>
              }
            </tbody>
          </table>
        </div>
      </app-modal-frame>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ShortcutsDialogComponent {
  protected readonly panel = inject(ShortcutsPanel);
  protected readonly icons = { X };
  protected readonly label = acceleratorLabel;
}
