import { ChangeDetectionStrategy, Component, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { CategoryRule, RuleCondition, RuleTestResult } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import {
  AVAILABLE_CATEGORIES,
  CONDITION_FIELDS,
  RuleForm,
  addedCondition,
  conditionLine,
  emptyForm,
  formFromRule,
  matchCountText,
  operatorsFor,
  savedRule,
  valuePlaceholder,
} from './rule-form';

/**
 * Lists the category rules and lets the user add, edit, enable or disable,
 * test and delete them. The native side stores and runs the rules; this
 * screen builds conditions and actions and shows what comes back. Failures
 * go to the console only and leave the screen as it was.
 */
@Component({
  selector: 'app-budget-rules',
  imports: [HugeiconsIconComponent, IconPipe],
  templateUrl: './rules.html',
  styleUrls: ['../../transactions/transaction-screens.css', './rules.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class BudgetRules {
  private readonly desktop = inject(DesktopService);

  protected readonly fields = CONDITION_FIELDS;
  protected readonly operatorsFor = operatorsFor;
  protected readonly valuePlaceholder = valuePlaceholder;
  protected readonly conditionLine = conditionLine;
  protected readonly matchCountText = matchCountText;
  readonly availableCategories = AVAILABLE_CATEGORIES;

  readonly rules = signal<CategoryRule[]>([]);
  readonly loading = signal(true);
  readonly showAddForm = signal(false);
  readonly editingRule = signal<CategoryRule | null>(null);
  readonly form = signal<RuleForm>(emptyForm());
  readonly testResults = signal<RuleTestResult | null>(null);

  constructor() {
    void this.loadRules();
  }

  async loadRules(): Promise<void> {
    this.loading.set(true);
    try {
      const answer = await this.desktop.invoke('category_rules_list', {});
      this.rules.set(answer.rules);
    } catch (err) {
      console.error('[Rules] Failed to load rules:', err);
    } finally {
      this.loading.set(false);
    }
  }

  /** " Add Rule ": opens a new rule's form, or closes the form when it is open. */
  toggleAddForm(): void {
    if (this.showAddForm()) {
      this.closeForm();
      return;
    }
    this.editingRule.set(null);
    this.form.set(emptyForm());
    this.showAddForm.set(true);
  }

  closeForm(): void {
    this.showAddForm.set(false);
    this.editingRule.set(null);
    this.form.set(emptyForm());
  }

  startEdit(rule: CategoryRule): void {
    this.editingRule.set(rule);
    this.form.set(formFromRule(rule));
    this.showAddForm.set(true);
  }

  addCondition(): void {
    this.form.update((form) => ({ ...form, conditions: [...form.conditions, addedCondition()] }));
  }

  removeCondition(index: number): void {
    this.form.update((form) => ({ ...form, conditions: form.conditions.filter((_, i) => i !== index) }));
  }

  /** Changes one key of one condition; a new field keeps the operator. */
  setCondition(index: number, key: keyof RuleCondition, value: string): void {
    this.form.update((form) => ({
      ...form,
      conditions: form.conditions.map((condition, i) => (i === index ? { ...condition, [key]: value } : condition)),
    }));
  }

  setCategory(category: string): void {
    this.form.update((form) => ({ ...form, category }));
  }

  setSubcategory(subcategory: string): void {
    this.form.update((form) => ({ ...form, subcategory }));
  }

  async saveRule(): Promise<void> {
    const saved = savedRule(this.form());
    if (!saved) return;
    const conditionsJson = JSON.stringify(saved.conditions);
    const actionsJson = JSON.stringify(saved.actions);
    const editing = this.editingRule();
    try {
      if (editing) {
        await this.desktop.invoke('category_rules_update', {
          id: editing.id,
          conditions_json: conditionsJson,
          actions_json: actionsJson,
          stage: editing.stage,
          enabled: true,
        });
      } else {
        await this.desktop.invoke('category_rules_create', { conditions_json: conditionsJson, actions_json: actionsJson });
      }
    } catch (err) {
      console.error('[Rules] Failed to save rule:', err);
      return;
    }
    this.closeForm();
    await this.loadRules();
  }

  /** Flips the rule's enabled flag, keeping its conditions, actions and stage. */
  async toggleRule(rule: CategoryRule): Promise<void> {
    try {
      await this.desktop.invoke('category_rules_update', {
        id: rule.id,
        conditions_json: JSON.stringify(rule.conditions),
        actions_json: JSON.stringify(rule.actions),
        stage: rule.stage,
        enabled: !rule.enabled,
      });
    } catch (err) {
      console.error('[Rules] Failed to toggle rule:', err);
      return;
    }
    await this.loadRules();
  }

  async deleteRule(rule: CategoryRule): Promise<void> {
    try {
      await this.desktop.invoke('category_rules_delete', { id: rule.id });
    } catch (err) {
      console.error('[Rules] Failed to delete rule:', err);
      return;
    }
    await this.loadRules();
  }

  async testRule(rule: CategoryRule): Promise<void> {
    try {
      this.testResults.set(await this.desktop.invoke('category_rules_test', { id: rule.id }));
    } catch (err) {
      console.error('[Rules] Failed to test rule:', err);
    }
  }

  closeTestResults(): void {
    this.testResults.set(null);
  }

  protected sourceLabel(rule: CategoryRule): string {
    return rule.source === 'auto_learned' ? 'Auto-learned' : 'Manual';
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement).value;
  }
}
