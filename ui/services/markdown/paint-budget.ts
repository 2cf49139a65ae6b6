/**
 * Main-thread time one task spends putting new blocks on the page: the top of
 * a long document shows at once and the rest follows without freezing typing.
 */
export const PAINT_SLICE_MS = 30;
/** HTML characters sanitised per call, so a slice overruns its time by little. */
export const PAINT_BATCH_CHARS = 48 * 1024;
/** Main-thread time one idle task spends giving stand-ins their skeletons: a key waits at most this long. */
export const SKELETON_SLICE_MS = 6;
