import { Routes } from '@angular/router';

import { Account } from './account/account';
import { Admin } from './admin/admin';
import { TaskAnalytics } from './analytics/task-analytics';
import { MyInfo } from './account/my-info/my-info';
import { BudgetAccounts } from './accounts/accounts';
import { ManualAccounts } from './accounts/manual/manual-accounts';
import { BillsCalendar } from './budget/calendar/bills-calendar';
import { BudgetLayout } from './budget/layout/budget-layout';
import { BudgetReports } from './budget/reports/reports';
import { BudgetRollover } from './budget/rollover/budget-rollover';
import { BudgetRules } from './budget/rules/rules';
import { BudgetTransactions } from './budget/transactions/budget-transactions';
import { Chat } from './chat/chat';
import { Connections } from './connections/connections';
import { adminGuard } from './core/auth/admin.guard';
import { authGuard } from './core/auth/auth.guard';
import { pageTitle } from './core/routing/page-title';
import { Dashboard } from './dashboard/dashboard';
import { Household } from './household/household';
import { Layout } from './layout/layout';
import { NotFound } from './not-found/not-found';
import { NotificationRules } from './settings/notifications/notification-rules';
import { Settings } from './settings/settings';
import { ForgotPassword } from './sign-in/forgot-password';
import { Login } from './sign-in/login';
import { VerifyEmail } from './sign-in/verify-email';
import { BulkEdit } from './transactions/bulk-edit/bulk-edit';
import { Export } from './transactions/export/export';
import { Feedback } from './feedback/feedback';
import { Import } from './transactions/import/import';
import { SkillsCatalog } from './skills/skills-catalog';
import { TransactionsPage } from './transactions/page/transactions-page';
import { UseCases } from './use-cases/use-cases';
import { Workflows } from './workflows/workflows';

/** Every address of the page and its screen; the first route whose path matches wins. */
export const routes: Routes = [
  // ---- sign-in screens, outside the layout ----------------------------------
  { path: 'login', component: Login, title: pageTitle('Sign In') },
  { path: 'verify-email', component: VerifyEmail, title: pageTitle('Verify Email') },
  { path: 'forgot-password', component: ForgotPassword, title: pageTitle('Forgot Password') },
  { path: 'setup', redirectTo: '', pathMatch: 'full' },
  // ---- the signed-in area: every screen inside the layout ------------------
  // Its screens join as they are built; the dashboard is where the area opens.
  {
    path: '',
    component: Layout,
    canActivate: [authGuard],
    children: [
      { path: 'wexo-dashboard', component: Dashboard, title: pageTitle('Dashboard') },
      { path: 'wexo-chat', component: Chat, title: pageTitle('Wexo Agent') },
      { path: 'wexo-connections', component: Connections, title: pageTitle('Connections') },
      { path: 'wexo-accounts', component: BudgetAccounts, title: pageTitle('Accounts') },
      { path: 'wexo-reports', component: BudgetReports, title: pageTitle('Reports') },
      { path: 'wexo-transactions', component: TransactionsPage, title: pageTitle('Transactions') },
      { path: 'wexo-transactions/import', component: Import, title: pageTitle('Import Transactions') },
      { path: 'wexo-transactions/export', component: Export, title: pageTitle('Export Transactions') },
      { path: 'wexo-transactions/bulk-edit', component: BulkEdit, title: pageTitle('Bulk Edit') },
      { path: 'wexo-budget/calendar', component: BillsCalendar, title: pageTitle('Bills Calendar') },
      {
        path: 'wexo-budget',
        component: BudgetLayout,
        children: [
          { path: '', redirectTo: 'reports', pathMatch: 'full' },
          { path: 'reports', component: BudgetReports, title: pageTitle('Reports') },
          { path: 'transactions', component: BudgetTransactions, title: pageTitle('Transactions') },
          { path: 'rules', component: BudgetRules, title: pageTitle('Rules') },
          { path: 'rollover', component: BudgetRollover, title: pageTitle('Budget Rollover') },
          { path: 'accounts', redirectTo: '/wexo-accounts' },
        ],
      },
      { path: 'wexo-accounts/manual', component: ManualAccounts, title: pageTitle('Manual Accounts') },
      { path: 'wexo-household', component: Household, title: pageTitle('Household') },
      { path: 'wexo-settings', redirectTo: 'wexo-settings/account', pathMatch: 'full' },
      { path: 'wexo-settings/appearance', component: Settings, title: pageTitle('Appearance'), data: { section: 'appearance' } },
      { path: 'wexo-settings/llm', component: Settings, title: pageTitle('LLM Providers'), data: { section: 'llm' } },
      { path: 'wexo-settings/profile', component: Settings, title: pageTitle('Profile'), data: { section: 'profile' } },
      { path: 'wexo-settings/security', component: Settings, title: pageTitle('Security'), data: { section: 'security' } },
      { path: 'wexo-settings/help', component: Settings, title: pageTitle('Help & Setup'), data: { section: 'help' } },
      { path: 'wexo-settings/general', redirectTo: 'wexo-settings/account', pathMatch: 'full' },
      { path: 'wexo-settings/account', component: Account, title: pageTitle('Account') },
      { path: 'wexo-settings/my-info', component: MyInfo, title: pageTitle('Identity & Data') },
      { path: 'wexo-settings/relay', component: Settings, title: pageTitle('Remote Access'), data: { section: 'relay' } },
      { path: 'wexo-settings/firewall', component: Settings, title: pageTitle('Firewall'), data: { section: 'firewall' } },
      { path: 'wexo-settings/trust', component: Settings, title: pageTitle('Trust & Memory'), data: { section: 'trust' } },
      { path: 'wexo-settings/notifications', component: NotificationRules, title: pageTitle('Notifications') },
      { path: 'wexo-account', redirectTo: 'wexo-settings/account', pathMatch: 'full' },
      // ---- admin console, task analytics, feedback board, workflows ----
      { path: 'wexo-settings/analytics', component: TaskAnalytics, title: pageTitle('Analytics') },
      { path: 'wexo-feedback', redirectTo: 'wexo-feedback/bugs', pathMatch: 'full' },
      { path: 'wexo-feedback/bugs', component: Feedback, title: pageTitle('Bug Reports'), data: { section: 'bug' } },
      { path: 'wexo-feedback/features', component: Feedback, title: pageTitle('Feature Requests'), data: { section: 'feature' } },
      { path: 'wexo-admin', component: Admin, title: pageTitle('Admin'), canActivate: [adminGuard] },
      { path: 'wexo-analytics', redirectTo: 'wexo-settings/analytics', pathMatch: 'full' },
      { path: 'wexo-workflows', component: Workflows, title: pageTitle('Workflows') },
      // ---- end of admin console, task analytics, feedback board, workflows ----
      { path: 'wexo-use-cases', component: UseCases, title: pageTitle('Templates') },
      { path: 'wexo-skills', component: SkillsCatalog, title: pageTitle('Skills') },
      { path: '', redirectTo: 'wexo-dashboard', pathMatch: 'full' },
    ],
  },
  // ---- any other address ------------------------------------------------------
  { path: '**', component: NotFound, title: pageTitle('Not Found') },
];
