import { CategoryRule, RuleAction, RuleCondition } from '../../core/native/commands';

/** A choice of a selector: the stored key and the text shown. */
export interface Choice {
  key: string;
  label: string;
}

/** The fields a condition can test. */
export const CONDITION_FIELDS: readonly Choice[] = [
  { key: 'description', label: 'Description' },
  { key: 'counterparty', label: 'Counterparty' },
  { key: 'amount', label: 'Amount' },
  { key: 'account_id', label: 'Account' },
];

const AMOUNT_OPS: readonly Choice[] = [
  { key: 'gt', label: 'Greater than' },
  { key: 'lt', label: 'Less than' },
  { key: 'gte', label: 'Greater or equal' },
  { key: 'lte', label: 'Less or equal' },
  { key: 'is', label: 'Equals' },
];

const TEXT_OPS: readonly Choice[] = [
  { key: 'contains', label: 'Contains' },
  { key: 'is', label: 'Exactly matches' },
  { key: 'is_not', label: 'Does not match' },
  { key: 'does_not_contain', label: 'Does not contain' },
];

/** The operators offered for a condition on `field`. */
export function operatorsFor(field: string): readonly Choice[] {
  return field === 'amount' ? AMOUNT_OPS : TEXT_OPS;
}

/** The value box's placeholder for a condition on `field`. */
export function valuePlaceholder(field: string): string {
  return field === 'amount' ? '50.00' : 'e.g. NETFLIX';
}

const OPERATOR_SYMBOLS: Readonly<Record<string, string>> = {
  contains: 'contains',
  is: 'equals',
  is_not: '≠',
  does_not_contain: 'excludes',
  gt: '>',
  lt: '<',
  gte: '≥',
  lte: '≤',
};

/** How the rule list writes an operator; an unknown one is shown as it is stored. */
export function operatorSymbol(op: string): string {
  return Object.hasOwn(OPERATOR_SYMBOLS, op) ? OPERATOR_SYMBOLS[op] : op;
}

/** One line of the rule list's conditions column: field key, operator symbol, quoted value. */
export function conditionLine(condition: RuleCondition): string {
  return `${condition.field} ${operatorSymbol(condition.op)} "${condition.value}"`;
}

/** The categories a rule can set, in the order the selector offers them. */
export const AVAILABLE_CATEGORIES: readonly string[] = [
  'Food & Dining',
  'Groceries',
  'Shopping',
  'Transportation',
  'Travel',
  'Entertainment',
  'Health & Medical',
  'Utilities & Phone',
  'Housing',
  'Income',
  'Insurance',
  'Education',
  'Software & Subscriptions',
  'Tax',
  'Loan & Debt',
  'Investments',
  'Charity & Gifts',
  'Transfers & Fees',
  'Personal Care',
  'Business',
];

export const DEFAULT_CATEGORY = 'Food & Dining';

/** The form's fields while a rule is added or edited. */
export interface RuleForm {
  conditions: RuleCondition[];
  category: string;
  subcategory: string;
}

/** The form of a new rule: one empty counterparty condition. */
export function emptyForm(): RuleForm {
  return { conditions: [{ field: 'counterparty', op: 'contains', value: '' }], category: DEFAULT_CATEGORY, subcategory: '' };
}

/** The condition "+ Add condition" appends. */
export function addedCondition(): RuleCondition {
  return { field: 'description', op: 'contains', value: '' };
}

/** The value of the rule's first action on `field`, if any. */
function actionValue(actions: readonly RuleAction[], field: string): string | undefined {
  return actions.find((action) => action.field === field)?.value;
}

/** The form filled from a stored rule, with copies of its conditions. */
export function formFromRule(rule: CategoryRule): RuleForm {
  return {
    conditions: rule.conditions.map((condition) => ({ ...condition })),
    category: actionValue(rule.actions, 'category') || DEFAULT_CATEGORY,
    subcategory: actionValue(rule.actions, 'subcategory') ?? '',
  };
}

/** What the form saves: the conditions and actions, or null when no condition has a value. */
export interface SavedRule {
  conditions: RuleCondition[];
  actions: RuleAction[];
}

export function savedRule(form: RuleForm): SavedRule | null {
  const conditions = form.conditions.filter((condition) => condition.value.trim() !== '');
  if (conditions.length === 0) return null;
  const actions: RuleAction[] = [{ field: 'category', value: form.category }];
  const subcategory = form.subcategory.trim();
  if (subcategory) actions.push({ field: 'subcategory', value: subcategory });
  return { conditions, actions };
}

/** The test panel's heading count: "1 matching transaction", "3 matching transactions". */
export function matchCountText(count: number): string {
  return `${count} matching transaction${count === 1 ? '' : 's'}`;
}
