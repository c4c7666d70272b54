#!/usr/bin/env python3
"""Writes samples/household-18-months.csv: eighteen months (June 2025 to
November 2026, or the eighteen months that end on the day given with --end)
of made-up transactions of one household, about 1,500 rows,
in the column layout of a budgeting-tool export ("mint" in Wexo's CSV
import): Date,Description,Original Description,Amount,Transaction Type,
Category,Account Name,Labels,Notes, with M/D/YYYY dates, positive amounts and
"debit" or "credit" as the transaction type, newest row first.

Every name in it is invented or generic, except the two music services, which
are named as Wexo's merchant table knows them so that the duplicate-services
analysis can tell that they serve one purpose. The household holds: two
salaries (one monthly, one twice a month), a mortgage, utilities that follow
the seasons, phone and internet, a video stream whose price rises part way,
two music streams at once, a gym, car insurance, an annual membership,
groceries, restaurants, a daily coffee habit, fuel, a few refunds, bank fees,
transfers to savings, a duplicated charge and one large one-off charge.

The output depends on nothing but the fixed seed below and the last day, so
running it again gives the same bytes:

    python3 samples/make_household_sample.py            # writes the file beside this script
    python3 samples/make_household_sample.py OUT.csv    # writes OUT.csv
    python3 samples/make_household_sample.py --end 2027-03-14 OUT.csv
                                                         # the 18 months up to that day, the last one cut there
"""

import argparse
import calendar
import csv
import datetime as dt
import io
import random
from pathlib import Path

SEED = 18
MONTHS = 18
DEFAULT_LAST_DAY = dt.date(2026, 11, 30)

HEADER = ["Date", "Description", "Original Description", "Amount", "Transaction Type",
          "Category", "Account Name", "Labels", "Notes"]

CHECKING = "Everyday Checking"
CARD = "Household Visa"

rng = random.Random(SEED)
rows = []  # (date, description, original, amount, type, category, account, labels, notes)

# The span written: set by set_last_day before anything is added.
FIRST_MONTH = (2025, 6)
FIRST_DAY = dt.date(2025, 6, 1)
LAST_DAY = DEFAULT_LAST_DAY


def month_after(year, month, count):
    index = year * 12 + (month - 1) + count
    return index // 12, index % 12 + 1


def set_last_day(last_day):
    global FIRST_MONTH, FIRST_DAY, LAST_DAY
    FIRST_MONTH = month_after(last_day.year, last_day.month, 1 - MONTHS)
    FIRST_DAY = dt.date(FIRST_MONTH[0], FIRST_MONTH[1], 1)
    LAST_DAY = last_day


def add(date, description, original, amount, tx_type, category, account=CARD, labels="", notes=""):
    # A month cut short by the last day keeps only its rows up to that day.
    if date <= LAST_DAY:
        rows.append((date, description, original, round(amount, 2), tx_type, category, account, labels, notes))


def months():
    for count in range(MONTHS):
        yield month_after(FIRST_MONTH[0], FIRST_MONTH[1], count)


def nth_month(count):
    """The month `count` months after the first one, as (year, month)."""
    return month_after(FIRST_MONTH[0], FIRST_MONTH[1], count)


def on(count, d):
    """Day `d` (at most the month's last) of the month `count` months after the first one."""
    return day(*nth_month(count), d)


def day(year, month, d):
    return dt.date(year, month, min(d, calendar.monthrange(year, month)[1]))


def weekday_on_or_before(date):
    while date.weekday() >= 5:
        date -= dt.timedelta(days=1)
    return date


def last_business_day(year, month):
    return weekday_on_or_before(day(year, month, 31))


def days():
    d = FIRST_DAY
    while d <= LAST_DAY:
        yield d
        d += dt.timedelta(days=1)


# ---------------------------------------------------------------------------
# Income, housing and the bills that come every month.

def monthly_items():
    raise_month = nth_month(10)
    for y, m in months():
        raise_given = (y, m) >= raise_month
        pay = 4385.20 if raise_given else 4212.64
        note = "Raise from " + calendar.month_name[m] if (y, m) == raise_month else ""
        add(last_business_day(y, m), "Northfield Logistics Payroll", "NORTHFIELD LOGISTICS DIR DEP PPD ID 4410",
            pay, "credit", "Income", CHECKING, notes=note)
        for pay_day in (day(y, m, 15), day(y, m, 31)):
            add(weekday_on_or_before(pay_day), "Cedar Valley Clinic Payroll", "CEDAR VALLEY CLINIC PAYROLL 0117",
                1648.37, "credit", "Income", CHECKING)

        add(day(y, m, 1), "Harborline Home Loans Mortgage", "HARBORLINE HOME LOANS MTG PMT 88213",
            1864.22, "debit", "Housing", CHECKING)
        add(day(y, m, 2), "Transfer to Savings", "ONLINE TRANSFER TO SAV XXXX5521",
            400.00, "debit", "Transfers & Fees", CHECKING)

        # Utilities follow the seasons: cooling in summer, heating in winter.
        summer = m in (6, 7, 8, 9)
        winter = m in (11, 12, 1, 2, 3)
        electric = (128 if summer else 84) + rng.uniform(-14, 22)
        gas = (88 if winter else 41) + rng.uniform(-9, 12)
        water = 46 + rng.uniform(-7, 11)
        add(day(y, m, 12), "Brightwave Electric", "BRIGHTWAVE ELECTRIC AUTOPAY", electric, "debit",
            "Utilities & Phone", CHECKING)
        add(day(y, m, 16), "Summit Gas Utility", "SUMMIT GAS UTILITY BILL PAY", gas, "debit",
            "Utilities & Phone", CHECKING)
        add(day(y, m, 21), "Maple Falls Water Bill", "CITY OF MAPLE FALLS WATER BILL", water, "debit",
            "Utilities & Phone", CHECKING)
        add(day(y, m, 20), "Corvid Mobile", "CORVID MOBILE WIRELESS 800-555-0142", 85.00, "debit",
            "Utilities & Phone", CARD)
        add(day(y, m, 8), "Lumenet Fiber", "LUMENET FIBER INTERNET", 65.00, "debit", "Utilities & Phone", CARD)
        add(day(y, m, 18), "Keystone Mutual Auto Insurance", "KEYSTONE MUTUAL INS PREM", 142.60, "debit",
            "Insurance", CHECKING)
        add(day(y, m, 3), "IronPeak Fitness", "IRONPEAK FITNESS MEMBERSHIP", 39.99, "debit",
            "Health & Medical", CARD)

        # The video stream raised its price in the tenth month.
        streamvue = 17.99 if (y, m) >= nth_month(9) else 15.49
        add(day(y, m, 5), "Streamvue", "STREAMVUE.COM 866-555-0188", streamvue, "debit", "Entertainment", CARD,
            notes="Price went up" if (y, m) == nth_month(9) else "")
        # Two music streams at once: the second was added in the fifth month
        # and never cancelled.
        add(day(y, m, 14), "Spotify", "SPOTIFY USA 877-555-0199", 11.99, "debit", "Entertainment", CARD)
        if (y, m) >= nth_month(4):
            add(day(y, m, 23), "Tidal", "TIDAL MUSIC 888-555-0123", 10.99, "debit", "Entertainment", CARD)


def annual_items():
    for year in sorted({y for y, m in months() if m == 9}):
        add(dt.date(year, 9, 10), "Lakeview Auto Club", "LAKEVIEW AUTO CLUB ANNUAL DUES", 119.00, "debit",
            "Transportation", CARD, labels="Annual")


# ---------------------------------------------------------------------------
# Everyday spending.

GROCERS = [("Greenbasket Market", "GREENBASKET MARKET #0412"), ("FreshWay Grocers", "FRESHWAY GROCERS 118")]
RESTAURANTS = [
    ("Lantern Noodle House", "LANTERN NOODLE HOUSE"),
    ("Ristorante Vino, Pasta & More", "RISTORANTE VINO PASTA"),
    ('The "Smokehouse" Grill', "THE SMOKEHOUSE GRILL"),
    ("Harbor Taco Co", "HARBOR TACO CO"),
    ("Oakline Pizza", "OAKLINE PIZZA 22"),
    ("Sunrise Diner", "SUNRISE DINER"),
]
LUNCH = [("Parkside Deli", "PARKSIDE DELI"), ("Green Bowl Salads", "GREEN BOWL SALADS")]
SHOPS = [
    ("Hillcrest Home Goods", "HILLCREST HOME GOODS", "Shopping", 18, 95),
    ("Maple Falls Hardware", "MAPLE FALLS HARDWARE", "Shopping", 9, 70),
    ("Northside Pharmacy", "NORTHSIDE PHARMACY 031", "Health & Medical", 7, 48),
    ("Trailhead Outfitters", "TRAILHEAD OUTFITTERS", "Shopping", 25, 140),
    ("PageTurner Books", "PAGETURNER BOOKS", "Education", 12, 45),
    ("Riverbend Pet Supply", "RIVERBEND PET SUPPLY", "Shopping", 20, 85),
    ("Bright Smile Dental", "BRIGHT SMILE DENTAL", "Health & Medical", 45, 180),
    ("ClipJoint Barbers", "CLIPJOINT BARBERS", "Personal Care", 28, 42),
]


def everyday_items():
    next_grocery = FIRST_DAY + dt.timedelta(days=2)
    next_fuel = FIRST_DAY + dt.timedelta(days=4)
    for d in days():
        weekday = d.weekday() < 5
        # Coffee on most weekdays and some weekend mornings: the drip.
        if (weekday and rng.random() < 0.82) or (not weekday and rng.random() < 0.45):
            add(d, "Daily Grind Coffee", "DAILY GRIND COFFEE 07", rng.choice([4.25, 4.75, 5.10, 5.65, 6.20, 7.40]),
                "debit", "Food & Dining")
        if weekday and rng.random() < 0.50:
            name, original = rng.choice(LUNCH)
            add(d, name, original, rng.uniform(9.5, 16.8), "debit", "Food & Dining")
        if d >= next_grocery:
            name, original = GROCERS[0] if rng.random() < 0.75 else GROCERS[1]
            add(d, name, original, rng.uniform(58, 160), "debit", "Groceries")
            next_grocery = d + dt.timedelta(days=rng.choice([5, 6, 7, 7, 8, 9]))
        if d >= next_fuel:
            add(d, "Ridgeway Fuel", "RIDGEWAY FUEL 5521", rng.uniform(34, 66), "debit", "Transportation")
            next_fuel = d + dt.timedelta(days=rng.choice([7, 9, 10, 12]))
        if rng.random() < (0.40 if d.weekday() >= 4 else 0.15):
            name, original = rng.choice(RESTAURANTS)
            add(d, name, original, rng.uniform(22, 96), "debit", "Food & Dining")
        if rng.random() < 0.30:
            name, original, category, low, high = rng.choice(SHOPS)
            add(d, name, original, rng.uniform(low, high), "debit", category)
        if not weekday and rng.random() < 0.30:
            add(d, "Corner Crumb Bakery", "CORNER CRUMB BAKERY", rng.uniform(6, 24), "debit", "Food & Dining")
        if rng.random() < 0.12:
            add(d, "Parcelo Online Shop", "PARCELO*ONLINE ORDER", rng.uniform(11, 120), "debit", "Shopping")
        if weekday and rng.random() < 0.15:
            add(d, "Cityline Parking", "CITYLINE PARKING GARAGE 4", rng.choice([6.00, 8.00, 12.00]), "debit",
                "Transportation")


# ---------------------------------------------------------------------------
# The few rows that each tell a story of their own.

def special_items():
    # Refunds come back as credits.
    add(on(2, 19), "Trailhead Outfitters", "TRAILHEAD OUTFITTERS RETURN", 64.99, "credit", "Shopping",
        notes="Returned hiking boots")
    add(on(8, 6), "Hillcrest Home Goods", "HILLCREST HOME GOODS REFUND", 38.50, "credit", "Shopping")
    add(on(13, 14), "Riverbend Pet Supply", "RIVERBEND PET SUPPLY REFUND", 22.75, "credit", "Shopping")

    # Bank fees.
    add(on(5, 3), "Overdraft Fee", "OVERDRAFT ITEM FEE", 35.00, "debit", "Transfers & Fees", CHECKING,
        notes="Mortgage went out before payday")
    add(on(7, 24), "ATM Fee", "NON-NETWORK ATM FEE", 3.50, "debit", "Transfers & Fees", CHECKING)
    add(on(7, 24), "ATM Withdrawal", "ATM WITHDRAWAL 1401 LAKE ST", 100.00, "debit", "Transfers & Fees",
        CHECKING)
    add(on(12, 11), "ATM Fee", "NON-NETWORK ATM FEE", 3.50, "debit", "Transfers & Fees", CHECKING)
    add(on(12, 11), "ATM Withdrawal", "ATM WITHDRAWAL 88 HARBOR RD", 60.00, "debit", "Transfers & Fees",
        CHECKING)

    # Money moved back from savings twice, months apart.
    add(on(5, 4), "Transfer from Savings", "ONLINE TRANSFER FROM SAV XXXX5521", 500.00, "credit",
        "Transfers & Fees", CHECKING, notes="Cover the overdraft")
    add(on(14, 26), "Transfer from Savings", "ONLINE TRANSFER FROM SAV XXXX5521", 1200.00, "credit",
        "Transfers & Fees", CHECKING, labels="Vacation")

    # A summer trip.
    add(on(13, 2), "Seaside Inn", "SEASIDE INN RESERVATIONS", 486.40, "debit", "Travel",
        labels="Vacation, Reimbursable")
    add(on(13, 3), "Coastline Air", "COASTLINE AIR TKT 0171", 312.80, "debit", "Travel", labels="Vacation")

    # Charged twice for one purchase on the same day.
    for _ in range(2):
        add(on(16, 17), "Hillcrest Home Goods", "HILLCREST HOME GOODS", 84.37, "debit", "Shopping",
            notes="Charged twice?")
    # A large charge from a merchant never seen before or since.
    add(on(17, 9), "Vexmore Digital Services", "VEXMORE*DIGITAL SVCS ONLINE", 689.00, "debit",
        "Shopping", labels="Review")


def write(path):
    monthly_items()
    annual_items()
    everyday_items()
    special_items()
    # Newest first, as the exporter writes them; same-day rows in a fixed order.
    ordered = sorted(enumerate(rows), key=lambda item: (item[1][0], -item[0]), reverse=True)
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    out.write(",".join(HEADER) + "\n")
    for _, (date, description, original, amount, tx_type, category, account, labels, notes) in ordered:
        writer.writerow([f"{date.month}/{date.day}/{date.year}", description, original, f"{amount:.2f}", tx_type,
                         category, account, labels, notes])
    Path(path).write_text(out.getvalue(), encoding="utf-8")
    return len(ordered)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Writes the household sample of Wexo's CSV import.")
    parser.add_argument("--end", type=dt.date.fromisoformat, default=DEFAULT_LAST_DAY,
                        help="the last day written, YYYY-MM-DD (default %(default)s)")
    parser.add_argument("out", nargs="?", default=Path(__file__).with_name("household-18-months.csv"))
    options = parser.parse_args()
    set_last_day(options.end)
    count = write(options.out)
    print(f"wrote {count} rows to {options.out}")
