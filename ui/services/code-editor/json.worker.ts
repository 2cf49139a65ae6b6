// Worker entry of the JSON language service (validation, formatting, folding).
import 'monaco-editor/languages/features/json/json.worker.js';
