// What the page's first script sees: the bridge must already be there. A file, not an inline
// script: the shell's Content Security Policy refuses inline script.
window.seenAtStart = { desktop: window.__RUVO_DESKTOP__ === true, invoke: typeof window.__RUVO__?.invoke };
