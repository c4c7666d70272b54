#include "teller/merchant_intel/cascade.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/text.h"
#include "common/text_similarity.h"
#include "teller/analytics/merchant.h"
#include "teller/merchant_intel/process_wide.h"
#include "teller/merchant_intel/enum_names.h"

namespace wexo::teller::merchant_intel {
namespace {

constexpr EnumNames<MatchMethod, 7> kMethodNames{{
    {MatchMethod::ExactName, "ExactName"},
    {MatchMethod::ExactAlias, "ExactAlias"},
    {MatchMethod::ExactAbbreviation, "ExactAbbreviation"},
    {MatchMethod::PrefixPattern, "PrefixPattern"},
    {MatchMethod::PrefixDrop, "PrefixDrop"},
    {MatchMethod::Fuzzy, "Fuzzy"},
    {MatchMethod::Unresolved, "Unresolved"},
}};

constexpr double kAccept = 0.85;   // a fuzzy winner from here on is a match, given word evidence
constexpr double kConfirm = 0.7;   // from here on, a near miss that needs confirmation
constexpr double kKeyInCandidate = 0.9;
constexpr double kCandidateInKey = 0.85;
// A key that begins a candidate stands for it only when it is most of it:
// "DAIRY QUE" for "DAIRY QUEEN", never "DAIRY" or "HARBOR" alone.
constexpr double kCutShortShare = 0.6;
constexpr std::size_t kCutShortLength = 4;
// Two words are one word misspelt when they differ by at most one edit in four characters.
constexpr double kSameWord = 0.75;

MerchantMatch matched(const MerchantProfile& profile, double score, MatchMethod method) {
  return MerchantMatch{.profile = profile, .score = score, .needs_confirmation = false, .needs_llm = false,
                       .method = method};
}

MerchantMatch unresolved(double score, bool near_miss = false) {
  return MerchantMatch{.profile = std::nullopt, .score = score, .needs_confirmation = near_miss, .needs_llm = true,
                       .method = MatchMethod::Unresolved};
}

// True when `key` is `candidate` cut short by the bank: its beginning, long
// enough to name it and most of it.
bool is_cut_short(std::string_view key, std::string_view candidate) {
  return key.size() >= kCutShortLength && candidate.starts_with(key) &&
         static_cast<double>(key.size()) >= kCutShortShare * static_cast<double>(candidate.size());
}

// The containment part of a fuzzy candidate's score against the upper-cased
// key; 0 when neither begins the other. Only the beginning of a name counts:
// the same letters inside it ("FEE" in "MCAFEE", "RING" in "SPRINGFIELD",
// a common word that ends a brand's name) say nothing about the merchant.
double containment_score(std::string_view upper, std::string_view candidate) {
  if (is_cut_short(upper, candidate)) return kKeyInCandidate;
  if (candidate.size() >= 2 && upper.starts_with(candidate) &&
      (upper.size() == candidate.size() || upper[candidate.size()] == ' ')) {
    return kCandidateInKey;
  }
  return 0.0;
}

bool same_word(std::string_view a, std::string_view b) {
  return a == b || normalized_levenshtein(a, b) >= kSameWord;
}

std::string without_blanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// True when the key is the candidate's own name, word for word, give or take
// a misspelt word, the end cut short, or blanks ("WHOLEFOODS"). A whole-text
// similarity also rises with a shared first word ("STATE LINE TAVERN" and
// "STATE FARM") or shared letters elsewhere ("FRESHMART GROCERS" and
// "FRESHDIRECT"), which name different merchants. A key with words beyond the
// candidate's is not it either: the earlier stages already take a profile
// name followed by more words.
bool names_the_candidate(std::string_view upper, std::string_view candidate) {
  if (without_blanks(upper) == without_blanks(candidate)) return true;
  const std::vector<std::string_view> key_words = split_words(upper);
  const std::vector<std::string_view> candidate_words = split_words(candidate);
  if (key_words.empty() || key_words.size() > candidate_words.size()) return false;
  const bool shorter = key_words.size() < candidate_words.size();
  if (shorter && !is_cut_short(upper, candidate)) return false;
  for (std::size_t i = 0; i < key_words.size(); ++i) {
    const bool last = i + 1 == key_words.size();
    if (same_word(key_words[i], candidate_words[i])) continue;
    if (last && key_words[i].size() >= 2 && candidate_words[i].starts_with(key_words[i])) continue;
    return false;
  }
  return true;
}

// The source of the compiled-in seed's profiles, whose prefix patterns were
// chosen by hand.
constexpr std::string_view kSeedSource = "seed";

// True when `text`, one word, is a later word of some profile's name
// ("MARKET" of "WHOLE FOODS MARKET", "SUPPLY" of "TRACTOR SUPPLY"): a word
// for a kind of business, which local names begin with as often as brands
// end with it, so it names no merchant on its own. Linear in the number of
// names, and asked only when a stage would land on a one-word name.
bool is_descriptor_word(const MerchantIndexes& ix, std::string_view text) {
  if (text.find(' ') != std::string_view::npos) return false;
  for (const auto& entry : ix.name_index) {
    const std::string_view name = entry.first;
    for (std::size_t at = name.find(text); at != std::string_view::npos; at = name.find(text, at + 1)) {
      const std::size_t end = at + text.size();
      if (at > 0 && name[at - 1] == ' ' && (end == name.size() || name[end] == ' ')) return true;
    }
  }
  return false;
}

// A prefix pattern that a model or another user gave (not the seed's): it
// names the merchant only as the key's whole first words, and not as a word
// for a kind of business alone. "ACME" begins "ACME TOOLS", not "ACMEVILLE".
bool is_learned_prefix_of(const MerchantIndexes& ix, std::string_view pattern, std::string_view upper) {
  const bool whole_words = upper.size() == pattern.size() || upper[pattern.size()] == ' ';
  return whole_words && !is_descriptor_word(ix, pattern);
}

// The fuzzy winner: the first candidate with the highest score, where a
// score is the larger of the similarity measures and the containment part;
// a candidate scoring 0 never wins. Candidates are scored in the order of a
// cheap bound of their score, highest first, and scoring stops once no bound
// left exceeds the best score: a candidate under that bound could neither
// win nor tie, so the winner and its score are exactly those of scoring
// every candidate in list order.
std::pair<const std::string*, double> fuzzy_winner(std::string_view upper,
                                                   const std::vector<std::string>& candidates) {
  // The containment part is exact; the slack keeps a candidate whose score
  // it could equal from being passed over.
  constexpr double kSlack = 1e-9;
  SimilarityScorer scorer(upper);
  struct Bounded {
    double bound;
    std::size_t index;
    double containment;
  };
  std::vector<Bounded> queue;
  queue.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const double containment = containment_score(upper, candidates[i]);
    queue.push_back({std::max(containment + kSlack, scorer.at_most(candidates[i])), i, containment});
  }
  // A max-heap on the bound, the earlier candidate first among equal bounds.
  const auto lower = [](const Bounded& a, const Bounded& b) {
    return a.bound < b.bound || (a.bound == b.bound && a.index > b.index);
  };
  std::make_heap(queue.begin(), queue.end(), lower);

  double best = 0.0;
  const std::string* winner = nullptr;
  std::size_t winner_index = 0;
  while (!queue.empty() && queue.front().bound > best) {
    std::pop_heap(queue.begin(), queue.end(), lower);
    const Bounded next = queue.back();
    queue.pop_back();
    const double score = std::max(scorer.similarity(candidates[next.index]), next.containment);
    if (score > best || (winner && score == best && next.index < winner_index)) {
      best = score;
      winner = &candidates[next.index];
      winner_index = next.index;
    }
  }
  return {winner, best};
}

}  // namespace

std::string_view to_string(MatchMethod method) { return name_of(kMethodNames, method); }

MerchantMatch full_lookup(const SeedStore& store, std::string_view key) {
  const MerchantIndexes& ix = store.indexes;
  const auto profile_of = [&ix](const std::string& name) -> const MerchantProfile* {
    const auto it = ix.name_index.find(name);
    return it == ix.name_index.end() ? nullptr : &it->second;
  };
  const std::string exact(key);
  const std::string upper = ascii_upper(key);

  if (const MerchantProfile* p = profile_of(exact)) return matched(*p, 1.0, MatchMethod::ExactName);
  if (const auto it = ix.alias_index.find(upper); it != ix.alias_index.end()) {
    if (const MerchantProfile* p = profile_of(it->second)) return matched(*p, 1.0, MatchMethod::ExactAlias);
  }
  if (const auto it = ix.abbreviation_index.find(upper); it != ix.abbreviation_index.end()) {
    if (const MerchantProfile* p = profile_of(it->second)) return matched(*p, 1.0, MatchMethod::ExactAbbreviation);
  }
  for (const auto& [pattern, primary] : ix.prefix_index) {
    if (!upper.starts_with(pattern)) continue;
    const MerchantProfile* p = profile_of(primary);
    if (p && (p->source == kSeedSource || is_learned_prefix_of(ix, pattern, upper))) {
      return matched(*p, 0.95, MatchMethod::PrefixPattern);
    }
  }
  // Drop trailing words: the key before its last space, then before the one
  // before it, down to the first word.
  for (std::size_t space = exact.rfind(' '); space != std::string::npos && space > 0;
       space = exact.rfind(' ', space - 1)) {
    const std::string kept = exact.substr(0, space);
    if (const MerchantProfile* p = profile_of(kept); p && !is_descriptor_word(ix, kept)) {
      return matched(*p, 0.9, MatchMethod::PrefixDrop);
    }
  }

  const auto [winner, best] = fuzzy_winner(upper, ix.fuzzy_candidates);
  // A display-name candidate resolves only when it is also a name key. A
  // near miss is no match: no caller takes it, and it goes to the model
  // like an unknown name.
  if (winner && best >= kConfirm) {
    if (const MerchantProfile* p = profile_of(*winner)) {
      if (best >= kAccept && names_the_candidate(upper, *winner)) return matched(*p, best, MatchMethod::Fuzzy);
      return unresolved(best, /*near_miss=*/true);
    }
  }
  return unresolved(best);
}

// ---- the memo ----

LookupMemo::Probe LookupMemo::find(const std::string& key) const {
  std::shared_lock lock(mutex_);
  Probe probe;
  probe.generation = generation_;
  if (const auto it = entries_.find(key); it != entries_.end()) probe.hit = it->second;
  return probe;
}

bool LookupMemo::insert_if_current(const std::string& key, std::optional<MerchantProfile> profile,
                                   std::uint64_t generation) {
  std::unique_lock lock(mutex_);
  if (generation != generation_) return false;
  entries_.insert_or_assign(key, std::move(profile));
  return true;
}

void LookupMemo::clear() {
  std::unique_lock lock(mutex_);
  entries_.clear();  // keeps the allocated buckets
  ++generation_;
}

std::size_t LookupMemo::size() const {
  std::shared_lock lock(mutex_);
  return entries_.size();
}

LookupMemo& lookup_memo() { return process_wide<LookupMemo>(); }

std::optional<MerchantProfile> lookup(std::string_view description) {
  ensure_loaded();
  const std::string key = analytics::normalize_merchant(description);
  if (key.empty()) return std::nullopt;
  LookupMemo& memo = lookup_memo();
  LookupMemo::Probe probe = memo.find(key);
  if (probe.hit) return std::move(*probe.hit);
  std::optional<MerchantProfile> profile;
  {
    const StoreReader store = read_store();
    profile = full_lookup(*store, key).profile;
  }
  memo.insert_if_current(key, profile, probe.generation);
  return profile;
}

void invalidate_lookup_cache() { lookup_memo().clear(); }

}  // namespace wexo::teller::merchant_intel
