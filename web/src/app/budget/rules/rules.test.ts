import { ComponentFixture, TestBed } from '@angular/core/testing';

import { CategoryRule } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { BudgetRules } from './rules';

function rule(over: Partial<CategoryRule>): CategoryRule {
  return {
    id: 'r1',
    stage: 'default',
    conditions: [{ field: 'counterparty', op: 'contains', value: 'NETFLIX' }],
    actions: [{ field: 'category', value: 'Entertainment' }],
    enabled: true,
    sort_order: 0,
    source: 'manual',
    match_count: 3,
    created_at: '',
    updated_at: '',
    ...over,
  };
}

type Call = [string, Record<string, unknown>];

describe('app-budget-rules', () => {
  let stored: CategoryRule[];
  let fail: Set<string>;
  let noMatches: boolean;
  let calls: Call[];
  let fixture: ComponentFixture<BudgetRules>;
  let root: HTMLElement;
  let screen: BudgetRules;
  let consoleError: jasmine.Spy;

  /** A small host that keeps the rules in memory and refuses the commands named in `fail`. */
  async function answer(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    calls.push([cmd, args]);
    if (fail.has(cmd)) throw 'store is locked';
    switch (cmd) {
      case 'category_rules_list':
        return { rules: stored.map((r) => ({ ...r })) };
      case 'category_rules_create': {
        const id = `new${stored.length}`;
        stored.push(
          rule({
            id,
            conditions: JSON.parse(args['conditions_json'] as string),
            actions: JSON.parse(args['actions_json'] as string),
            match_count: 0,
          }),
        );
        return { id, ok: true };
      }
      case 'category_rules_update': {
        const target = stored.find((r) => r.id === args['id'])!;
        target.conditions = JSON.parse(args['conditions_json'] as string);
        target.actions = JSON.parse(args['actions_json'] as string);
        target.stage = (args['stage'] as string) ?? 'default';
        target.enabled = args['enabled'] as boolean;
        return { ok: true };
      }
      case 'category_rules_delete':
        stored = stored.filter((r) => r.id !== args['id']);
        return { ok: true };
      case 'category_rules_test':
        if (noMatches) return { rule_id: args['id'], match_count: 0, matches: [] };
        return {
          rule_id: args['id'],
          match_count: 2,
          matches: [
            { id: 't1', description: 'NETFLIX.COM 866', counterparty: '', amount: '-15.49', date: '2026-11-02', current_category: 'Entertainment' },
            { id: 't2', description: 'netflix', counterparty: 'Netflix', amount: '-15.49', date: '2026-10-02', current_category: '' },
          ],
        };
    }
    throw `Command ${cmd} not found`;
  }

  async function start(rules: CategoryRule[]): Promise<void> {
    stored = rules;
    const desktop = jasmine.createSpyObj<DesktopService>('DesktopService', ['invoke']);
    desktop.invoke.and.callFake(((cmd: string, args: Record<string, unknown>) => answer(cmd, args)) as never);
    TestBed.configureTestingModule({ providers: [{ provide: DesktopService, useValue: desktop }] });
    fixture = TestBed.createComponent(BudgetRules);
    screen = fixture.componentInstance;
    root = fixture.nativeElement as HTMLElement;
    document.body.appendChild(root);
    await settle();
  }

  beforeEach(() => {
    fail = new Set();
    noMatches = false;
    calls = [];
    consoleError = spyOn(console, 'error');
  });

  afterEach(() => {
    fixture.destroy();
    root.remove();
  });

  async function settle(): Promise<void> {
    await fixture.whenStable();
    fixture.detectChanges();
  }

  function text(el: Element | null): string {
    return (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  }

  function buttons(label: string): HTMLButtonElement[] {
    return [...root.querySelectorAll('button')].filter(
      (b) => text(b) === label || b.getAttribute('aria-label') === label,
    );
  }

  async function press(label: string, index = 0): Promise<void> {
    const found = buttons(label)[index];
    if (!found) throw new Error(`no button "${label}"`);
    found.click();
    await settle();
  }

  function type(selector: string, value: string, index = 0): void {
    const field = root.querySelectorAll<HTMLInputElement | HTMLSelectElement>(selector)[index];
    field.value = value;
    field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? 'change' : 'input'));
    fixture.detectChanges();
  }

  const sent = (cmd: string) => calls.filter(([c]) => c === cmd).map(([, args]) => args);

  it('lists the rules: conditions, categories, source pill, matches, disabled at half opacity', async () => {
    await start([
      rule({
        id: 'a',
        conditions: [
          { field: 'counterparty', op: 'is_not', value: 'ACME' },
          { field: 'amount', op: 'gte', value: '50' },
        ],
        actions: [
          { field: 'category', value: 'Shopping' },
          { field: 'subcategory', value: 'Gadgets' },
        ],
        source: 'auto_learned',
        match_count: 7,
      }),
      rule({ id: 'b', enabled: false }),
    ]);
    const rows = [...root.querySelectorAll('tbody tr')];
    expect(rows.length).toBe(2);
    const cells = rows[0].querySelectorAll('td');
    expect([...cells[0].querySelectorAll('.condition-line')].map(text)).toEqual(['counterparty ≠ "ACME"', 'amount ≥ "50"']);
    expect([...cells[1].children].map(text)).toEqual(['Shopping', 'Gadgets']);
    expect(text(cells[2])).toBe('Auto-learned');
    expect(cells[2].querySelector('.pill-auto')).not.toBeNull();
    expect(text(cells[3])).toBe('7');
    expect(rows[0].classList.contains('disabled')).toBeFalse();
    expect(text(rows[1].querySelectorAll('td')[2])).toBe('Manual');
    expect(rows[1].classList.contains('disabled')).toBeTrue();
    expect(buttons('Disable').length).toBe(1);
    expect(buttons('Enable').length).toBe(1);
    expect(screen.loading()).toBeFalse();
  });

  it('shows the empty state only when there are no rules and nothing loads', async () => {
    await start([]);
    expect(text(root.querySelector('.empty'))).toContain('No rules configured yet');
    expect(text(root.querySelector('.empty'))).toContain('3+ overrides for the same merchant');
  });

  it('creates a rule from the non-blank conditions, then closes the form and reloads', async () => {
    await start([]);
    await press('Add Rule');
    expect(text(root.querySelector('#rule-form-title'))).toBe('New Rule');
    expect(buttons('Remove condition').length).toBe(0);
    await press('+ Add condition');
    expect(buttons('Remove condition').length).toBe(2);
    type('.condition-row input', 'Blue Bottle');
    type('select[aria-label="Field"]', 'amount', 1);
    // a new field keeps the operator it had
    expect(screen.form().conditions[1]).toEqual({ field: 'amount', op: 'contains', value: '' });
    type('select[aria-label="Category"]', 'Groceries');
    type('input[aria-label="Subcategory"]', '  Coffee  ');
    await press('Save Rule');
    expect(sent('category_rules_create')).toEqual([
      {
        conditions_json: JSON.stringify([{ field: 'counterparty', op: 'contains', value: 'Blue Bottle' }]),
        actions_json: JSON.stringify([
          { field: 'category', value: 'Groceries' },
          { field: 'subcategory', value: 'Coffee' },
        ]),
      },
    ]);
    expect(screen.showAddForm()).toBeFalse();
    expect(screen.form().conditions).toEqual([{ field: 'counterparty', op: 'contains', value: '' }]);
    expect(root.querySelectorAll('tbody tr').length).toBe(1);
    expect(sent('category_rules_list').length).toBe(2);
  });

  it('does nothing when every condition is blank', async () => {
    await start([]);
    await press('Add Rule');
    type('.condition-row input', '   ');
    await press('Save Rule');
    expect(sent('category_rules_create')).toEqual([]);
    expect(screen.showAddForm()).toBeTrue();
  });

  it('keeps the form open and logs when saving fails', async () => {
    await start([]);
    fail.add('category_rules_create');
    await press('Add Rule');
    type('.condition-row input', 'Uber');
    await press('Save Rule');
    expect(consoleError).toHaveBeenCalledWith('[Rules] Failed to save rule:', 'store is locked');
    expect(screen.showAddForm()).toBeTrue();
    expect(screen.form().conditions[0].value).toBe('Uber');
  });

  it('edits a disabled rule with its own stage and enables it again', async () => {
    await start([
      rule({
        id: 'p',
        stage: 'pre',
        enabled: false,
        actions: [
          { field: 'category', value: 'Travel' },
          { field: 'subcategory', value: 'Trains' },
        ],
      }),
    ]);
    await press('Edit');
    expect(text(root.querySelector('#rule-form-title'))).toBe('Edit Rule');
    expect(screen.form()).toEqual({
      conditions: [{ field: 'counterparty', op: 'contains', value: 'NETFLIX' }],
      category: 'Travel',
      subcategory: 'Trains',
    });
    type('.condition-row input', 'AMTRAK');
    await press('Update Rule');
    expect(sent('category_rules_update')).toEqual([
      {
        id: 'p',
        conditions_json: JSON.stringify([{ field: 'counterparty', op: 'contains', value: 'AMTRAK' }]),
        actions_json: JSON.stringify([
          { field: 'category', value: 'Travel' },
          { field: 'subcategory', value: 'Trains' },
        ]),
        stage: 'pre',
        enabled: true,
      },
    ]);
    expect(stored[0].enabled).toBeTrue();
    expect(stored[0].stage).toBe('pre');
    expect(screen.showAddForm()).toBeFalse();
  });

  it('toggles a learned rule keeping its conditions, actions and stage', async () => {
    const learned = rule({ id: 'l', stage: 'post', source: 'auto_learned' });
    await start([learned]);
    await press('Disable');
    expect(sent('category_rules_update')).toEqual([
      {
        id: 'l',
        conditions_json: JSON.stringify(learned.conditions),
        actions_json: JSON.stringify(learned.actions),
        stage: 'post',
        enabled: false,
      },
    ]);
    expect(root.querySelector('tbody tr')!.classList.contains('disabled')).toBeTrue();
    await press('Enable');
    expect(sent('category_rules_update')[1]['enabled']).toBeTrue();
    expect(stored[0]).toEqual(jasmine.objectContaining({ stage: 'post', source: 'auto_learned', enabled: true }));
  });

  it('deletes at once and reloads', async () => {
    await start([rule({ id: 'a' }), rule({ id: 'b' })]);
    await press('Delete', 1);
    expect(sent('category_rules_delete')).toEqual([{ id: 'b' }]);
    expect(root.querySelectorAll('tbody tr').length).toBe(1);
  });

  it('shows the test panel until "Close", and leaves it unchanged when a test fails', async () => {
    await start([rule({ id: 'a' })]);
    await press('Test rule');
    expect(sent('category_rules_test')).toEqual([{ id: 'a' }]);
    const panel = root.querySelector('.test-results')!;
    expect(text(panel.querySelector('h2'))).toBe('Test Results: 2 matching transactions');
    const items = [...panel.querySelectorAll('li')].map((li) => [...li.children].map(text).join(' | '));
    expect(items).toEqual([
      'NETFLIX.COM 866 | 2026-11-02 | currently: Entertainment | -15.49',
      'Netflix | 2026-10-02 | -15.49',
    ]);
    fail.add('category_rules_test');
    await press('Test rule');
    expect(consoleError).toHaveBeenCalledWith('[Rules] Failed to test rule:', 'store is locked');
    expect(root.querySelectorAll('.test-results li').length).toBe(2);
    await press('Close');
    expect(root.querySelector('.test-results')).toBeNull();
  });

  it('says so when a test matches nothing', async () => {
    await start([rule({ id: 'a' })]);
    noMatches = true;
    await press('Test rule');
    expect(text(root.querySelector('.test-results h2'))).toBe('Test Results: 0 matching transactions');
    expect(text(root.querySelector('.test-results'))).toContain('No transactions match this rule.');
  });

  it('logs each failure, keeps the list, and always ends loading', async () => {
    await start([rule({ id: 'a' })]);
    for (const cmd of ['category_rules_update', 'category_rules_delete', 'category_rules_list']) fail.add(cmd);
    await press('Disable');
    await press('Delete');
    await screen.loadRules();
    await settle();
    expect(consoleError.calls.allArgs()).toEqual([
      ['[Rules] Failed to toggle rule:', 'store is locked'],
      ['[Rules] Failed to delete rule:', 'store is locked'],
      ['[Rules] Failed to load rules:', 'store is locked'],
    ]);
    expect(screen.loading()).toBeFalse();
    expect(root.querySelectorAll('tbody tr').length).toBe(1);
  });
});
