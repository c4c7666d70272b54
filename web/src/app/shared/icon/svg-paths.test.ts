import { SvgElement, asPaths } from './svg-paths';
import { iconRegistry } from './icon-registry';

describe('icon shapes as paths', () => {
  it('turns each shape into a path of the same outline and keeps its stroke', () => {
    const stroke = { stroke: 'currentColor', strokeWidth: '1.5', key: '1' };
    const shapes: SvgElement[] = [
      ['path', { d: 'M1 1L2 2', key: '0' }],
      ['circle', { cx: '12', cy: '7', r: '4', ...stroke }],
      ['rect', { x: '2', y: '3', width: '20', height: '10', rx: '2', ...stroke }],
      ['rect', { x: '0', y: '0', width: '4', height: '4', ...stroke }],
      ['line', { x1: '1', y1: '2', x2: '3', y2: '4', ...stroke }],
      ['polygon', { points: '1 1 2 2 3 1', ...stroke }],
    ];
    const drawing = asPaths(shapes);
    expect(drawing.map(([tag]) => tag)).toEqual(['path', 'path', 'path', 'path', 'path', 'path']);
    expect(drawing[1][1]).toEqual({ ...stroke, d: 'M8 7a4 4 0 1 0 8 0a4 4 0 1 0 -8 0Z' });
    expect(drawing[2][1]['d']).toBe('M4 3h16a2 2 0 0 1 2 2v6a2 2 0 0 1 -2 2h-16a2 2 0 0 1 -2 -2v-6a2 2 0 0 1 2 -2Z');
    expect(drawing[3][1]['d']).toBe('M0 0h4v4h-4Z');
    expect(drawing[4][1]['d']).toBe('M1 2L3 4');
    expect(drawing[5][1]['d']).toBe('M1 1 2 2 3 1Z');
  });

  it('leaves no shape in the registry that the icon component would drop', () => {
    for (const [name, drawing] of Object.entries(iconRegistry)) {
      expect(drawing.every(([tag]) => tag === 'path')).withContext(name).toBeTrue();
    }
  });
});
