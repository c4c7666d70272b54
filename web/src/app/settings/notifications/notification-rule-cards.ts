import { NotificationRule } from '../../core/native/commands';

/** Quiet hours as the screen's two time fields hold them, "HH:MM". */
export interface QuietHours {
  start: string;
  end: string;
}

export const DEFAULT_QUIET_HOURS: QuietHours = { start: '22:00', end: '07:00' };

/** The two rules the screen offers when none are stored (or they cannot be read). */
export function defaultRules(): NotificationRule[] {
  return [
    { rule_type: 'large_txn', enabled: true, threshold_amount: 500, channel: 'desktop' },
    { rule_type: 'bill_due', enabled: true, days_before_due: 3, channel: 'desktop' },
  ];
}

const RULE_TEXTS: Record<string, { label: string; description: string }> = {
  large_txn: { label: 'Large Transaction Alert', description: 'Get notified when a transaction exceeds a threshold amount.' },
  bill_due: { label: 'Bill Due Reminder', description: 'Receive a reminder before a bill is due.' },
};

/** A rule type's card title; an unknown type shows its own name. */
export function ruleLabel(ruleType: string): string {
  return RULE_TEXTS[ruleType]?.label ?? ruleType;
}

/** A rule type's description; empty for an unknown type. */
export function ruleDescription(ruleType: string): string {
  return RULE_TEXTS[ruleType]?.description ?? '';
}

export const CHANNELS = [
  { value: 'desktop', label: 'Desktop' },
  { value: 'mobile', label: 'Mobile' },
  { value: 'both', label: 'Both' },
];

/**
 * The rules and quiet hours to show for what the native side answered: the
 * stored rules with the first rule's quiet hours, or the defaults when it
 * holds none.
 */
export function shownRules(stored: readonly NotificationRule[] | null | undefined): { rules: NotificationRule[]; quiet: QuietHours } {
  if (!stored || stored.length === 0) return { rules: defaultRules(), quiet: { ...DEFAULT_QUIET_HOURS } };
  const first = stored[0].quiet_hours;
  return {
    rules: stored.map((rule) => ({ ...rule })),
    quiet: { start: first?.start || DEFAULT_QUIET_HOURS.start, end: first?.end || DEFAULT_QUIET_HOURS.end },
  };
}

/** Every rule as it is sent: all its fields, with the quiet hours of the two fields. */
export function rulesToSave(rules: readonly NotificationRule[], quiet: QuietHours): NotificationRule[] {
  return rules.map((rule) => ({ ...rule, quiet_hours: { start: quiet.start, end: quiet.end } }));
}

/** The types of the enabled rules, in order: what "Test Notification" sends. */
export function testTypes(rules: readonly NotificationRule[]): string[] {
  return rules.filter((rule) => rule.enabled).map((rule) => rule.rule_type);
}
