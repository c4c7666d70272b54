import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from './icon.pipe';
import { iconRegistry } from './icon-registry';

/** The names that the screens use, in the registry's order. */
const NAMES = `alert-circle alert-triangle check check-circle check-circle-2 check-square x x-circle help-circle
information-circle loader loader-2 arrow-down arrow-down-right arrow-left arrow-right arrow-up arrow-up-right
arrow-down-circle arrow-up-circle chevron-down chevron-left chevron-right chevron-up layout-dashboard layout-grid
list list-ordered grip-vertical more-vertical search search-check globe external-link link inbox binoculars play
play-circle pause power refresh-cw refresh-ccw repeat rotate-ccw mail send message-square message-circle megaphone
webhook file file-code file-text file-export folder-open copy pencil pencil-edit-01 edit save download download-04
upload paperclip code image camera credit-card wallet landmark bank dollar-sign receipt piggy-bank money-jar
money-bag money-send money-receive-01 building-06 invoice shopping-bag shopping-cart shopping-cart-02 store user
user-circle users shield shield-alert shield-check key eye eye-off mic mic-off bot ai-brain-02 speedometer-02
user-settings-01 bar-chart bar-chart-2 bar-chart-3 trending-up trending-down toggle-left toggle-right award beach
bug building-2 calendar calendar-03 clock clipboard crown lightbulb monitor moon package plug sparkles sparkle square star
sun zap plus trash-2 delete-02 git-branch github linkedin wifi-off floppy-disk settings settings-01 plant target
target-02 chart-bar-line chart-line-data-01 pie-chart health account-recovery cpu palette lock align-left share-2
pen-tool heart graduation-cap folder utensils truck car log-out stop heart-pulse sidebar menu coffee layers
money-remove-02 calendar-01 hourglass chart-decrease time-04 restaurant-01 alert-01 medical-file dog-01 gift clock-01
briefcase-01 rocket`.split(/\s+/);

/** Names that mean one picture and so share one drawing. */
const SHARED_GROUPS = [
  ['check-circle', 'check-circle-2'],
  ['arrow-down', 'chevron-down'],
  ['arrow-left', 'chevron-left'],
  ['arrow-right', 'chevron-right'],
  ['arrow-up', 'chevron-up'],
  ['refresh-cw', 'refresh-ccw'],
  ['message-square', 'message-circle'],
  ['pencil', 'pencil-edit-01', 'edit'],
  ['bar-chart', 'bar-chart-2'],
  ['bar-chart-3', 'chart-bar-line'],
  ['sparkles', 'sparkle'],
  ['trash-2', 'delete-02'],
  ['target', 'target-02'],
  ['calendar', 'calendar-01'],
  ['utensils', 'restaurant-01'],
  ['clock', 'clock-01'],
];

describe('icon pipe', () => {
  const pipe = new IconPipe();
  const plus = iconRegistry['plus'];

  it('holds exactly the 177 names', () => {
    expect(NAMES.length).toBe(177);
    expect(Object.keys(iconRegistry).sort()).toEqual([...NAMES].sort());
  });

  it('resolves every name to a drawing of its own entry', () => {
    for (const name of NAMES) {
      const drawing = pipe.transform(name);
      expect(drawing).withContext(name).toBe(iconRegistry[name]);
      expect(drawing.length).withContext(name).toBeGreaterThan(0);
      // The icon component draws each element as a path from its "d".
      for (const [tag, attrs] of drawing) {
        expect(tag).withContext(name).toBe('path');
        expect(typeof attrs['d']).withContext(name).toBe('string');
      }
    }
  });

  const unknownCases: { name: string; input: string }[] = [
    { name: 'the hidden "Manual Accounts" item', input: 'home' },
    { name: 'the empty name', input: '' },
    { name: 'another case', input: 'Calendar' },
    { name: 'a name of the object prototype', input: 'constructor' },
    { name: 'a padded name', input: ' calendar ' },
  ];
  for (const c of unknownCases) {
    it(`draws "plus" for an unknown name: ${c.name}`, () => {
      expect(pipe.transform(c.input)).toBe(plus);
    });
  }

  it('gives every name of a sharing group the same drawing object', () => {
    for (const group of SHARED_GROUPS) {
      for (const name of group) {
        expect(pipe.transform(name)).withContext(group.join(', ')).toBe(pipe.transform(group[0]));
      }
    }
  });

  it('gives distinct drawings to distinct names outside the groups', () => {
    // One representative per group, every other name as it is; compared by
    // content too, since the icon package ships some drawings twice.
    const grouped = new Set(SHARED_GROUPS.flatMap((group) => group.slice(1)));
    const seen = new Map<string, string>();
    for (const name of NAMES.filter((n) => !grouped.has(n))) {
      const key = JSON.stringify(pipe.transform(name));
      expect(seen.get(key)).withContext(name).toBeUndefined();
      seen.set(key, name);
    }
    expect(seen.size).toBe(NAMES.length - grouped.size);
  });
});

@Component({
  imports: [HugeiconsIconComponent, IconPipe],
  template: `<hugeicons-icon [icon]="name | icon" [size]="20" [strokeWidth]="1.75" />`,
})
class IconHost {
  name = 'calendar';
}

describe('icon pipe with hugeicons-icon', () => {
  it('draws the named icon as an svg of the given size', () => {
    const fixture = TestBed.createComponent(IconHost);
    fixture.detectChanges();
    const svg = (fixture.nativeElement as HTMLElement).querySelector('svg')!;
    expect(svg.getAttribute('width')).toBe('20');
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.querySelectorAll('path').length).toBe(iconRegistry['calendar'].length);
  });

  it('draws the circle of a circled icon, which the set gives as a circle element', () => {
    const fixture = TestBed.createComponent(IconHost);
    fixture.componentInstance.name = 'alert-circle';
    fixture.detectChanges();
    const paths = [...(fixture.nativeElement as HTMLElement).querySelectorAll('svg path')];
    expect(paths.length).toBe(3);
    // The path covers the circle's box: from 2 to 22 each way.
    const box = (paths[0] as SVGPathElement).getBBox();
    expect([box.x, box.y, box.width, box.height].map(Math.round)).toEqual([2, 2, 20, 20]);
  });
});
