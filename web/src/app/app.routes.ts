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
import { BudgetInsights } from './budget/insights/insights';
import { BudgetScheduledTasks } from './budget/scheduled-tasks/scheduled-tasks';
import { BudgetSubscriptions } from './budget/subscriptions/subscriptions';
import { BudgetTransactions } from './budget/transactions/budget-transactions';
import { Chat } from './chat/chat';
import { Connections } from './connections/connections';
import { adminGuard } from './core/auth/admin.guard';
import { authGuard } from './core/auth/auth.guard';
import { pageTitle } from './core/routing/page-title';
import { Dashboard } from './dashboard/dashboard';
import { Household } from './household/household';
import { Layout } from './layout/layout';
import { Marketplace } from './marketplace/marketplace';
import { NotFound } from './not-found/not-found';
import { NotificationRules } from './settings/notifications/notification-rules';
import { Scanner } from './scanner/scanner';
import { Settings } from './settings/settings';
import { ForgotPassword } from './sign-in/forgot-password';
import { Login } from './sign-in/login';
import { VerifyEmail } from './sign-in/verify-email';
import { BulkEdit } from './transactions/bulk-edit/bulk-edit';
import { Export } from './transactions/export/export';
import { Feedback } from './feedback/feedback';
import { Import } from './transactions/import/import';
import { SkillsCatalog } from './skills/skills-catalog';
// ---- tasks area and webhooks
import { TasksHistory } from './tasks/history/tasks-history';
import { JobDetail } from './tasks/jobs/job-detail';
import { TasksJobs } from './tasks/jobs/tasks-jobs';
import { TasksLayout } from './tasks/tasks-layout';
import { Webhooks } from './webhooks/webhooks';
import { TransactionsPage } from './transactions/page/transactions-page';
import { UseCases } from './use-cases/use-cases';
// goals and the budget planner
import { BudgetPlanner } from './budget-planner/budget-planner';
import { Goals } from './goals/goals';
// The financial planner.
import { Decision } from './planner/decision/decision';
import { Simulator } from './planner/frame/simulator';
import { Plan } from './planner/plan/plan';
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
      // ---- subscriptions, smart insights, scheduled tasks and the smart scanner ----
      { path: 'wexo-budget/subscriptions', component: BudgetSubscriptions, title: pageTitle('Subscriptions') },
      { path: 'wexo-budget/insights', component: BudgetInsights, title: pageTitle('Smart Insights') },
      { path: 'wexo-budget/scheduled', component: BudgetScheduledTasks, title: pageTitle('Scheduled Tasks') },
      { path: 'wexo-scanner', component: Scanner, title: pageTitle('Smart Scanner') },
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
      // ---- tasks area and webhooks ----
      {
        path: 'wexo-tasks',
        component: TasksLayout,
        children: [
          { path: '', redirectTo: 'history', pathMatch: 'full' },
          { path: 'history', component: TasksHistory, title: pageTitle('Runs') },
          { path: 'jobs', component: TasksJobs, title: pageTitle('Scheduled') },
          { path: 'jobs/:id', component: JobDetail, title: pageTitle('Job Detail') },
          { path: 'scheduled', redirectTo: 'jobs', pathMatch: 'full' },
          { path: 'queue', redirectTo: 'jobs', pathMatch: 'full' },
        ],
      },
      { path: 'wexo-history', redirectTo: 'wexo-tasks/history', pathMatch: 'full' },
      { path: 'wexo-schedules', redirectTo: 'wexo-tasks/scheduled', pathMatch: 'full' },
      { path: 'schedules', redirectTo: 'wexo-tasks/jobs', pathMatch: 'full' },
      { path: 'wexo-webhooks', component: Webhooks, title: pageTitle('Webhooks') },
      // ---- the marketplace: one screen per section, each kept when left ----
      { path: 'wexo-marketplace', component: Marketplace, title: pageTitle('Marketplace'), data: { section: 'browse' } },
      { path: 'wexo-marketplace/purchases', component: Marketplace, title: pageTitle('My Purchases'), data: { section: 'my-purchases' } },
      { path: 'wexo-marketplace/requests', component: Marketplace, title: pageTitle('Request Skill'), data: { section: 'request-skill' } },
      { path: 'wexo-marketplace/sell', component: Marketplace, title: pageTitle('Sell a Skill'), data: { section: 'sell-skill' } },
      { path: 'wexo-marketplace/my-skills', component: Marketplace, title: pageTitle('My Skills'), data: { section: 'my-skills' } },
      { path: 'wexo-marketplace/profile', component: Marketplace, title: pageTitle('Developer Profile'), data: { section: 'profile' } },
      { path: 'wexo-marketplace/earnings', component: Marketplace, title: pageTitle('Earnings'), data: { section: 'earnings' } },
      { path: 'wexo-developer', redirectTo: 'wexo-marketplace/earnings', pathMatch: 'full' },
      // ---- goals and the budget planner ----
      { path: 'wexo-goals', component: Goals, title: pageTitle('Goals') },
      { path: 'wexo-budget-new', component: BudgetPlanner, title: pageTitle('Budget Planner') },
      // ---- the financial planner ----
      {
        path: 'wexo-simulator',
        component: Simulator,
        title: pageTitle('Financial Planner'),
        children: [
          { path: '', redirectTo: 'plan', pathMatch: 'full' },
          { path: 'plan', component: Plan, title: pageTitle('My Plan') },
          { path: 'decide', component: Decision, title: pageTitle('Can I Afford It') },
          { path: 'forecast', redirectTo: 'plan', pathMatch: 'full' },
          { path: 'what-if', redirectTo: 'plan', pathMatch: 'full' },
        ],
      },
      { path: '', redirectTo: 'wexo-dashboard', pathMatch: 'full' },
    ],
  },
  // ---- any other address ------------------------------------------------------
  { path: '**', component: NotFound, title: pageTitle('Not Found') },
];
