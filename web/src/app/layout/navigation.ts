/** One link of the sidebar. */
export interface NavItem {
  name: string;
  /** A name of the icon registry. */
  icon: string;
  path: string;
  /** Listed but not shown; its screen stays reachable by address. */
  hidden?: boolean;
}

/** The sidebar's links, in the order they are shown. */
export const NAV_ITEMS: readonly NavItem[] = [
  { name: 'Dashboard', icon: 'layout-dashboard', path: '/wexo-dashboard' },
  { name: 'Accounts', icon: 'credit-card', path: '/wexo-accounts' },
  { name: 'Transactions', icon: 'repeat', path: '/wexo-transactions' },
  { name: 'Reports', icon: 'bar-chart-3', path: '/wexo-reports' },
  { name: 'Marketplace', icon: 'store', path: '/wexo-marketplace', hidden: true },
  { name: 'Budget Planner', icon: 'piggy-bank', path: '/wexo-budget-new' },
  { name: 'Subscriptions', icon: 'account-recovery', path: '/wexo-budget/subscriptions', hidden: true },
  { name: 'Schedules', icon: 'calendar', path: '/wexo-budget/scheduled' },
  { name: 'Smart Insights', icon: 'lightbulb', path: '/wexo-budget/insights' },
  { name: 'Bills Calendar', icon: 'calendar', path: '/wexo-budget/calendar' },
  { name: 'Goals', icon: 'target', path: '/wexo-goals' },
  { name: 'Financial Planner', icon: 'plant', path: '/wexo-simulator' },
  { name: 'Manual Accounts', icon: 'home', path: '/wexo-accounts/manual', hidden: true },
  { name: 'Household', icon: 'users', path: '/wexo-household', hidden: true },
  { name: 'Templates', icon: 'lightbulb', path: '/wexo-use-cases', hidden: true },
  { name: 'Ask Wexo', icon: 'bot', path: '/wexo-chat' },
  { name: 'Bugs & Features', icon: 'bug', path: '/wexo-feedback', hidden: true },
];

/** The link that sits apart, below the list. */
export const SETTINGS_ITEM: NavItem = { name: 'Settings', icon: 'settings', path: '/wexo-settings' };
