import { DashboardAccount } from './finance-results';

/** What names a dashboard account, each field an empty text when the bank gave none. */
export interface AccountFields {
  id: string;
  name: string;
  last_four: string;
  type: string;
  subtype: string;
  institution: string;
  enrollment_id: string;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function accountFields(account: DashboardAccount): AccountFields {
  return {
    id: text(account.id),
    name: text(account.name),
    last_four: text(account.last_four),
    type: text(account.type),
    subtype: text(account.subtype),
    institution: text(account.institution),
    enrollment_id: text(account.enrollment_id),
  };
}

/** The first text that holds more than white space, or null. */
export function firstNonEmpty(...texts: (string | null | undefined)[]): string | null {
  return texts.find((t): t is string => typeof t === 'string' && t.trim() !== '') ?? null;
}
