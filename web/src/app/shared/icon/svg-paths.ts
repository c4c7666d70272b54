/**
 * The icon component of the icon package draws only `path` elements and
 * drops every circle, rect, line or polygon of a drawing, so icons such as
 * "user" (a head that is a circle) lost parts. These turn each such shape
 * into the path that draws the same outline, keeping its stroke attributes.
 */

type Attributes = Readonly<Record<string, unknown>>;
export type SvgElement = readonly [string, Attributes];

const num = (attrs: Attributes, name: string): number => Number(attrs[name] ?? 0);

/** The path data of one shape; null for a tag that is already a path or is unknown. */
function shapePath(tag: string, a: Attributes): string | null {
  switch (tag) {
    case 'circle':
    case 'ellipse': {
      const cx = num(a, 'cx');
      const cy = num(a, 'cy');
      const rx = tag === 'circle' ? num(a, 'r') : num(a, 'rx');
      const ry = tag === 'circle' ? num(a, 'r') : num(a, 'ry');
      return `M${cx - rx} ${cy}a${rx} ${ry} 0 1 0 ${2 * rx} 0a${rx} ${ry} 0 1 0 ${-2 * rx} 0Z`;
    }
    case 'rect': {
      const x = num(a, 'x');
      const y = num(a, 'y');
      const w = num(a, 'width');
      const h = num(a, 'height');
      const rx = Math.min(num(a, 'rx') || num(a, 'ry'), w / 2);
      const ry = Math.min(num(a, 'ry') || num(a, 'rx'), h / 2);
      if (!rx && !ry) return `M${x} ${y}h${w}v${h}h${-w}Z`;
      return (
        `M${x + rx} ${y}h${w - 2 * rx}a${rx} ${ry} 0 0 1 ${rx} ${ry}v${h - 2 * ry}` +
        `a${rx} ${ry} 0 0 1 ${-rx} ${ry}h${-(w - 2 * rx)}a${rx} ${ry} 0 0 1 ${-rx} ${-ry}v${-(h - 2 * ry)}` +
        `a${rx} ${ry} 0 0 1 ${rx} ${-ry}Z`
      );
    }
    case 'line':
      return `M${num(a, 'x1')} ${num(a, 'y1')}L${num(a, 'x2')} ${num(a, 'y2')}`;
    case 'polyline':
    case 'polygon':
      return `M${String(a['points'] ?? '').trim()}${tag === 'polygon' ? 'Z' : ''}`;
    default:
      return null;
  }
}

const GEOMETRY = new Set(['cx', 'cy', 'r', 'rx', 'ry', 'x', 'y', 'width', 'height', 'x1', 'y1', 'x2', 'y2', 'points']);

/** The drawing with every shape as a path; a drawing of paths only is returned as it is. */
export function asPaths<T extends readonly SvgElement[]>(drawing: T): T {
  if (drawing.every(([tag]) => tag === 'path')) return drawing;
  return drawing.map(([tag, attrs]) => {
    const d = shapePath(tag, attrs);
    if (d === null) return [tag, attrs];
    const kept = Object.fromEntries(Object.entries(attrs).filter(([name]) => !GEOMETRY.has(name)));
    return ['path', { ...kept, d }];
  }) as unknown as T;
}
