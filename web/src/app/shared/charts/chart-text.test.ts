import type { ApexOptions } from 'apexcharts';

import { escapeHtml, withEscapedHtmlText } from './chart-text';

const NAME = '<img src=x onerror=alert(1)>';
const SHOWN = '&lt;img src=x onerror=alert(1)&gt;';

type Fn = (value: unknown, opts?: unknown) => unknown;
const fn = (f: unknown) => f as Fn;

describe('chart text escaping', () => {
  it('writes markup characters as entities', () => {
    const cases: [string, string][] = [
      [NAME, SHOWN],
      ['Tom & Jerry\'s "Diner"', 'Tom &amp; Jerry&#39;s &quot;Diner&quot;'],
      ['&lt;', '&amp;lt;'],
      ['Groceries', 'Groceries'],
      ['', ''],
    ];
    for (const [text, shown] of cases) expect(escapeHtml(text)).withContext(text).toBe(shown);
  });

  it('escapes the library default texts of the legend and the tooltip', () => {
    const options = withEscapedHtmlText({ chart: { type: 'bar' }, xaxis: { categories: [NAME] } });
    expect(fn(options.legend!.formatter)(NAME)).toBe(SHOWN);
    expect(fn(options.tooltip!.x!.formatter)(NAME)).toBe(SHOWN);
    const y = options.tooltip!.y as { title: { formatter: Fn }; formatter?: Fn };
    expect(y.title.formatter(NAME)).toBe(`${SHOWN}: `);
    expect(y.title.formatter('')).toBe('');
    expect(y.formatter).toBeUndefined();
    // The categories themselves are drawn as SVG text and stay as they are.
    expect(options.xaxis!.categories).toEqual([NAME]);
  });

  it("keeps a screen's formatters and escapes what they give", () => {
    const options = withEscapedHtmlText({
      legend: { formatter: (name) => `${name} (2)` },
      tooltip: {
        x: { formatter: (value) => `Merchant ${value}` },
        y: [{ formatter: (value) => `<b>${value}</b>`, title: { formatter: (name) => name.toUpperCase() } }],
      },
    });
    expect(fn(options.legend!.formatter)(NAME)).toBe(`${SHOWN} (2)`);
    expect(fn(options.tooltip!.x!.formatter)(NAME)).toBe(`Merchant ${SHOWN}`);
    const [y] = options.tooltip!.y as { title: { formatter: Fn }; formatter: Fn }[];
    expect(y.formatter(5)).toBe('&lt;b&gt;5&lt;/b&gt;');
    expect(y.title.formatter('a<b')).toBe('A&lt;B');
  });

  it('names every series in a tooltip whose value formatters are fewer than its series', () => {
    const money = (value: number) => `$${value}`;
    const options = withEscapedHtmlText({
      series: [{ name: 'a', data: [1] }, { name: 'b', data: [2] }, { name: 'c', data: [3] }],
      tooltip: { y: [{ formatter: money }] },
    });
    const ys = options.tooltip!.y as { title: { formatter: Fn }; formatter?: Fn }[];
    expect(ys.length).toBe(3);
    expect(ys.map((y) => y.title.formatter(NAME))).toEqual([`${SHOWN}: `, `${SHOWN}: `, `${SHOWN}: `]);
    expect(ys[0].formatter!(5)).toBe('$5');
    expect(ys[2].formatter).toBeUndefined();
  });

  it('shows a tooltip heading as the x or value axis label formatter would', () => {
    const label = (value: unknown) => `[${value}]`;
    const cases: { name: string; options: ApexOptions; heading: string }[] = [
      { name: 'x axis formatter', options: { xaxis: { labels: { formatter: label } } }, heading: `[${SHOWN}]` },
      {
        name: 'horizontal bars take the value axis formatter',
        options: { chart: { type: 'bar' }, plotOptions: { bar: { horizontal: true } }, yaxis: [{ labels: { formatter: label } }] },
        heading: `[${SHOWN}]`,
      },
      { name: 'no formatter', options: {}, heading: SHOWN },
    ];
    for (const c of cases) {
      expect(fn(withEscapedHtmlText(c.options).tooltip!.x!.formatter)(NAME)).withContext(c.name).toBe(c.heading);
    }
  });

  it('leaves the dates of a date-time axis to the library date pattern', () => {
    const options = withEscapedHtmlText({ xaxis: { type: 'datetime' }, tooltip: { x: { format: 'MMM dd, yyyy' } } });
    expect(options.tooltip!.x).toEqual({ format: 'MMM dd, yyyy' });
  });

  it('escapes the z title and the x axis tooltip', () => {
    const options = withEscapedHtmlText({
      xaxis: { tooltip: { formatter: (value: string) => value } },
      tooltip: { z: { title: NAME, formatter: (value: number) => `${value}<br>` } },
    });
    expect(options.tooltip!.z!.title).toBe(SHOWN);
    expect(fn(options.tooltip!.z!.formatter)(3)).toBe('3&lt;br&gt;');
    expect(fn(options.xaxis!.tooltip!.formatter)(NAME)).toBe(SHOWN);
  });
});
