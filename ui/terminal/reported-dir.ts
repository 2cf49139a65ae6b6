/**
 * The folder a shell reported (OSC 7) as a path to show. Shells report a file URL, whose path is
 * percent-encoded ("my%20notes", "%C3%A9"); the native core passes it on as it came. A path that
 * does not decode to text (a plain path with a "%" of its own) is shown as it came.
 */
export function reportedDir(path: string): string {
  if (!path.includes('%')) return path;
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}
