// Reading the text of an imported CSV file: the file's encoding, its
// records, the delimiter and the fields of one record.
//
// The format is RFC 4180 with these rules on top: a UTF-8 byte order mark
// at the start is dropped; bytes that are not valid UTF-8 are read as
// ISO-8859-1; a line ends at a line feed, with one carriage return before
// it dropped; a double quote opens or closes quoting anywhere in a field,
// not only at its start; fields are trimmed of white space at both ends;
// the delimiter is found on the header record alone.
//
// All functions are pure and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wexo::teller::imports {

// The UTF-8 byte order mark that some programs write at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `bytes` as UTF-8 text: without a leading UTF-8 byte order mark, and, when
// the rest is not valid UTF-8, decoded as ISO-8859-1 (each byte the
// character of the same code).
std::string decode_csv_bytes(std::string_view bytes);

// `bytes` read as ISO-8859-1, written as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// One record of the file: its text (a line, or several lines joined with a
// line feed when a quoted field holds a line break) and the number of its
// first line, counted from 0 for the file's first line.
struct CsvRecord {
  std::int64_t first_line = 0;
  std::string text;
};

// How far a record may reach over lines: a quote left open at the end of
// a line is closed by one of the next 100 lines or not at all.
inline constexpr std::size_t kMaxRecordLines = 100;

// The records of a file, one at a time, from its lines. A record goes on to
// the next line while a double quote is open at the end of a line and one of
// the next kMaxRecordLines lines closes it, the joined text staying within
// kMaxRecordBytes. Once limit_fields has named the delimiter and the
// header's width, the open quote must also have begun its field, and the
// joined record may have no more fields than the header. Otherwise the
// quote runs to the end of its own line only, so a stray quote ("27\"
// screen") never swallows the rows after it. Blank lines are records of
// their own (empty text).
class CsvRecordReader {
 public:
  // `next_line` gives the next line into its argument, false at the end.
  explicit CsvRecordReader(std::function<bool(std::string&)> next_line) : next_line_(std::move(next_line)) {}

  // Records from now on join lines only at a quoted field that a line
  // leaves open, and only while they have at most `fields` fields under
  // `delimiter`.
  void limit_fields(char delimiter, std::size_t fields);

  // The next record into `record`; false at the end.
  bool next(CsvRecord& record);

 private:
  bool fill(std::size_t lines);

  std::function<bool(std::string&)> next_line_;
  std::deque<std::string> window_;  // lines read ahead, the first one numbered `first_line_`
  std::int64_t first_line_ = 0;
  bool ended_ = false;
  char delimiter_ = ',';
  std::size_t max_fields_ = 0;  // 0: no limit
};

// All records of `text` (see CsvRecordReader); a final line feed starts no
// further record and an empty text has none.
std::vector<CsvRecord> split_csv_records(std::string_view text);

// The delimiter of a file whose header record is `header`: the most
// frequent of ',', '\t' and ';' outside double quotes (every quote flips
// the state), ties going to ',' then '\t'; ',' when none occurs.
char detect_delimiter(std::string_view header);

// The fields of one record: `delimiter` outside double quotes ends a field;
// inside quotes a doubled quote stands for one quote; quotes are not part
// of a field; each field is trimmed of white space at both ends. n
// delimiters outside quotes give n + 1 fields, so an empty record gives one
// empty field; a quote never closed runs to the end of the record.
std::vector<std::string> parse_csv_line_delim(std::string_view line, char delimiter);

// parse_csv_line_delim into `fields`, whose strings are reused, for a
// caller that reads many records.
void parse_csv_fields(std::string_view line, char delimiter, std::vector<std::string>& fields);

}  // namespace wexo::teller::imports
