/**
 * The toasts of an export: where the file went, or that it did not get
 * there. A path is split at its last "/" into the file's name and its folder.
 */

/** The name and the folder of `path` ("~/Downloads/a.csv" gives "a.csv" and "~/Downloads"). */
export function fileAndFolder(path: string): { name: string; folder: string } {
  const cut = path.lastIndexOf('/');
  if (cut < 0) return { name: path, folder: '' };
  return { name: path.slice(cut + 1), folder: cut === 0 ? '/' : path.slice(0, cut) };
}

/** "Saved a.csv to ~/Downloads", for the written file's path (best as the host shows it, home as "~"). */
export function savedFileText(path: string): string {
  const { name, folder } = fileAndFolder(path);
  return folder ? `Saved ${name} to ${folder}` : `Saved ${name}`;
}

/** "Could not save a.csv: reason", for the file that the save dialog named. */
export function unsavedFileText(path: string, reason: string): string {
  const { name } = fileAndFolder(path);
  return `Could not save ${name}: ${reason}`;
}
