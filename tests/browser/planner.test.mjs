// The financial planner against the real program over a stored ledger: the
// fake bank linked (one checking account with its balance) and the household
// sample imported, in Los Angeles time. The plan screen gathers the ledger's figures and exports them as
// CSV; with a fake language-model provider configured it asks for a plan
// (goals_json empty without goals, the goals' JSON with them) and renders
// the plan the provider wrote; the decision tab asks the cash-flow simulator
// about a purchase and draws its forecast with the uncertainty band.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { fakeBankForSuite, linkBank } from './fake-bank.mjs';
import { startFakeProvider } from './fake-provider.mjs';
import { importSample } from './sample-ledger.mjs';
import { screenshotStates } from './screenshots.mjs';
import { signedInSuite, visit } from './signed-in.mjs';
import { answer, settledValue, squash, texts, trackInvokes } from './suite.mjs';

const ADA = { name: 'Ada Lovelace', email: 'ada.planner@example.com', password: 'Analytical-Engine-1843' };
const KEY = 'sk-test-planner-1234567890';

/** The plan the fake provider answers, already in the page's shape. */
const PLAN = {
  summary: 'Steady income with room to save more.',
  risk_assessment: { score: 72, label: 'Good', factors: ['Positive cash flow', 'No high-interest debt'] },
  monthly_savings_target: { total: 1250, rationale: 'Save a fifth of income.', emergency_portion: 500, goals_portion: 450, retirement_portion: 300 },
  action_items: [
    { priority: 1, title: 'Open a high-yield savings account', timeline: 'This week', details: 'Move idle cash.' },
    { priority: 3, title: 'Review subscriptions', timeline: 'This month', details: 'Cancel what you do not use.' },
    { priority: 5, title: 'Rebalance yearly', timeline: 'Next 6 months', details: 'Keep the mix on target.' },
  ],
  debt_strategy: { approach: 'N/A', monthly_payment: 0, details: 'No debt to pay off.' },
  savings_plan: { emergency_fund_target: 18000, emergency_fund_monthly: 500, emergency_fund_months_to_goal: 36, details: 'Three months first.' },
  investment_allocation: [{ vehicle: 'Index funds', percent: 60, monthly_amount: 180, rationale: 'Broad and cheap.' }],
  retirement_projection: {
    readiness_score: 39,
    projected_balance: 1250000,
    projected_balance_low: 950,
    projected_balance_high: 45600,
    monthly_retirement_income: 4100,
    recommended_contribution: 800,
    details: 'Raise contributions.',
    actions: ['Take the full employer match'],
  },
  goal_funding: [{ goal: 'Emergency Fund', monthly_allocation: 450, details: 'Monthly transfer.', projected_completion: '17 months' }],
};

const GOALS = [
  {
    id: '6f1c2b9e-0d5c-4f0e-9f59-2d1f0c8a7b11',
    name: 'Emergency Fund',
    icon: 'shield',
    color: '#ef4444',
    type: 'save-up',
    targetAmount: 10000,
    savedAmount: 2500,
    monthlyContribution: 300,
    targetDate: '2027-06-30',
    createdAt: '2026-11-01T10:00:00.000Z',
  },
];

const whole = (value) => `$${Math.round(Math.abs(value)).toLocaleString('en-US')}`;

/** The arguments of the next `cmd` the page sends, with its answer. */
function nextCommand(page, cmd) {
  return page
    .waitForResponse(
      (response) => new URL(response.url()).pathname === '/__ipc/invoke' && JSON.parse(response.request().postData() ?? '{}').cmd === cmd,
      { timeout: 120_000 },
    )
    .then(async (response) => ({ sent: JSON.parse(response.request().postData()).args, answer: await response.json() }));
}

/** The average of `field` over the three months before `thisMonth` where it is above 0. */
function average(summaries, thisMonth, field) {
  const months = Object.keys(summaries).sort().filter((key) => key < thisMonth).slice(-3);
  const values = months.map((key) => summaries[key][field]).filter((value) => value > 0);
  return values.length === 0 ? 0 : values.reduce((sum, value) => sum + value, 0) / values.length;
}

describe('financial planner', () => {
  const outside = { provider: undefined };
  before(async () => {
    outside.provider = await startFakeProvider({ acceptedKey: KEY, reply: JSON.stringify(PLAN) });
  });
  after(async () => {
    await outside.provider?.stop();
  });
  const bank = fakeBankForSuite();
  const suite = signedInSuite(ADA, {
    portRanges: bank.portRanges,
    // The fake bank writes the settings with its own certificate authority; the
    // provider's joins it, and OpenAI requests go to the provider.
    prepare: async (home) => {
      const env = await bank.prepare(home);
      const settingsPath = join(home, '.wexo', 'settings.json');
      const settings = JSON.parse(await readFile(settingsPath, 'utf8'));
      const bundle = join(home, 'test-cas.pem');
      await writeFile(bundle, `${await readFile(settings['tls.ca_file'], 'utf8')}\n${await readFile(outside.provider.caFile, 'utf8')}`);
      await writeFile(settingsPath, JSON.stringify({ ...settings, 'tls.ca_file': bundle, 'llm.openai_origin': outside.provider.origin }));
      return env;
    },
  });

  it('gathers the ledger, exports it, asks for a plan with and without goals, and checks a purchase', async () => {
    const { page } = await suite.signedIn({ timezoneId: 'America/Los_Angeles' });
    await linkBank(suite.browser, page, bank.state);
    assert.ok((await importSample(page)) > 1000);
    /** The page's local today, "YYYY-MM-DD". */
    const today = await page.evaluate(() => {
      const now = new Date();
      return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    });

    // ---- the plan inputs, without a language model ----
    const quiet = trackInvokes(page);
    await visit(page, suite.wexo.origin, '/wexo-simulator', 'app-plan .plan-figures');
    assert.equal(new URL(page.url()).pathname, '/wexo-simulator/plan');
    assert.equal(await page.title(), 'My Plan | Wexo App');
    assert.deepEqual(await texts(page.locator('app-simulator .planner-tab')), ['My Plan', 'Can I Afford It?']);
    // The analysis follows the dashboard; its recurring charges fill the list, largest first.
    await page.locator('app-plan [data-section="expenses"] .entry-row').first().waitFor({ timeout: 120_000 });
    // The live dashboard and the analysis after it have come; the analysis the page took is the stored one.
    await quiet.settled(3_000);
    const analysis = await answer(page, 'teller_smart_analyze', {});
    // The planner's charges, or the active ones of the recurring-charge detector when it has none.
    const listed = analysis.planner.recurring_charges.length > 0
      ? analysis.planner.recurring_charges
      : analysis.recurring.recurring_charges.filter((c) => c.is_active !== false);
    const charges = listed
      .filter((c) => (c.name || c.merchant))
      .map((c) => Math.abs(Number(String(c.amount ?? c.monthly_amount).replace(/[^0-9.-]/g, ''))))
      .filter((amount) => amount > 0)
      .sort((a, b) => b - a);
    assert.ok(charges.length > 6, 'the sample has more charges than the folded list shows');
    assert.deepEqual(
      await texts(page.locator('app-plan [data-section="expenses"] .entry-amount')),
      charges.slice(0, 5).map((amount) => `${whole(amount)}/mo`),
    );
    assert.equal(squash(await page.getByRole('button', { name: /^Show all/ }).innerText()), `Show all ${charges.length} charges`);
    const income = average(analysis.monthly_summaries, today.slice(0, 7), 'income');
    const spending = average(analysis.monthly_summaries, today.slice(0, 7), 'expenses');
    const rate = income <= 0 ? 0 : Math.round(((income - spending) / income) * 100);
    const figures = page.locator('app-plan .plan-figures .stat-card');
    assert.deepEqual(await texts(figures.locator('.stat-label')), ['Cash & Savings', 'Monthly Income', 'Monthly Spending', 'Net Cash Flow']);
    const values = await texts(figures.locator('.stat-value'));
    assert.equal(values[0], '$1,523', 'the bank account holds the balance');
    assert.deepEqual(values.slice(1, 3), [whole(income), whole(spending)]);
    assert.equal(values[3], `${income - spending < 0 ? '-' : ''}${whole(income - spending)}/mo`);
    assert.equal(squash(await figures.nth(3).locator('.stat-sub').innerText()), `${rate}% savings rate`);
    assert.equal(squash(await page.locator('app-plan .llm-notice .banner-text strong').innerText()), 'AI Provider Required');
    assert.equal(await page.getByRole('button', { name: 'Regenerate' }).count(), 0);
    await screenshotStates(page, 'planner-gather');

    // A manual account whose name needs quoting, then the CSV.
    await page.getByRole('button', { name: 'Add account' }).click();
    await page.getByRole('textbox', { name: 'Account name' }).fill('Brokerage, "taxable"');
    await page.getByRole('spinbutton', { name: 'Balance' }).fill('2500');
    await page.getByRole('button', { name: 'Done' }).click();
    const started = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export CSV' }).click();
    const download = await started;
    assert.match(download.suggestedFilename(), /^wexo-plan-\d{4}-\d{2}-\d{2}\.csv$/);
    assert.ok([new Date(Date.now() - 60_000), new Date()].some((d) => download.suggestedFilename() === `wexo-plan-${d.toISOString().slice(0, 10)}.csv`));
    const csv = await readFile(await download.path(), 'utf8');
    const lines = csv.split('\n');
    assert.equal(csv.includes('\r'), false, 'lines end with a line feed only');
    assert.equal(lines[0], 'Section,Name,Type,Amount');
    assert.ok(lines.includes('Savings & Investments,"Brokerage, ""taxable""",Checking/Savings,2500.00'), csv);
    assert.ok(lines.includes('Summary,Cash & Savings,,4023.45'), csv);
    assert.ok(lines.includes(`Summary,Savings Rate %,,${rate}`), csv);
    assert.deepEqual(lines.slice(lines.indexOf('') + 1, lines.indexOf('') + 2), ['Summary,,,']);

    // ---- a language model configured: the plan without goals ----
    await answer(page, 'save_llm_config', {
      config: { provider: 'openai', model: 'gpt-4.1', base_url: '', tiers: { power: { provider: 'openai', model: 'gpt-4.1' }, balanced: { provider: 'openai', model: 'gpt-4o-mini' } }, provider_keys: { openai: KEY } },
    });
    await visit(page, suite.wexo.origin, '/wexo-simulator/plan', 'app-plan .plan-figures');
    // The plan shows the savings rate of the analysis, which comes after the screen.
    await figures.nth(3).locator('.stat-sub', { hasText: `${rate}% savings rate` }).waitFor({ timeout: 60_000 });
    const generate = page.getByRole('button', { name: 'Generate My Financial Plan' });
    await generate.waitFor();
    assert.equal(await generate.isDisabled(), true, 'no risk tolerance chosen yet');
    await page.getByRole('radio', { name: /Moderate/ }).click();
    await page.locator('app-plan textarea').fill('Expecting a raise');
    const planned = nextCommand(page, 'financial_plan_generate');
    await generate.click();
    const first = await planned;
    assert.equal(first.sent.goals_json, '', 'no goals: the empty text, not an empty list');
    assert.deepEqual([first.sent.risk_tolerance, first.sent.additional_context], ['moderate', 'Expecting a raise']);
    assert.deepEqual(JSON.parse(first.sent.retirement_json), { current_age: null, target_age: null, savings: null, monthly_contribution: null, employer_match: null });
    await page.locator('app-plan-result .health-card').waitFor();
    assert.equal(await page.title(), 'My Plan | Wexo App');

    const result = page.locator('app-plan-result');
    assert.equal(squash(await result.locator('.health-card h2').innerText()), 'Financial Health: Good');
    assert.match(await result.locator('.health-card').getAttribute('class'), /band-good/);
    assert.deepEqual(await texts(result.locator('.factor-chip')), PLAN.risk_assessment.factors);
    assert.deepEqual(await texts(result.locator('.stat-card .stat-value')), [`${rate}%`, '$500/mo', '$0/mo', '39%']);
    assert.equal(squash(await result.locator('.stat-card .stat-sub').nth(2).innerText()), 'N/A');
    assert.equal(await result.locator('.debt-card').count(), 0, 'an approach of "N/A" has no debt card');
    assert.equal(squash(await result.locator('.target-total').innerText()), '$1,250/mo');
    assert.deepEqual(await texts(result.locator('.priority-badge')), ['1', '3', '5']);
    const badgeColours = await result.locator('.priority-badge').evaluateAll((badges) => badges.map((b) => getComputedStyle(b).backgroundColor));
    assert.deepEqual(badgeColours, ['rgb(220, 38, 38)', 'rgb(217, 119, 6)', 'rgb(107, 114, 128)']);
    assert.equal(squash(await result.locator('.action-item').first().locator('p').innerText()), 'Move idle cash.');
    assert.equal(squash(await result.locator('.allocation-percent').innerText()), '60%');
    const projected = result.locator('.retirement-figures > div').nth(1);
    assert.equal(squash(await projected.innerText()), 'Projected Balance $1.3M $950 — $46K');
    assert.match(await result.locator('.readiness').getAttribute('class'), /band-text-poor/);
    assert.equal(squash(await result.locator('.goal-row small').innerText()), 'Target: 17 months');
    await screenshotStates(page, 'planner-result');

    // ---- "Regenerate" goes back to the inputs; with a stored goal the plan gets its JSON ----
    await page.evaluate((goals) => localStorage.setItem('wexo_goals', JSON.stringify(goals)), GOALS);
    await visit(page, suite.wexo.origin, '/wexo-simulator/plan', 'app-plan .plan-figures');
    assert.deepEqual(await texts(page.locator('app-plan .goal-chip')), ['Emergency Fund $10,000']);
    assert.equal(await page.locator('app-plan textarea').inputValue(), 'Expecting a raise', 'the inputs are kept for the session');
    const again = nextCommand(page, 'financial_plan_generate');
    await page.getByRole('button', { name: 'Generate My Financial Plan' }).click();
    const second = await again;
    assert.deepEqual(JSON.parse(second.sent.goals_json), [
      { name: 'Emergency Fund', type: 'save-up', target: 10000, saved: 2500, monthly: 300, targetDate: '2027-06-30' },
    ]);
    await page.locator('app-plan-result .health-card').waitFor();
    await page.getByRole('button', { name: 'Regenerate' }).click();
    await page.getByRole('button', { name: 'View last plan' }).click();
    await page.locator('app-plan-result .health-card').waitFor();

    // ---- the purchase decision ----
    await page.locator('app-simulator .planner-tab', { hasText: 'Can I Afford It?' }).click();
    await page.locator('app-decision .decision-form').waitFor();
    assert.equal(await page.title(), 'Can I Afford It | Wexo App');
    assert.equal(await page.getByRole('button', { name: 'Regenerate' }).count(), 0, 'the plan\'s buttons leave with it');
    assert.equal(await page.getByRole('button', { name: 'Export CSV' }).count(), 0);
    const check = page.getByRole('button', { name: 'Check Affordability' });
    assert.equal(await check.isDisabled(), true);
    await screenshotStates(page, 'planner-decision-form');
    await page.locator('#decision-amount').fill('250');
    await page.locator('#decision-description').fill('New laptop');
    await page.locator('#decision-recurring').selectOption('monthly');
    const decided = nextCommand(page, 'simulator_decide');
    await check.click();
    const decision = await decided;
    assert.deepEqual(decision.sent, { amount: 250, date: today, description: 'New laptop', recurring: 'monthly' });
    await page.locator('app-decision .verdict-card').waitFor();
    const verdict = decision.answer;
    const kind = typeof verdict.verdict === 'string' ? verdict.verdict : Object.keys(verdict.verdict)[0];
    const titles = { Comfortable: 'You can afford this', Tight: 'Tight, but possible', Risky: 'Risky', CantAfford: "Can't afford this right now" };
    assert.equal(squash(await page.locator('app-decision .verdict-title').innerText()), titles[kind]);
    assert.equal(squash(await page.locator('app-decision .verdict-suggestion').innerText()), squash(verdict.suggestion));
    const signed = (value) => `${Math.round(value) < 0 ? '-' : ''}${whole(value)}`;
    assert.deepEqual(await texts(page.locator('app-decision .stat-value')), [
      signed(verdict.current_balance),
      signed(verdict.balance_after_purchase),
      String(verdict.days_of_runway_before),
      String(verdict.days_of_runway_after),
    ]);
    // The forecast: three series (the prediction and its band), drawn over the 90 days.
    assert.equal(verdict.forecast_with.length, 90);
    const chart = page.locator('app-decision app-timeline-chart');
    await chart.locator('.apexcharts-series path').first().waitFor();
    assert.equal(await chart.locator('.apexcharts-area-series .apexcharts-series').count(), 3);
    assert.deepEqual(await texts(chart.locator('.apexcharts-legend-text')), ['Predicted', 'Optimistic', 'Pessimistic']);
    await screenshotStates(page, 'planner-decision-result');

    await page.getByRole('button', { name: 'Back' }).click();
    await settledValue(page.locator('#decision-amount'), '250');
  });
});
