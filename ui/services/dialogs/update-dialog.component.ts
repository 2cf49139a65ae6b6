import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, RefreshCw } from 'lucide-angular';
import { SettingsStore } from '../settings/settings-store';
import { UpdateStore } from '../update/update-store';
import { ModalFrameComponent } from './modal-frame.component';

/**
 * The update flow's dialog. The phase's buttons lead out of it, and Escape as Later or Close does;
 * a backdrop click does not, and nothing at all while a download runs.
 */
@Component({
  selector: 'app-update-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  templateUrl: './update-dialog.component.html',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UpdateDialogComponent {
  protected readonly update = inject(UpdateStore);
  protected readonly settings = inject(SettingsStore);
  protected readonly icons = { RefreshCw };
  /** The bar's value when it can show one; otherwise the bar is indeterminate. */
  protected readonly determinate = computed(() => {
    const percent = this.update.progressPercent();
    return percent !== null && percent > 0 ? percent : null;
  });

  protected escape(): void {
    if (this.update.phase() !== 'downloading') this.update.dismiss();
  }
}
