// Build tool: turns the readable merchant list into the compiled-in seed.
//
//   pack_merchant_seed MERCHANTS.jsonl SEED.cc
//
// MERCHANTS.jsonl holds one JSON object per line (its header comment lists
// the members). Each becomes one compact profile record, written the way the
// program writes records itself: keys in byte order, the source "seed" and an
// empty update stamp (so the cloud exchange never takes seed records for
// locally learned ones). The JSON array of the records is compressed as raw
// DEFLATE, scrambled with the seed key (teller/merchant_intel/seed_codec.h)
// and written to SEED.cc as the byte array that the program links.
//
// Any unknown member, missing required member, value of the wrong type,
// category outside the category list or repeated name stops the build with
// the line number.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "teller/merchant_intel/seed_codec.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const std::set<std::string, std::less<>> kCategories = {
    "Food & Dining", "Groceries",         "Shopping",          "Transportation",
    "Travel",        "Entertainment",     "Health & Medical",  "Utilities & Phone",
    "Housing",       "Income",            "Insurance",         "Education",
    "Software & Subscriptions", "Tax",    "Loan & Debt",       "Investments",
    "Charity & Gifts", "Transfers & Fees", "Personal Care",    "Business"};

const std::set<std::string, std::less<>> kFrequencies = {"daily",     "weekly", "bi_weekly", "monthly",
                                                         "quarterly", "annual", "irregular"};

// Source member -> compact key, for the members copied as they are.
struct Copied {
  const char* member;
  const char* key;
};
constexpr Copied kTexts[] = {{"group", "fg"}, {"domain", "d"}};
constexpr Copied kLists[] = {{"aliases", "al"}, {"abbreviations", "ab"}, {"prefixes", "pp"}};
constexpr Copied kFlags[] = {{"maybe_transfer", "cbt"}, {"maybe_payroll", "cbp"}, {"processor_masks", "pmm"},
                             {"location_noise", "hln"}, {"confirm", "nuc"}};

const std::set<std::string, std::less<>> kKnownMembers = {
    "name",    "type",       "category", "group",       "domain",         "display",       "essential",
    "recurring", "cancellable", "aliases", "abbreviations", "prefixes",    "billing",       "variability",
    "min",     "max",        "maybe_transfer", "maybe_payroll", "processor_masks", "location_noise", "confirm"};

std::string text(const json& m, const char* member, bool required) {
  const auto it = m.find(member);
  if (it == m.end()) {
    if (required) throw std::runtime_error(std::string("missing \"") + member + "\"");
    return {};
  }
  if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
    throw std::runtime_error(std::string("\"") + member + "\" must be a non-empty string");
  }
  return it->get<std::string>();
}

bool flag(const json& m, const char* member, bool fallback) {
  const auto it = m.find(member);
  if (it == m.end()) return fallback;
  if (!it->is_boolean()) throw std::runtime_error(std::string("\"") + member + "\" must be true or false");
  return it->get<bool>();
}

void copy_list(const json& m, const Copied& c, json& record) {
  const auto it = m.find(c.member);
  if (it == m.end()) return;
  if (!it->is_array() || it->empty()) throw std::runtime_error(std::string("\"") + c.member + "\" must be a non-empty array");
  for (const json& element : *it) {
    if (!element.is_string() || element.get_ref<const std::string&>().empty()) {
      throw std::runtime_error(std::string("\"") + c.member + "\" must hold non-empty strings");
    }
  }
  record[c.key] = *it;
}

void copy_amount(const json& m, const char* member, const char* key, json& record) {
  const auto it = m.find(member);
  if (it == m.end()) return;
  if (!it->is_number() || it->get<double>() <= 0) throw std::runtime_error(std::string("\"") + member + "\" must be a positive number");
  record[key] = it->get<double>();  // always a floating-point number, as the program writes it
}

json compact_record(const json& m) {
  if (!m.is_object()) throw std::runtime_error("not a JSON object");
  for (const auto& [member, value] : m.items()) {
    if (!kKnownMembers.contains(member)) throw std::runtime_error("unknown member \"" + member + "\"");
  }
  const std::string name = text(m, "name", true);
  const std::string category = text(m, "category", true);
  if (!kCategories.contains(category)) throw std::runtime_error("\"" + category + "\" is not a category of the list");
  const bool essential = flag(m, "essential", false);

  json record = json::object();
  record["n"] = json::array({name});
  record["mt"] = text(m, "type", true);
  record["dc"] = category;
  for (const Copied& c : kTexts) record[c.key] = text(m, c.member, false);
  const std::string display = text(m, "display", false);
  record["dn"] = display.empty() ? name : display;
  record["e"] = essential;
  record["r"] = flag(m, "recurring", false);
  record["c"] = flag(m, "cancellable", !essential);
  record["s"] = "seed";
  record["u"] = "";
  for (const Copied& c : kLists) copy_list(m, c, record);
  if (m.contains("billing")) {
    const std::string billing = text(m, "billing", true);
    if (!kFrequencies.contains(billing)) throw std::runtime_error("unknown billing frequency \"" + billing + "\"");
    record["bf"] = billing;
  }
  if (m.contains("variability")) {
    const std::string variability = text(m, "variability", true);
    if (variability != "fixed" && variability != "variable") throw std::runtime_error("\"variability\" must be fixed or variable");
    record["av"] = variability;
  }
  copy_amount(m, "min", "amin", record);
  copy_amount(m, "max", "amax", record);
  if (record.contains("amin") && record.contains("amax") && record["amin"].get<double>() > record["amax"].get<double>()) {
    throw std::runtime_error("\"min\" is above \"max\"");
  }
  for (const Copied& c : kFlags) {
    if (flag(m, c.member, false)) record[c.key] = true;
  }
  return record;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

json read_merchants(const fs::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  json records = json::array();
  std::set<std::string> names;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line.front() == '#') continue;
    try {
      json record = compact_record(json::parse(line));
      if (!names.insert(upper(record["n"][0].get<std::string>())).second) throw std::runtime_error("repeated name");
      records.push_back(std::move(record));
    } catch (const std::exception& e) {
      throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  return records;
}

std::string deflate_raw(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::string source_file(const std::string& blob, std::size_t records) {
  std::ostringstream out;
  out << "// Generated by tools/pack_merchant_seed from the merchant list (" << records
      << " records). Do not edit.\n#include \"teller/merchant_intel/seed_codec.h\"\n\n"
      << "namespace wexo::teller::merchant_intel {\n\nconst unsigned char kEmbeddedSeedBlob[] = {";
  for (std::size_t i = 0; i < blob.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    char byte[6];
    std::snprintf(byte, sizeof byte, " 0x%02x", static_cast<unsigned char>(blob[i]));
    out << byte << ',';
  }
  out << "\n};\nconst std::size_t kEmbeddedSeedBlobSize = sizeof kEmbeddedSeedBlob;\n\n"
      << "}  // namespace wexo::teller::merchant_intel\n";
  return out.str();
}

void run(const fs::path& input, const fs::path& output) {
  const json records = read_merchants(input);
  std::string blob = deflate_raw(records.dump());
  wexo::teller::merchant_intel::mix_with_seed_key(blob);
  fs::create_directories(output.parent_path());
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << source_file(blob, records.size());
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, output);
  std::cout << "pack_merchant_seed: " << records.size() << " merchants, " << blob.size() << " bytes\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_merchant_seed MERCHANTS.jsonl SEED.cc\n";
    return 2;
  }
  try {
    run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "pack_merchant_seed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
