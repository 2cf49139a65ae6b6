// Worker entry of the code editor's base services (diffing, word ranges, links).
import 'monaco-editor/editor/editor.worker.js';
