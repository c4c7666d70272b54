import { DashboardTransaction, MonthSummary } from '../../core/finance/finance-results';
import { dashboardAccount } from '../../core/finance/dashboard-fixtures';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import { ReportTransaction, accountMap, reportTransactions } from './report-data';

/** A checking account "chk" and a credit card "card", as the tests' dashboards hold them. */
export const TEST_ACCOUNTS = [
  dashboardAccount({ id: 'chk', type: 'depository', institution: 'Chase' }),
  dashboardAccount({ id: 'card', type: 'credit', subtype: 'credit_card', institution: 'Citi' }),
];

/** A posted shopping purchase of nothing on the checking account on 2026-03-02, with `fields` laid over it. */
export function dashboardTx(fields: Partial<DashboardTransaction> = {}): DashboardTransaction {
  return {
    id: 't',
    account_id: 'chk',
    amount: '0',
    date: '2026-03-02',
    category: 'Shopping',
    description: 'Shop',
    status: 'posted',
    counterparty_name: '',
    ...fields,
  };
}

/** The report's rows of the transactions, over the test accounts. */
export function reportRows(...fields: Partial<DashboardTransaction>[]): ReportTransaction[] {
  return reportTransactions(fields.map(dashboardTx), accountMap(TEST_ACCOUNTS));
}

/** An empty month summary with `fields` laid over it. */
export function monthSummary(fields: Partial<MonthSummary> = {}): MonthSummary {
  return {
    income: 0,
    expenses: 0,
    net: 0,
    savings_rate: null,
    spending_by_category: [],
    spending_by_subcategory: [],
    weekday_spending: [],
    ...fields,
  };
}

/** Resolves a merchant text to its upper-cased first word, without icons: enough to group by. */
export function firstWordResolver(text: string): ResolvedIcon {
  const name = text.split(/\s+/)[0].toUpperCase();
  return { displayName: name, iconUrl: '', domain: '', initials: name.slice(0, 2), color: '#123456' };
}
