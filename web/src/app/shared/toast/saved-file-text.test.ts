import { fileAndFolder, savedFileText, unsavedFileText } from './saved-file-text';

describe('saved-file texts', () => {
  const splits = [
    { name: 'a file in a folder', path: '~/Downloads/wexo.csv', expected: { name: 'wexo.csv', folder: '~/Downloads' } },
    { name: 'a file at the root', path: '/wexo.csv', expected: { name: 'wexo.csv', folder: '/' } },
    { name: 'a bare name', path: 'wexo.csv', expected: { name: 'wexo.csv', folder: '' } },
  ];
  for (const c of splits) {
    it(`splits ${c.name}`, () => expect(fileAndFolder(c.path)).toEqual(c.expected));
  }

  it('names the file and its folder', () => {
    expect(savedFileText('~/Downloads/r.xlsx')).toBe('Saved r.xlsx to ~/Downloads');
    expect(savedFileText('/tmp/r.xlsx')).toBe('Saved r.xlsx to /tmp');
    expect(savedFileText('r.xlsx')).toBe('Saved r.xlsx');
  });

  it('names the file that could not be saved, and why', () => {
    expect(unsavedFileText('/home/u/Downloads/r.csv', 'Failed to write file: No space left on device')).toBe(
      'Could not save r.csv: Failed to write file: No space left on device',
    );
  });
});
