import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, Moon, RefreshCw, Settings, Sun, X } from 'lucide-angular';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { LANGUAGES } from '../settings/languages';
import { SettingsStore } from '../settings/settings-store';
import { ModalFrameComponent } from './modal-frame.component';

export type SettingsCategory = 'general' | 'updates';

/** Preferences in two sections; Escape, the close button and the backdrop close it. */
@Component({
  selector: 'app-settings-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  templateUrl: './settings-dialog.component.html',
  host: { '(document:keydown.escape)': 'onEscape()' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SettingsDialogComponent {
  protected readonly settings = inject(SettingsStore);
  protected readonly desktop = inject(NativeBridge).isDesktop;
  private readonly coordinator = inject(WorkspaceCoordinator);

  protected readonly icons = { Moon, RefreshCw, Settings, Sun, X };
  protected readonly languages = LANGUAGES;
  /** Survives closing, so the dialog reopens on the section last chosen. */
  protected readonly category = signal<SettingsCategory>('general');

  protected onEscape(): void {
    if (this.settings.dialogOpen()) this.settings.closeDialog();
  }

  protected chooseLanguage(value: string): void {
    void this.coordinator.changeLanguage(value as never);
  }

  protected flipTheme(): void {
    this.settings.setTheme(this.settings.theme() === 'light' ? 'dark' : 'light');
  }

  protected setAutostart(enabled: boolean): void {
    void this.settings.setAutostart(enabled);
  }
}
