#include "teller/imports/csv_reader.h"

#include <array>
#include <cstddef>

#include "common/text.h"
#include "common/utf8.h"

namespace wexo::teller::imports {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// The lines of `text`: each ends at a line feed, one carriage return before
// it dropped; text after the last line feed is a last line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool leaves_quote_open(std::string_view line) {
  std::size_t quotes = 0;
  for (const char c : line) quotes += c == '"' ? 1 : 0;
  return quotes % 2 == 1;
}

}  // namespace

std::string decode_csv_bytes(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return latin1_to_utf8(bytes);
}

std::vector<CsvRecord> split_csv_records(std::string_view text) {
  const std::vector<std::string_view> lines = split_lines(text);
  // Every line flips the quoting state once per quote it holds, so a record
  // that a line leaves open is closed by the next line that flips it again;
  // lines in between leave it open. Found from the end in one pass, so that
  // stray quotes cost no rescans.
  std::vector<bool> flips(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) flips[i] = leaves_quote_open(lines[i]);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> next_flip(lines.size(), kNone);
  for (std::size_t i = lines.size(); i-- > 1;) next_flip[i - 1] = flips[i] ? i : next_flip[i];

  std::vector<CsvRecord> records;
  records.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CsvRecord record{static_cast<std::int64_t>(i), std::string(lines[i])};
    if (flips[i] && next_flip[i] != kNone) {
      for (std::size_t j = i + 1; j <= next_flip[i]; ++j) {
        record.text += '\n';
        record.text += lines[j];
      }
      i = next_flip[i];
    }
    records.push_back(std::move(record));
  }
  return records;
}

char detect_delimiter(std::string_view header) {
  // In the order that wins ties.
  std::array<std::pair<char, std::size_t>, 3> counts{{{',', 0}, {'\t', 0}, {';', 0}}};
  bool quoted = false;
  for (const char c : header) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    for (auto& [delimiter, count] : counts) count += c == delimiter ? 1 : 0;
  }
  std::pair<char, std::size_t> best = counts[0];
  for (const auto& candidate : counts) {
    if (candidate.second > best.second) best = candidate;
  }
  return best.second == 0 ? ',' : best.first;
}

std::vector<std::string> parse_csv_line_delim(std::string_view line, char delimiter) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == delimiter && !quoted) {
      fields.emplace_back(trim(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.emplace_back(trim(field));
  return fields;
}

}  // namespace wexo::teller::imports
