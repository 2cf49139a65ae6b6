/** A session over a fake native side, driven through the coordinator the way the pages drive it. */
import { TestBed } from '@angular/core/testing';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { SettingsPersistence } from '../../services/settings/settings-persistence';
import { DEFAULT_SETTINGS, SettingsRecord } from '../../services/settings/settings-record';
import { SettingsStore } from '../../services/settings/settings-store';
import { FakeNativeBridge, flush } from '../../testing/fake-native-bridge';
import { provideEnglishTexts, useEnglish } from '../../testing/i18n-testing';
import { EditorStore } from '../editor-store';
import { FileNode } from '../../bridge/wire-records';
import { ViewerStore } from '../viewer-store';
import { WorkspaceCoordinator } from '../workspace-coordinator';
import { WorkspaceStore } from '../workspace-store';

export const file = (path: string): FileNode => ({ name: path.split('/').pop()!, path, isDir: false, children: [] });
export const dir = (path: string, children: FileNode[] = []): FileNode => ({
  name: path.split('/').pop()!,
  path,
  isDir: true,
  children,
});

/** /w with docs/ (holding a.md) and a.md, notes.final at the top. */
export const TREE: FileNode[] = [dir('/w/docs', [file('/w/docs/a.md')]), file('/w/a.md'), file('/w/notes.final')];

export async function setup(options: { desktop?: boolean; settings?: Partial<SettingsRecord> } = {}) {
  const fake = new FakeNativeBridge();
  fake.isDesktop = options.desktop ?? true;
  const persisted: SettingsRecord[] = [];
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: fake },
      {
        provide: SettingsPersistence,
        useValue: {
          load: async () => ({ ...DEFAULT_SETTINGS, ...options.settings }),
          persist: async (r: SettingsRecord) => void persisted.push(r),
        },
      },
      provideEnglishTexts(),
    ],
  });
  await useEnglish(TestBed.inject(TranslateService));
  const settings = TestBed.inject(SettingsStore);
  await settings.initialize();
  fake
    .on('close_file', () => null)
    .on('clear_workspace', () => null)
    .on('list_tree', () => TREE)
    .on('set_root_dir', (a) => ({ root: a['path'], tree: TREE }))
    .on('open_file', (a) => ({ path: a['path'], content: `text of ${a['path']}` }))
    .on('read_file', (a) => `text of ${a['path']}`)
    .on('write_file', () => null)
    .on('save_file_as', (a) => a['path'])
    .on('dialog:open', () => null)
    .on('dialog:save', () => null)
    .on('watch_start', () => 1)
    .on('watch_stop', () => null)
    .on('stat_file', (a) => ({ mtimeMs: 1, size: 0, hash: `h(${a['path']})` }))
    .on('list_folder', () => [])
    .on('drafts:list', () => ({ drafts: [], corrupt: [] }))
    .on('history:keep', () => null)
    .on('history:configure', (a) => a);
  return {
    fake,
    settings,
    persisted,
    coordinator: TestBed.inject(WorkspaceCoordinator),
    workspace: TestBed.inject(WorkspaceStore),
    editor: TestBed.inject(EditorStore),
    viewer: TestBed.inject(ViewerStore),
  };
}

export type Setup = Awaited<ReturnType<typeof setup>>;

/** A folder session at /w with /w/a.md open and edited. */
export async function dirtyFolderSession(s: Setup, activePath = '/w/a.md'): Promise<void> {
  s.fake.on('dialog:open', () => '/w');
  await s.coordinator.openFolder();
  await s.coordinator.selectTreeFile(activePath);
  s.editor.setContent('edited');
  // The watch and the other effects of the session settle before the test looks at the calls.
  TestBed.tick();
  await flush();
}
