// A stand-in for the desktop window shell, installed into a Chromium page
// before the UI starts. It keeps an in-memory folder so the sidebar and the
// desktop-only flows can be exercised (and timed) without the native core.
// The real shell is exercised by the desktop tests.

/** Runs in the page. `files` maps absolute paths to text; folders are implied by paths (or end in "/"). */
export function installFakeShell({ files = {}, dialogAnswers = [], settings = null }) {
  const fs = new Map(Object.entries(files));
  const answers = [...dialogAnswers];
  const store = new Map(settings ? [['ruvo-settings', settings]] : []);
  const listeners = new Map();
  const calls = [];
  let root = null;

  // Folders are the parents of every stored path, plus paths stored with a trailing "/".
  const folderIndex = () => {
    const children = new Map();
    for (const stored of fs.keys()) {
      const path = stored.endsWith('/') ? stored.slice(0, -1) : stored;
      let child = path;
      for (let slash = path.lastIndexOf('/'); slash > 0; slash = child.lastIndexOf('/')) {
        const parent = child.slice(0, slash);
        if (!children.has(parent)) children.set(parent, new Set());
        children.get(parent).add(child.slice(slash + 1));
        child = parent;
      }
      if (stored.endsWith('/') && !children.has(path)) children.set(path, new Set());
    }
    return children;
  };
  const isDir = (path) => folderIndex().has(path);
  const exists = (path) => fs.has(path) || isDir(path);
  const ext = (name) => (name.lastIndexOf('.') > 0 ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '');
  const LISTED = ['md', 'markdown', 'txt', 'json', 'toml', 'yaml', 'yml', 'png', 'jpg', 'jpeg', 'svg', 'gif', 'webp', 'pdf'];
  const compare = (a, b) => a.name.toLowerCase().localeCompare(b.name.toLowerCase()) || (a.name < b.name ? -1 : 1);

  function buildTree(dir, index = folderIndex()) {
    const dirs = [];
    const plain = [];
    for (const name of index.get(dir) ?? []) {
      const path = `${dir}/${name}`;
      if (name.startsWith('.')) continue;
      if (index.has(path)) dirs.push({ name, path, isDir: true, children: buildTree(path, index) });
      else if (LISTED.includes(ext(name))) plain.push({ name, path, isDir: false, children: [] });
    }
    return [...dirs.sort(compare), ...plain.sort(compare)];
  }

  const commands = {
    take_pending_open_paths: () => [],
    set_root_dir: ({ path }) => {
      if (!isDir(path)) throw 'notAFolder';
      root = path;
      return { root, tree: buildTree(root) };
    },
    list_tree: () => {
      if (!root) throw 'noWorkspace';
      return buildTree(root);
    },
    clear_workspace: () => ((root = null), null),
    close_file: () => null,
    open_file: ({ path }) => {
      if (!fs.has(path)) throw 'notFound';
      return { path, content: fs.get(path) };
    },
    read_file: ({ path }) => {
      if (!fs.has(path)) throw 'notFound';
      return fs.get(path);
    },
    open_file_binary: ({ path }) => {
      if (!fs.has(path)) throw 'notFound';
      return path;
    },
    read_file_binary: ({ path }) => new TextEncoder().encode(fs.get(path) ?? '').buffer,
    write_file: ({ path, content }) => (fs.set(path, content), null),
    save_file_as: ({ path, content }) => (fs.set(path, content), path),
    create_file: ({ path }) => {
      if (exists(path)) throw 'alreadyExists';
      fs.set(path, '');
      return path;
    },
    create_dir: ({ path }) => {
      if (exists(path)) throw 'alreadyExists';
      fs.set(path + '/', '');
      return null;
    },
    move_entry: ({ from, to }) => {
      if (exists(to)) throw 'alreadyExists';
      for (const [path, value] of [...fs]) {
        if (path === from || path.startsWith(from + '/')) {
          fs.delete(path);
          fs.set(to + path.slice(from.length), value);
        }
      }
      return to;
    },
    copy_entry: ({ from, to }) => {
      if (exists(to)) throw 'alreadyExists';
      for (const [path, value] of [...fs]) {
        if (path === from || path.startsWith(from + '/')) fs.set(to + path.slice(from.length), value);
      }
      return null;
    },
    delete_entry: ({ path }) => {
      for (const key of [...fs.keys()]) if (key === path || key.startsWith(path + '/')) fs.delete(key);
      return null;
    },
    'dialog:open': () => answers.shift() ?? null,
    'dialog:save': () => answers.shift() ?? null,
    'clipboard:write_text': ({ text }) => ((window.__fakeClipboard = text), null),
    'store:load': () => null,
    'store:get': ({ key }) => store.get(key) ?? null,
    'store:set': ({ key, value }) => (store.set(key, value), null),
    'store:save': () => null,
    'store:has': ({ key }) => store.has(key),
    'event:listen': () => null,
    'event:unlisten': () => null,
    'autostart:is_enabled': () => false,
    'autostart:enable': () => null,
    'autostart:disable': () => null,
    'window:destroy': () => ((window.__fakeWindowDestroyed = true), null),
    'window:close': () => null,
    quit_app: () => ((window.__fakeQuit = true), null),
  };

  let channelId = 0;
  class Channel {
    constructor(onmessage) {
      this.id = ++channelId;
      this.onmessage = onmessage;
    }
  }
  window.__RUVO_DESKTOP__ = true;
  window.__RUVO__ = {
    Channel,
    async invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      if (cmd.startsWith('menu:')) return null;
      const handler = commands[cmd];
      if (!handler) throw `${cmd} not available in the fake shell`;
      return handler(args);
    },
    async listen(event, handler) {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
    __channel() {},
    __event(name, payload) {
      listeners.get(name)?.(payload);
    },
  };
  window.__fakeShell = { fs, calls, answers, store, emit: (name, payload) => listeners.get(name)?.(payload) };
}

/** A folder of `count` Markdown files spread over sub-folders of `perFolder` entries. */
export function generatedFolder(root, count, perFolder = 100) {
  const files = {};
  for (let i = 0; i < count; i++) {
    const folder = Math.floor(i / perFolder);
    files[`${root}/dir-${String(folder).padStart(4, '0')}/note-${String(i).padStart(5, '0')}.md`] = '';
  }
  return files;
}
