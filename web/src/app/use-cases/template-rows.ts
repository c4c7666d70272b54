/**
 * The ready-made questions of the templates screen, by category: each row is
 * a title, one short sentence on what it shows, and the question as the user
 * would ask it. Ids are "bk_" + the category's key + "_" + the position.
 */

export type TemplateRow = readonly [title: string, description: string, prompt: string];

export interface TemplateGroup {
  category: string;
  /** The key in the template ids. */
  key: string;
  rows: readonly TemplateRow[];
}

export const TEMPLATE_GROUPS: readonly TemplateGroup[] = [
  {
    category: 'daily',
    key: 'daily',
    rows: [
      ["Today's Expenses", 'See everything you spent today with amounts and categories.', 'What did I spend money on today? Show each transaction with the amount and category.'],
      ["Yesterday's Spending", 'A quick look back at yesterday.', 'How much did I spend yesterday, and on what?'],
      ['This Week So Far', 'Your spending since Monday.', 'How much have I spent so far this week?'],
      ['Last 7 Days', 'Every charge of the past week.', 'Show my transactions from the last 7 days.'],
      ['Weekend Spending', 'How much went out on Saturday and Sunday.', 'How much did I spend this past weekend?'],
      ['Largest Purchase Today', 'The biggest charge of the day.', 'What was my largest purchase today?'],
      ['Any Spending Today?', 'Check whether anything was charged today.', 'Did I spend any money today?'],
      ['Last 3 Days', 'The past three days at a glance.', 'Show my spending for the last 3 days.'],
      ['Smallest Charge Today', 'The smallest amount charged today.', 'What was the smallest charge on my accounts today?'],
      ['What Did I Buy This Week?', 'A list of this week’s purchases.', 'What did I buy this week? List each purchase.'],
    ],
  },
  {
    category: 'monthly',
    key: 'monthly',
    rows: [
      ["This Month's Total", 'Everything spent this month so far.', 'How much have I spent this month?'],
      ["Last Month's Total", 'What last month cost you.', 'How much did I spend last month in total?'],
      ['Month-over-Month', 'This month against last month.', 'How does my spending this month compare to last month?'],
      ['Daily Average', 'What an average day costs.', 'What is my average daily spending this month?'],
      ['Spending vs Last Month Pace', 'Are you ahead of last month’s pace?', 'Am I spending faster than I did by this point last month?'],
      ['Highest Spending Day', 'The most expensive day of the month.', 'Which day this month did I spend the most?'],
      ['Transaction Count', 'How many charges this month.', 'How many transactions have I made this month?'],
      ['Last 3 Months Trend', 'The direction of the last three months.', 'Show my spending for each of the last 3 months.'],
      ['Am I Spending More?', 'Whether spending is going up.', 'Am I spending more this month than usual?'],
      ['Monthly Summary', 'Income, spending and what is left.', 'Give me a summary of this month: income, spending and what is left.'],
    ],
  },
  {
    category: 'categories',
    key: 'cat',
    rows: [
      ['Top Spending Categories', 'Where most of your money goes.', 'What are my top spending categories this month?'],
      ['Where Does My Money Go?', 'Spending broken down by category.', 'Where is my money going? Break it down by category.'],
      ['Category Breakdown This Month', 'Each category’s total this month.', 'Show my spending by category for this month.'],
      ['Category Breakdown Last Month', 'Each category’s total last month.', 'Show my spending by category for last month.'],
      ['Categories This Month', 'Which categories you spent in.', 'Which categories did I spend money in this month?'],
      ['Category That Increased Most', 'The category that grew the most.', 'Which spending category increased the most compared to last month?'],
      ['Category That Decreased Most', 'The category you cut back on.', 'Which spending category decreased the most compared to last month?'],
      ['Percentage Breakdown', 'Each category as a share of the total.', 'What percentage of my spending goes to each category?'],
      ['Unused Categories', 'Categories with no spending lately.', 'Which categories did I spend nothing in this month compared to last month?'],
      ['Rank All Categories', 'Every category from largest to smallest.', 'Rank all my spending categories from highest to lowest this month.'],
      ['How Many Categories?', 'How spread out your spending is.', 'How many different categories did I spend money in this month?'],
      ['Side-by-Side Comparison', 'This month and last month by category.', 'Compare my category spending this month and last month side by side.'],
    ],
  },
  {
    category: 'food',
    key: 'food',
    rows: [
      ['Dining This Month', 'What eating out cost this month.', 'How much have I spent on dining out this month?'],
      ['Restaurants vs Last Month', 'Restaurant spending against last month.', 'How does my restaurant spending compare to last month?'],
      ['Coffee Spending', 'What the coffee habit costs.', 'How much have I spent on coffee this month?'],
      ['Grocery Spending', 'This month’s grocery bill.', 'How much did I spend on groceries this month?'],
      ['Groceries vs Last Month', 'Groceries against last month.', 'Am I spending more on groceries than last month?'],
      ['Fast Food Spending', 'Quick meals add up.', 'How much have I spent on fast food this month?'],
      ['Food Delivery Charges', 'Delivery orders and their cost.', 'Show my food delivery charges this month.'],
      ['Average Meal Cost', 'What a meal out costs on average.', 'What is the average cost of my restaurant meals this month?'],
      ['Most Expensive Restaurant', 'Your priciest meal out.', 'Which restaurant did I spend the most at this month?'],
      ['Food & Dining Total', 'Groceries and dining together.', 'What is my total food and dining spending this month?'],
    ],
  },
  {
    category: 'shopping',
    key: 'shop',
    rows: [
      ['Amazon Purchases', 'Everything bought on Amazon.', 'Show my Amazon purchases this month.'],
      ['Online Shopping Total', 'What online shopping cost.', 'How much did I spend shopping online this month?'],
      ['Clothing Spending', 'Clothes and shoes this month.', 'How much have I spent on clothing this month?'],
      ['Top Merchants', 'The shops you pay most.', 'Which merchants have I spent the most with this month?'],
      ['Largest Shopping Purchase', 'Your biggest shopping charge.', 'What was my largest shopping purchase this month?'],
      ['Retail Spending Trend', 'Shopping over the last few months.', 'Show my shopping spending for each of the last 3 months.'],
      ['Returns & Refunds', 'Money that came back.', 'Show the refunds and returns credited to my accounts this month.'],
      ['Shopping This vs Last Month', 'Shopping against last month.', 'How does my shopping spending compare to last month?'],
    ],
  },
  {
    category: 'transport',
    key: 'transport',
    rows: [
      ['Gas / Fuel Spending', 'What filling up cost.', 'How much did I spend on gas this month?'],
      ['Uber / Lyft Charges', 'Rides and their cost.', 'Show my Uber and Lyft charges this month.'],
      ['Total Transportation', 'All getting-around costs.', 'What is my total transportation spending this month?'],
      ['Parking Expenses', 'Parking fees this month.', 'How much have I spent on parking this month?'],
      ['Toll Charges', 'Tolls paid this month.', 'Show my toll charges this month.'],
      ['All Transport Charges', 'Every transport charge listed.', 'List all my transportation charges this month.'],
      ['Transport vs Last Month', 'Transport against last month.', 'How does my transportation spending compare to last month?'],
      ['Average Weekly Gas', 'Fuel cost per week.', 'What is my average weekly spending on gas?'],
    ],
  },
  {
    category: 'bills',
    key: 'bills',
    rows: [
      ['Upcoming Bills', 'Recurring charges coming soon.', 'What recurring bills do I have coming up? Show the expected amounts and dates.'],
      ['Monthly Bill Total', 'What your bills add up to.', 'How much do my bills add up to each month?'],
      ['Electric / Power Bill', 'Your latest power bill.', 'How much was my electric bill this month?'],
      ['Internet & Phone', 'Connectivity costs.', 'How much am I paying for internet and phone each month?'],
      ['Insurance Payments', 'Premiums you pay.', 'Show my insurance payments over the last few months.'],
      ['Bills Paid This Month', 'Which bills have gone out.', 'Which bills have I paid this month?'],
      ['Bills Due Next Week', 'What is due in the next seven days.', 'Which bills are due next week?'],
      ['Average Utility Cost', 'Utilities on average.', 'What is my average monthly utility cost?'],
      ['Fixed Monthly Expenses', 'The costs that never change.', 'What are my fixed monthly expenses?'],
      ['Most Expensive Bill', 'Your largest recurring bill.', 'Which of my bills is the most expensive?'],
    ],
  },
  {
    category: 'subscriptions',
    key: 'sub',
    rows: [
      ['All My Subscriptions', 'Every subscription you pay for.', 'What are all my subscriptions and recurring charges?'],
      ['Entertainment Subscriptions', 'Streaming, music and games.', 'Which entertainment subscriptions am I paying for?'],
      ['Software Subscriptions', 'Apps and online services.', 'Which software subscriptions am I paying for?'],
      ['Total Subscription Cost', 'What they cost each month.', 'How much do my subscriptions cost in total each month?'],
      ['Annual Subscription Total', 'What they cost over a year.', 'How much do my subscriptions cost per year?'],
      ['Most Expensive Subscription', 'The subscription that costs most.', 'Which subscription costs me the most?'],
      ['New Subscriptions', 'Recurring charges that just started.', 'Have any new subscriptions started in the last two months?'],
      ['Streaming Services', 'Video and music streaming.', 'How much am I paying for streaming services?'],
      ['Forgotten Subscriptions', 'Charges you may no longer use.', 'Are there recurring charges I might have forgotten about?'],
      ['Subscription Cost Trend', 'Whether subscriptions cost more.', 'Has my subscription spending gone up over the last few months?'],
    ],
  },
  {
    category: 'income',
    key: 'income',
    rows: [
      ['Income This Month', 'Money that came in.', 'How much income did I receive this month?'],
      ['Last Paycheck', 'Your most recent pay.', 'When was my last paycheck and how much was it?'],
      ['All Deposits', 'Every deposit listed.', 'Show all deposits to my accounts this month.'],
      ['Income vs Expenses', 'What came in against what went out.', 'How does my income compare to my expenses this month?'],
      ['Net Cash Flow', 'What is left after spending.', 'What is my net cash flow this month?'],
      ['Average Monthly Income', 'Income on average.', 'What is my average monthly income?'],
      ['Last Deposit', 'The latest money in.', 'What was my last deposit?'],
      ['Income vs Last Month', 'Income against last month.', 'How does my income this month compare to last month?'],
      ['Side Income', 'Money beyond the paycheck.', 'Do I have any income besides my main paycheck?'],
      ['Income by Source', 'Where your money comes from.', 'Break down my income by source.'],
    ],
  },
  {
    category: 'accounts',
    key: 'acct',
    rows: [
      ['All Account Balances', 'Every account’s balance.', 'What are the balances of all my accounts?'],
      ['Total Balance', 'Everything added up.', 'What is my total balance across all accounts?'],
      ['Most Active Account', 'The account you use most.', 'Which account has the most transactions this month?'],
      ['Spending by Account', 'Spending split by account.', 'How much did I spend from each account this month?'],
      ['Financial Snapshot', 'Balances, spending and income.', 'Give me a snapshot of my accounts: balances, spending and income.'],
      ['Most Transactions', 'Where the most charges land.', 'Which of my accounts has the most transactions?'],
      ['Checking vs Savings', 'The two side by side.', 'How do my checking and savings balances compare?'],
      ['How Many Accounts?', 'Your linked accounts counted.', 'How many accounts do I have linked?'],
      ['Largest Outflow Account', 'Where the most money leaves.', 'Which account had the largest outflow this month?'],
      ['Account Activity Summary', 'Each account’s activity.', 'Summarize the activity of each of my accounts this month.'],
    ],
  },
  {
    category: 'trends',
    key: 'trend',
    rows: [
      ['Average Daily Spending', 'What a typical day costs.', 'What is my average daily spending?'],
      ['Weekday vs Weekend', 'When do you spend more?', 'Do I spend more on weekdays or weekends? Show the comparison.'],
      ['Highest Spending Day of Week', 'Your most expensive weekday.', 'Which day of the week do I spend the most?'],
      ['Spending Pattern', 'How your spending moves.', 'What patterns do you see in my spending?'],
      ['Am I On Track?', 'This month against your usual.', 'Am I on track with my spending this month?'],
      ['Projected Monthly Total', 'Where this month will end.', 'At this pace, how much will I spend this month?'],
      ['Average Weekly Spending', 'A typical week’s cost.', 'What is my average weekly spending?'],
      ['Highest Spending Month', 'The most expensive month.', 'Which month did I spend the most in?'],
      ['Spending Velocity', 'How fast money goes out.', 'How fast am I spending compared to last month?'],
      ['Category Trends', 'Categories over time.', 'How has my spending in each category changed over the last 3 months?'],
    ],
  },
  {
    category: 'search',
    key: 'search',
    rows: [
      ['Transactions Over $100', 'Every charge above $100.', 'Show my transactions over $100 this month.'],
      ['Transactions Over $500', 'The large charges.', 'Show my transactions over $500.'],
      ['Starbucks Charges', 'Every Starbucks visit.', 'Show my Starbucks charges.'],
      ['Duplicate Charges', 'Spot potential double payments.', 'Are there any duplicate charges or double payments on my account this month?'],
      ['Recent Refunds', 'Money returned lately.', 'Show my recent refunds.'],
      ['Last 3 Days', 'Everything from the last three days.', 'Show my transactions from the last 3 days.'],
      ['Largest Transaction', 'The biggest single charge.', 'What is my largest transaction this month?'],
      ['Charges Under $10', 'The small ones.', 'Show my charges under $10 this month.'],
      ['Charges Under $5', 'The tiny ones.', 'Show my charges under $5 this month.'],
      ['Weekend Purchases Only', 'Only Saturday and Sunday.', 'Show only my weekend purchases this month.'],
    ],
  },
];
