import { SidebarService } from './sidebar.service';
import { toggleSidebar } from './sidebar-toggle';

describe('SidebarService', () => {
  const latest = <T>(subscribe: (next: (v: T) => void) => void): T => {
    let value!: T;
    subscribe((v) => (value = v));
    return value;
  };

  it('starts expanded and closed, and gives the current value to late subscribers', () => {
    const sidebar = new SidebarService();
    expect(latest<boolean>((n) => sidebar.isExpanded$.subscribe(n))).toBeTrue();
    expect(latest<boolean>((n) => sidebar.isMobileOpen$.subscribe(n))).toBeFalse();
    sidebar.setExpanded(false);
    sidebar.setMobileOpen(true);
    expect(latest<boolean>((n) => sidebar.isExpanded$.subscribe(n))).toBeFalse();
    expect(latest<boolean>((n) => sidebar.isMobileOpen$.subscribe(n))).toBeTrue();
  });

  it('publishes each change', () => {
    const sidebar = new SidebarService();
    const expanded: boolean[] = [];
    const open: boolean[] = [];
    sidebar.isExpanded$.subscribe((v) => expanded.push(v));
    sidebar.isMobileOpen$.subscribe((v) => open.push(v));
    sidebar.toggleExpanded();
    sidebar.toggleExpanded();
    sidebar.setExpanded(false);
    sidebar.toggleMobileOpen();
    sidebar.setMobileOpen(false);
    expect(expanded).toEqual([true, false, true, false]);
    expect(open).toEqual([false, true, false]);
  });

  const toggleCases: { width: number; expanded: boolean[]; open: boolean[] }[] = [
    { width: 1440, expanded: [true, false], open: [false] },
    { width: 1280, expanded: [true, false], open: [false] },
    { width: 1279, expanded: [true], open: [false, true] },
    { width: 1100, expanded: [true], open: [false, true] },
    { width: 390, expanded: [true], open: [false, true] },
  ];
  for (const c of toggleCases) {
    it(`toggles at ${c.width} px`, () => {
      const sidebar = new SidebarService();
      const expanded: boolean[] = [];
      const open: boolean[] = [];
      sidebar.isExpanded$.subscribe((v) => expanded.push(v));
      sidebar.isMobileOpen$.subscribe((v) => open.push(v));
      toggleSidebar(sidebar, c.width);
      expect(expanded).toEqual(c.expanded);
      expect(open).toEqual(c.open);
    });
  }
});
