import { CodeEditorLoader } from './code-editor-loader';
import { EDITOR_THEMES } from './editor-themes';
import { deferred } from '../../testing/fake-native-bridge';

/** The loader with its three downloads replaced by what each test hands it. */
class TestLoader extends CodeEditorLoader {
  readonly order: string[] = [];
  editor: () => Promise<unknown> = async () => fakeMonaco();
  messages: (locale: string) => Promise<unknown> = async () => undefined;

  protected override importEditor(): Promise<unknown> {
    this.order.push('editor');
    return this.editor();
  }
  protected override importMessages(locale: string): Promise<unknown> {
    this.order.push(`messages:${locale}`);
    return this.messages(locale);
  }
  protected override loadStylesheet(): Promise<void> {
    return Promise.resolve();
  }
}

function fakeMonaco() {
  return { editor: { defineTheme: vi.fn() } };
}

describe('CodeEditorLoader', () => {
  afterEach(() => vi.restoreAllMocks());

  it('shares one attempt between callers and defines both themes once', async () => {
    const loader = new TestLoader();
    const gate = deferred<unknown>();
    const monaco = fakeMonaco();
    loader.editor = () => gate.promise;
    const first = loader.load();
    const second = loader.load();
    gate.resolve(monaco);

    expect(await first).toBe(monaco);
    expect(await second).toBe(monaco);
    expect(await loader.load()).toBe(monaco);
    expect(loader.instance).toBe(monaco);
    expect(loader.order).toEqual(['editor']);
    expect(monaco.editor.defineTheme.mock.calls).toEqual([
      ['ruvo-light', EDITOR_THEMES['ruvo-light']],
      ['ruvo-dark', EDITOR_THEMES['ruvo-dark']],
    ]);
  });

  it('loads the message bundle of the interface language before the editor', async () => {
    const loader = new TestLoader();
    loader.setUiLocale('zh-cn');
    await loader.load();
    expect(loader.order).toEqual(['messages:zh-cn', 'editor']);
  });

  it('a missing message bundle warns and leaves the editor in English', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const loader = new TestLoader();
    loader.setUiLocale('ko');
    loader.messages = () => Promise.reject(new Error('404'));
    await expect(loader.load()).resolves.toBeDefined();
    expect(warn).toHaveBeenCalledWith('ruvo: failed to load Monaco NLS messages for "ko"');
  });

  it('a failed attempt is forgotten, so the next call tries again', async () => {
    const loader = new TestLoader();
    loader.editor = () => Promise.reject(new Error('chunk failed'));
    await expect(loader.load()).rejects.toThrow('Monaco loader script failed to load');
    expect(loader.instance).toBeNull();

    loader.editor = async () => fakeMonaco();
    await expect(loader.load()).resolves.toBeDefined();
    expect(loader.order).toEqual(['editor', 'editor']);
  });

  it('the editor themes carry the palette: light on vs, dark on vs-dark, italic comments', () => {
    const light = EDITOR_THEMES['ruvo-light'];
    const dark = EDITOR_THEMES['ruvo-dark'];
    expect([light.base, dark.base, light.inherit, dark.inherit]).toEqual(['vs', 'vs-dark', true, true]);
    expect(light.rules.find((r) => r.token === 'comment')).toEqual({ token: 'comment', foreground: '6E7781', fontStyle: 'italic' });
    expect(dark.rules.find((r) => r.token === 'keyword')).toEqual({ token: 'keyword', foreground: '9DC4EA' });
    expect(light.colors['editor.findMatchBackground']).toBe('#E2B06F99');
    expect(dark.colors['editor.background']).toBe('#0B1422');
    expect(Object.keys(light.colors)).toEqual(Object.keys(dark.colors));
  });
});
