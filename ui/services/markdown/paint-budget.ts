/**
 * Main-thread time one task spends putting new blocks on the page: the top of
 * a long document shows at once and the rest follows without freezing typing.
 */
export const PAINT_SLICE_MS = 30;
/** HTML characters sanitised per call, so a slice overruns its time by little. */
export const PAINT_BATCH_CHARS = 48 * 1024;
/** Main-thread time one idle task spends giving stand-ins their skeletons: a key waits at most this long. */
export const SKELETON_SLICE_MS = 6;
/**
 * Stand-ins get skeletons only in documents up to the size the editor opens (2 MiB). A longer one
 * (made by pasting) holds tens of thousands of blocks: their skeletons made every change of the
 * page cost the accessibility layer seconds. Its stand-ins keep their headings' names.
 */
export const SKELETON_DOCUMENT_LIMIT = 2 * 1024 * 1024;
