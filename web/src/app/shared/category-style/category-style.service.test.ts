import { TestBed } from '@angular/core/testing';

import { iconRegistry } from '../icon/icon-registry';
import { CATEGORY_STYLES, CategoryStyleService } from './category-style.service';

describe('CategoryStyleService', () => {
  let styles: CategoryStyleService;

  beforeEach(() => {
    TestBed.configureTestingModule({});
    styles = TestBed.inject(CategoryStyleService);
  });

  const DEFAULT_PILL = 'bg-gray-100 text-gray-600 dark:bg-gray-800 dark:text-gray-400';
  const cases: { category: string | null; icon: string; color: string; classes: string }[] = [
    {
      category: 'Food & Dining',
      icon: 'store',
      color: '#059669',
      classes: 'bg-emerald-50 text-emerald-600 dark:bg-emerald-500/10 dark:text-emerald-400',
    },
    {
      category: 'Transfers & Fees',
      icon: 'repeat',
      color: '#64748b',
      classes: 'bg-slate-100 text-slate-600 dark:bg-slate-500/10 dark:text-slate-400',
    },
    {
      category: 'Business',
      icon: 'building-2',
      color: '#52525b',
      classes: 'bg-zinc-100 text-zinc-600 dark:bg-zinc-500/10 dark:text-zinc-400',
    },
    {
      category: 'Housing',
      icon: 'building-2',
      color: '#8b5cf6',
      classes: 'bg-[#f10065]/10 text-[#f10065] dark:bg-[#f10065]/10 dark:text-[#f10065]/80',
    },
    {
      category: 'Education',
      icon: 'lightbulb',
      color: '#a855f7',
      classes: 'bg-fuchsia-50 text-fuchsia-600 dark:bg-fuchsia-500/10 dark:text-fuchsia-400',
    },
    { category: 'Transfer', icon: 'repeat', color: '#64748b', classes: DEFAULT_PILL },
    { category: 'Credit Card Payment', icon: 'credit-card', color: '#ea580c', classes: DEFAULT_PILL },
    { category: 'Miscellaneous', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    // Names match exactly: another case, an unknown name, "Uncategorized" and no name get the defaults.
    { category: 'groceries', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    { category: 'FOOD & DINING', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    { category: 'Uncategorized', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    { category: 'Groceries ', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    { category: 'toString', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    { category: '', icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
    { category: null, icon: 'square', color: '#6b7280', classes: DEFAULT_PILL },
  ];

  it('gives each category its icon, colour and pill', () => {
    for (const c of cases) {
      const name = JSON.stringify(c.category);
      expect(styles.icon(c.category)).withContext(name).toBe(c.icon);
      expect(styles.color(c.category)).withContext(name).toBe(c.color);
      expect(styles.classes(c.category)).withContext(name).toBe(c.classes);
    }
  });

  it('names only icons that the icon set draws', () => {
    for (const [category, style] of Object.entries(CATEGORY_STYLES)) {
      expect(Object.hasOwn(iconRegistry, style.icon)).withContext(category).toBeTrue();
    }
  });

  describe('the pill classes in the page style sheet', () => {
    let box: HTMLElement;
    beforeEach(() => {
      box = document.createElement('div');
      document.body.appendChild(box);
    });
    afterEach(() => box.remove());

    /** The colours of an element with `classes`, inside a dark-theme wrapper when `dark`. */
    function paint(classes: string, dark: boolean): { background: string; text: string } {
      const wrapper = document.createElement('div');
      if (dark) wrapper.className = 'dark';
      const pill = document.createElement('span');
      pill.className = classes;
      wrapper.appendChild(pill);
      box.appendChild(wrapper);
      const style = getComputedStyle(pill);
      return { background: style.backgroundColor, text: style.color };
    }

    it('define every class of every pill, light and dark', () => {
      const categories = [...Object.keys(CATEGORY_STYLES), 'Uncategorized'];
      for (const category of categories) {
        for (const cls of styles.classes(category).split(' ')) {
          const dark = cls.startsWith('dark:');
          const bare = paint('', dark);
          const styled = paint(cls, dark);
          const property = cls.includes('bg-') ? 'background' : 'text';
          expect(styled[property]).withContext(`${category}: ${cls}`).not.toBe(bare[property]);
        }
      }
    });

    it('paint the palette steps the class names say', () => {
      const food = styles.classes('Food & Dining');
      expect(paint(food, false)).toEqual({ background: 'rgb(236, 253, 245)', text: 'rgb(5, 150, 105)' });
      expect(paint(food, true)).toEqual({ background: 'rgba(16, 185, 129, 0.1)', text: 'rgb(52, 211, 153)' });
      const housing = styles.classes('Housing');
      expect(paint(housing, false)).toEqual({ background: 'rgba(241, 0, 101, 0.1)', text: 'rgb(241, 0, 101)' });
      expect(paint(housing, true)).toEqual({ background: 'rgba(241, 0, 101, 0.1)', text: 'rgba(241, 0, 101, 0.8)' });
      expect(paint(styles.classes(''), true)).toEqual({ background: 'rgb(31, 41, 55)', text: 'rgb(156, 163, 175)' });
    });
  });
});
