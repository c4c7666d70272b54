// What a native window offers the host: its title and its dialogs.
//
// Every member is empty when the program serves a browser instead of a
// window. The dialog functions block the calling task until the user
// answers; they may be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace wexo::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots: "csv", "zip"
};

struct FileDialogOptions {
  std::string title;
  std::string default_path;  // a suggested file name, or a path
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
};

struct MessageDialogOptions {
  std::string title;
  std::string message;
  std::string kind;  // "info", "warning" or "error"
};

struct NativeWindow {
  std::function<void(const std::string& title)> set_title;
  // Asks the window manager to give the window the input focus; returns at
  // once, without waiting for it to take effect.
  std::function<void()> focus;
  // The chosen paths; empty when the user cancelled.
  std::function<std::vector<std::string>(const FileDialogOptions&)> open_dialog;
  // The chosen path; nullopt when the user cancelled.
  std::function<std::optional<std::string>(const FileDialogOptions&)> save_dialog;
  std::function<void(const MessageDialogOptions&)> message_dialog;
  // Shows a desktop notification with `summary` and `body`; returns at once.
  // One that the desktop cannot show is dropped.
  std::function<void(const std::string& summary, const std::string& body)> notify;

  bool present() const { return static_cast<bool>(set_title); }
};

}  // namespace wexo::host
