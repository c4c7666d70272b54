/*
 * Turns a spending context into a ranked, trimmed list of findings about its newest month. Both
 * public functions end in findings_of, which gathers that month into a CurrentMonth and passes it
 * to one detector after another; the detectors share nothing but the vector they append to. Five
 * look for something unusual, and three plainer ones run only if those gave fewer than three
 * findings. Each detector sets its own thresholds and score, while sorting, dropping repeated
 * titles and applying the limit wait for rank at the end.
 */
#include "teller/anomalies/detect.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "common/money.h"
#include "teller/anomalies/context.h"

namespace wexo::teller::anomalies {
namespace {


// Category pairs watched for a flip: the first overtaking the second.
constexpr std::pair<std::string_view, std::string_view> FLIP_PAIRS[] = {
    {"Food & Dining", "Groceries"},
    {"Shopping", "Groceries"},
    {"Entertainment", "Food & Dining"},
};

constexpr std::size_t kFlipHistory = 6;   // earlier months compared for a flip
constexpr std::size_t kSpikeHistory = 3;  // earlier months averaged for a spike

// `pattern` with each "{}" replaced by the next of `values`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  // Inserted values are not scanned again, so a merchant name that itself contains "{}" cannot
  // consume a later value. When the values run out, remaining placeholders are copied as they
  // stand, and surplus values are ignored. The views may point at temporaries, since those live
  // until the caller's full statement ends.
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "{}") == 0 && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string one_decimal(double value) { return format_fixed(value, 1); }
std::string two_decimals(double value) { return format_fixed(value, 2); }
std::string count(std::size_t n) { return std::to_string(n); }

// The newest month and what the detectors read of it.
struct CurrentMonth {
  // Held by reference, and the month and totals point into it too, so the context must outlive
  // this object.
  const AnomalyContext& context;
  std::string_view month;                                  // the greatest month key
  const CategoryTotals* totals = nullptr;                  // its spending by category, if any
  std::vector<SpendTx> txs;                                // its records, in input order

  // An absent month or category reads as zero, so callers can compare and average months without
  // checking first.
  double total(std::string_view month_key, std::string_view category) const {
    const auto m = context.by_month.find(month_key);
    if (m == context.by_month.end()) return 0;
    const auto c = m->second.find(category);
    return c == m->second.end() ? 0 : c->second;
  }

  // Up to `n` months before the current one, newest first.
  std::vector<std::string_view> earlier_months(std::size_t n) const {
    std::vector<std::string_view> out;
    // Starting one past the newest entry requires a non-empty list, which findings_of checks
    // before anything else. The count is of entries in the list, not of calendar months.
    for (auto it = context.months.rbegin() + 1; it != context.months.rend() && out.size() < n; ++it) out.push_back(*it);
    return out;
  }

  // The largest charge of the month; on equal amounts the later record.
  const SpendTx* largest_charge() const {
    const SpendTx* best = nullptr;
    for (const SpendTx& tx : txs) {
      if (!best || tx.amount >= best->amount) best = &tx;
    }
    return best;
  }
};

CurrentMonth current_month(const AnomalyContext& context) {
  CurrentMonth current{context, context.months.back(), nullptr, {}};
  // The totals stay null when the newest month has none; the detectors that work on categories
  // then return at once, while those that work on records still run.
  if (const auto it = context.by_month.find(context.months.back()); it != context.by_month.end()) {
    current.totals = &it->second;
  }
  for (const SpendTx& tx : context.txs) {
    if (tx.month == current.month) current.txs.push_back(tx);
  }
  return current;
}

// Reports a watched pair when the first category now exceeds the second and did so in none of the
// earlier months compared. The second must have reached 50 this month, so that overtaking a
// negligible amount does not count. With 120 against 80 the finding says the first is 40 ahead.
void category_flips(const CurrentMonth& current, std::vector<Anomaly>& out) {
  if (!current.totals) return;
  for (const auto& [first_name, second_name] : FLIP_PAIRS) {
    const std::string first(first_name);
    const std::string second(second_name);
    if (!current.totals->contains(second)) continue;
    const double a = current.total(current.month, first);
    const double b = current.total(current.month, second);
    if (!(b >= 50 && a > b)) continue;
    const auto earlier = current.earlier_months(kFlipHistory);
    // Without an earlier month there is nothing to call a change, and the check below would pass
    // on an empty range.
    if (earlier.empty()) continue;
    // A month in which neither category has spending compares 0 with 0 and so does not count as an
    // earlier flip.
    const bool flipped_before = std::any_of(earlier.begin(), earlier.end(), [&](std::string_view month) {
      return current.total(month, first) > current.total(month, second);
    });
    if (flipped_before) continue;
    const std::size_t n = earlier.size();
    // The score grows with the history behind the claim: one earlier month gives 0.77, six give
    // 0.87.
    out.push_back({
        fill("{} overtook {}", {short_cat(first), short_cat(second)}),
        fill("{} hit ${} this month — ${} more than {} (${}). First time in {} months.",
             {first, format_whole(a), format_whole(a - b), second, format_whole(b), count(n)}),
        "category_flip",
        a,
        0.75 + std::min(0.02 * static_cast<double>(n), 0.15),
    });
  }
}

void spikes(const CurrentMonth& current, std::vector<Anomaly>& out) {
  if (!current.totals) return;
  const auto earlier = current.earlier_months(kSpikeHistory);
  // One earlier month is too thin a base for an average, so at least two are needed.
  if (earlier.size() < 2) return;
  const double n = static_cast<double>(earlier.size());
  for (const auto& [category, cur] : *current.totals) {
    if (cur < 40) continue;
    double sum = 0;
    // A month without this category adds zero but still counts in the divisor: 0, 30 and 60
    // average to 30, and 60 this month is then a ratio of 2.0.
    for (std::string_view month : earlier) sum += current.total(month, category);
    const double avg = sum / n;
    // This floor keeps tiny averages from producing huge ratios, and also keeps the division below
    // away from zero.
    if (avg < 20) continue;
    const double ratio = cur / avg;
    if (ratio < 1.8) continue;
    std::string suffix;
    for (const std::string& name : top_merchants_for_category(current.txs, current.month, category, 2)) {
      // The first name is set off by a dash and the next by a comma; with no names the suffix
      // stays empty and the sentence simply ends.
      suffix += suffix.empty() ? " — " : ", ";
      suffix += name;
    }
    // A ratio of 2.0 scores 0.57; the cap of 0.9 is reached from a ratio of 5.3.
    out.push_back({
        fill("{} up {}× vs 3-mo avg", {short_cat(category), one_decimal(ratio)}),
        fill("{} hit ${} this month, vs ${} average over the prior {} months{}.",
             {category, format_whole(cur), format_whole(avg), count(earlier.size()), suffix}),
        "mom_spike",
        cur,
        std::min(0.55 + 0.1 * (ratio - 1.8), 0.9),
    });
  }
}

// Splits each merchant's charges into those of the current month, which are summed, and the rest,
// of which only the latest month is kept. A merchant needs both kinds to be back, so a new one is
// not reported here.
void dormant_returns(const CurrentMonth& current, std::vector<Anomaly>& out) {
  for (const auto& [key, history] : current.context.by_merchant) {
    bool seen_now = false;
    double total = 0;
    std::optional<std::string_view> last;
    for (const MerchantCharge& charge : history.charges) {
      if (charge.month == current.month) {
        seen_now = true;
        total += charge.amount;
      } else if (!last || charge.month > *last) {
        last = charge.month;
      }
    }
    if (!seen_now || !last) continue;
    const auto gap = months_between(*last, current.month);
    // A gap that cannot be computed is skipped like one that is too short. The floor of 5 applies
    // to the month's sum, not to a single charge.
    if (!gap || *gap < 3 || total < 5) continue;
    // The name shown comes from the merchant's record at first_tx, an index into the same
    // context's txs. A gap of 3 scores 0.69, and from 9 on the cap of 0.85 holds.
    out.push_back({
        fill("{} is back", {current.context.txs[history.first_tx].merchant}),
        fill("${} charge this month after {} months of no activity. Check if this was an annual renewal or a "
             "re-enabled subscription.",
             {two_decimals(total), std::to_string(*gap)}),
        "dormant_return",
        total,
        std::min(0.6 + 0.03 * static_cast<double>(*gap), 0.85),
    });
  }
}

// Looks at the month's largest charge alone: a new merchant with a smaller charge is not reported,
// however large that charge is. Other charges of the same month do not make the merchant a known
// one.
void first_time_large(const CurrentMonth& current, std::vector<Anomaly>& out) {
  const SpendTx* best = current.largest_charge();
  if (!best || best->amount < 150 || best->merchant_key.empty()) return;
  const auto found = current.context.by_merchant.find(best->merchant_key);
  if (found == current.context.by_merchant.end()) return;
  const MerchantHistory& history = found->second;
  const bool seen_before = std::any_of(history.charges.begin(), history.charges.end(),
                                       [&](const MerchantCharge& c) { return c.month != current.month; });
  if (seen_before) return;
  // A charge of 150 scores 0.725; from 500 on the score stays at 0.9.
  out.push_back({
      fill("First charge: {}", {best->merchant}),
      fill("${} on {} — first time this merchant appears and the largest single charge this month ({}).",
           {two_decimals(best->amount), best->date, best->category}),
      "first_time_large",
      best->amount,
      0.65 + std::min(best->amount / 2000, 0.25),
  });
}

void same_day_clusters(const CurrentMonth& current, std::vector<Anomaly>& out) {
  struct Cluster {
    std::string_view merchant;
    std::size_t count = 0;
    double total = 0;
  };
  // The keys and names are views into current.txs, which outlives the map. Its order makes
  // findings come out by date, then merchant key, which decides ties that score and amount leave
  // open.
  std::map<std::pair<std::string_view, std::string_view>, Cluster> clusters;  // (date, merchant key)
  for (const SpendTx& tx : current.txs) {
    if (tx.merchant_key.empty()) continue;
    Cluster& cluster = clusters[{tx.date, tx.merchant_key}];
    // The first record of a group supplies the name shown, as spellings may differ under one key.
    if (cluster.count++ == 0) cluster.merchant = tx.merchant;
    cluster.total += tx.amount;
  }
  for (const auto& [where, cluster] : clusters) {
    if (cluster.count < 3 || cluster.total < 60) continue;
    const double n = static_cast<double>(cluster.count);
    // Three charges totalling 60 score 0.55 + 0.12 + 0.06 = 0.73; the amount's share stops growing
    // at 150.
    out.push_back({
        fill("{} charges in one day: {}", {count(cluster.count), cluster.merchant}),
        fill("{} separate charges on {} totalling ${}. Worth double-checking for splits or duplicates.",
             {count(cluster.count), where.first, two_decimals(cluster.total)}),
        "same_day_cluster",
        cluster.total,
        std::min(0.55 + 0.04 * n + std::min(cluster.total / 1000, 0.15), 0.85),
    });
  }
}

void top_visits(const CurrentMonth& current, std::vector<Anomaly>& out) {
  struct Visits {
    std::string_view merchant;
    std::size_t count = 0;
    double total = 0;
  };
  std::map<std::string_view, Visits> visits;
  for (const SpendTx& tx : current.txs) {
    if (tx.merchant_key.empty()) continue;
    Visits& v = visits[tx.merchant_key];
    if (v.count++ == 0) v.merchant = tx.merchant;
    v.total += tx.amount;
  }
  const Visits* most = nullptr;
  for (const auto& [key, v] : visits) {
    // The strict comparison leaves a tie with the merchant whose key sorts first.
    if (!most || v.count > most->count) most = &v;
  }
  if (!most || most->count <= 3) return;
  const double n = static_cast<double>(most->count);
  // Four visits, the fewest that get here, score 0.54; ten or more score 0.6.
  out.push_back({
      fill("Most-visited: {} ({}×)", {most->merchant, count(most->count)}),
      fill("{} visits to {} this month totalling ${} — about ${} per visit.",
           {count(most->count), most->merchant, two_decimals(most->total), two_decimals(most->total / n)}),
      "top_visits",
      most->total,
      0.5 + std::min(0.01 * n, 0.1),
  });
}

void biggest_charge(const CurrentMonth& current, std::vector<Anomaly>& out) {
  const SpendTx* best = current.largest_charge();
  if (!best || best->amount < 50 || best->merchant_key.empty()) return;
  // A charge of 50 scores 0.49, and 600 or more scores 0.6. The title differs from that of a first
  // charge, so one record can yield both findings.
  out.push_back({
      fill("Biggest charge: {}", {best->merchant}),
      fill("${} at {} on {} — largest single transaction this month ({}).",
           {two_decimals(best->amount), best->merchant, best->date, best->category}),
      "biggest_charge",
      best->amount,
      0.48 + std::min(best->amount / 5000, 0.12),
  });
}

void top_category(const CurrentMonth& current, std::vector<Anomaly>& out) {
  if (!current.totals) return;
  const std::pair<const std::string, double>* top = nullptr;
  for (const auto& entry : *current.totals) {
    if (!top || entry.second > top->second) top = &entry;
  }
  if (!top || top->second < 100) return;
  const auto& [category, total] = *top;
  const auto names = top_merchants_for_category(current.txs, current.month, category, 1);
  const bool named = !names.empty() && !names.front().empty();
  // The fixed score lies below what the other detectors give, so this finding sorts last and is
  // the first to fall to the limit.
  out.push_back({
      fill("Top category: {}", {short_cat(category)}),
      named ? fill("{} hit ${} this month, led by {} — your largest category.",
                   {category, format_whole(total), names.front()})
            : fill("{} hit ${} this month — your largest spending category.", {category, format_whole(total)}),
      "top_category",
      total,
      0.45,
  });
}

// -1 when `a` goes first, 1 when `b` does, 0 when equal or not comparable.
int descending(double a, double b) {
  if (a > b) return -1;
  if (a < b) return 1;
  return 0;
}

void rank(std::vector<Anomaly>& findings, std::size_t limit) {
  if (findings.size() >= 2) {
    std::stable_sort(findings.begin(), findings.end(), [](const Anomaly& a, const Anomaly& b) {
      const int by_score = descending(a.score, b.score);
      return by_score != 0 ? by_score < 0 : descending(a.amount, b.amount) < 0;
    });
  }
  // Titles are checked after sorting, so the best-placed finding of each title survives. A dropped
  // duplicate does not use up the limit, and a limit of zero keeps nothing.
  std::unordered_set<std::string> titles;
  std::vector<Anomaly> kept;
  for (Anomaly& finding : findings) {
    if (kept.size() == limit) break;
    if (titles.insert(finding.title).second) kept.push_back(std::move(finding));
  }
  findings = std::move(kept);
}

// At most `limit` findings about the newest month of `context`, best first.
std::vector<Anomaly> findings_of(const AnomalyContext& context, std::size_t limit) {
  if (context.months.empty()) return {};
  const CurrentMonth current = current_month(context);

  std::vector<Anomaly> findings;
  category_flips(current, findings);
  spikes(current, findings);
  dormant_returns(current, findings);
  first_time_large(current, findings);
  same_day_clusters(current, findings);
  // Counted before duplicates are dropped and the limit is applied.
  if (findings.size() < 3) {
    top_visits(current, findings);
    biggest_charge(current, findings);
    top_category(current, findings);
  }
  rank(findings, limit);
  return findings;
}

}  // namespace

std::vector<Anomaly> detect_anomalies(const std::vector<CachedTransaction>& transactions,
                                      const finance::IntelligenceMap& intelligence, std::size_t limit) {
  // The built context lives only until this statement ends. That suffices because findings own
  // their texts and their kind refers to a string literal.
  return findings_of(build_context(transactions, intelligence), limit);
}

std::vector<Anomaly> detect_anomalies(const AnomalyContext& context, std::size_t limit) {
  return findings_of(context, limit);
}

}  // namespace wexo::teller::anomalies
