/*
 * Turns the bytes of a delimited text file into records and their fields. Bytes become UTF-8
 * first, then physical lines are gathered into records, since a quoted field may run over line
 * breaks, and last a record is cut at its delimiter into trimmed fields. The reader pulls lines on
 * demand into a window, so lines it looked at in vain are still there for the following records. A
 * delimiter and a field limit, given before reading, make it stricter about which quotes may join
 * lines.
 */
#include "teller/imports/csv_reader.h"

#include <array>
#include <cstddef>

#include "common/text.h"
#include "common/utf8.h"
#include "teller/imports/source_file.h"

namespace wexo::teller::imports {
namespace {


// An odd number of quotes flips the quoted state. A doubled quote counts as two and so changes
// nothing: "a ""b has three quotes and stays open.
bool leaves_quote_open(std::string_view line) {
  std::size_t quotes = 0;
  for (const char c : line) quotes += c == '"' ? 1 : 0;
  return quotes % 2 == 1;
}

// True when `line` ends inside a quoted field: one whose first character
// (after white space) is a double quote. A quote in the middle of a field
// ("27\" screen") is honoured by the field parser but opens no line break.
bool leaves_quoted_field_open(std::string_view line, char delimiter) {
  bool quoted = false;
  bool field_opened_by_quote = false;
  bool at_field_start = true;
  for (const char c : line) {
    if (c == '"') {
      // A doubled quote closes the field and at once reopens it; keeping the earlier answer lets
      // the field still count as opened by its first character.
      if (!quoted) field_opened_by_quote = at_field_start || field_opened_by_quote;
      quoted = !quoted;
      at_field_start = false;
    } else if (c == delimiter && !quoted) {
      at_field_start = true;
      field_opened_by_quote = false;
    } else if (at_field_start && c != ' ' && c != '\t') {
      at_field_start = false;
    }
  }
  return quoted && field_opened_by_quote;
}

// The number of fields of `record` under `delimiter`, quotes honoured as
// parse_csv_line_delim honours them.
std::size_t field_count(std::string_view record, char delimiter) {
  std::size_t fields = 1;
  bool quoted = false;
  for (const char c : record) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      ++fields;
    }
  }
  return fields;
}

}  // namespace

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // Bytes from 0x80 up take two bytes in UTF-8, the top two bits going into the first: 0xE9
      // becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string decode_csv_bytes(std::string_view bytes) {
  // The mark goes before either decoding, or it would stick to the first header's text.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return latin1_to_utf8(bytes);
}

void CsvRecordReader::limit_fields(char delimiter, std::size_t fields) {
  delimiter_ = delimiter;
  max_fields_ = fields;
}

bool CsvRecordReader::fill(std::size_t lines) {
  while (!ended_ && window_.size() < lines) {
    std::string line;
    if (!next_line_(line)) {
      ended_ = true;
      break;
    }
    window_.push_back(std::move(line));
  }
  return window_.size() >= lines;
}

bool CsvRecordReader::next(CsvRecord& record) {
  if (!fill(1)) return false;
  std::size_t last = 0;  // the record's last line in the window
  const bool opens = max_fields_ > 0 ? leaves_quoted_field_open(window_[0], delimiter_) : leaves_quote_open(window_[0]);
  if (opens) {
    std::size_t bytes = window_[0].size();
    // Looks for the line that closes the quote. If the input ends or a limit on lines or bytes is
    // reached first, last stays 0 and the first line becomes a record of its own, so a stray quote
    // cannot swallow the rest of the file.
    for (std::size_t j = 1; j <= kMaxRecordLines && fill(j + 1); ++j) {
      bytes += 1 + window_[j].size();
      if (bytes > kMaxRecordBytes) break;
      if (leaves_quote_open(window_[j])) {
        last = j;
        break;
      }
    }
  }
  record.first_line = first_line_;
  record.text = std::move(window_[0]);
  for (std::size_t j = 1; j <= last; ++j) {
    record.text += '\n';
    // Copied, not moved: these lines must stay whole in the window in case the join is undone
    // below.
    record.text += window_[j];
  }
  if (last > 0 && max_fields_ > 0 && field_count(record.text, delimiter_) > max_fields_) {
    // Joined, the lines make more fields than a row has: the quote was a stray one.
    record.text.resize(record.text.find('\n'));
    last = 0;
  }
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(last + 1));
  first_line_ += static_cast<std::int64_t>(last + 1);
  return true;
}

std::vector<CsvRecord> split_csv_records(std::string_view text) {
  std::size_t start = 0;
  CsvRecordReader reader([&](std::string& line) {
    // A final line break adds no empty record, while an empty line in the middle gives one.
    if (start >= text.size()) return false;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (piece.ends_with('\r')) piece.remove_suffix(1);
    line.assign(piece);
    start = end + 1;
    return true;
  });
  std::vector<CsvRecord> records;
  CsvRecord record;
  while (reader.next(record)) records.push_back(std::move(record));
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

// Overwrites the strings already in `fields`, so that a caller reading many rows can reuse their
// memory; surplus entries are dropped at the end. An empty line gives one empty field, and "a,"
// gives two.
void parse_csv_fields(std::string_view line, char delimiter, std::vector<std::string>& fields) {
  std::size_t count = 0;
  const auto slot = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    return fields[count++];
  };
  std::size_t start = 0;
  for (;;) {
    std::size_t i = start;
    while (i < line.size() && line[i] != delimiter && line[i] != '"') ++i;
    if (i == line.size() || line[i] == delimiter) {
      // Most fields hold no quote: the field is the text up to its delimiter.
      slot().assign(trim(line.substr(start, i - start)));
    } else {
      std::string& field = slot();
      field.assign(line.substr(start, i - start));
      bool quoted = false;
      for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
          // Inside quotes a doubled quote stands for one: "a ""b""" reads as a "b".
          if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            quoted = !quoted;
          }
        } else if (c == delimiter && !quoted) {
          break;
        } else {
          field += c;
        }
      }
      const std::string_view kept = trim(field);
      const auto begin = static_cast<std::size_t>(kept.data() - field.data());
      // The tail is cut first, since cutting the front would shift the text and make the offset
      // wrong.
      field.erase(begin + kept.size());
      field.erase(0, begin);
    }
    if (i >= line.size()) break;
    start = i + 1;
  }
  fields.resize(count);
}

std::vector<std::string> parse_csv_line_delim(std::string_view line, char delimiter) {
  std::vector<std::string> fields;
  parse_csv_fields(line, delimiter, fields);
  return fields;
}

}  // namespace wexo::teller::imports
