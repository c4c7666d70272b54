// The paths that a dialog answered during this run.
//
// The page may read a file only after the user picked it in an open dialog,
// and write one only after the user chose it in a save dialog. The dialog
// plugin records each answered path here; the commands that read or write
// files the page names check it. Paths are compared in their absolute,
// lexically normal form. Thread-safe.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace wexo::host {

class DialogGrants {
 public:
  void grant_read(const std::filesystem::path& path);
  void grant_write(const std::filesystem::path& path);

  bool may_read(const std::filesystem::path& path) const;
  bool may_write(const std::filesystem::path& path) const;

 private:
  static std::filesystem::path normal(const std::filesystem::path& path);

  mutable std::mutex mutex_;
  std::set<std::filesystem::path> readable_;  // guarded by mutex_
  std::set<std::filesystem::path> writable_;  // guarded by mutex_
};

// The refusal of a read of `path` that no dialog granted.
std::string read_not_granted(std::string_view path);

}  // namespace wexo::host
