import { DashboardAccount } from './finance-results';

/** A checking account at Chase without balances, with `fields` laid over it: the tests' starting point. */
export function dashboardAccount(fields: Partial<DashboardAccount> = {}): DashboardAccount {
  return {
    id: 'a',
    name: 'Account',
    type: 'depository',
    subtype: 'checking',
    last_four: '1234',
    institution: 'Chase',
    enrollment_id: 'e1',
    balance_available: null,
    balance_ledger: null,
    ...fields,
  };
}
