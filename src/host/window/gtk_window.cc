/*
 * Shows a page in a GTK window and offers the window's operations as a table of functions exported
 * from the module. open_display comes first, since GTK must be initialised before a widget is
 * made; create_main_window then sets the two shared pointers, and run_main_window loads the
 * address and blocks in GTK's main loop. Title, focus, dialog and quit calls pass their work to
 * the main context that this loop serves, and the dialogs also wait for an answer. Notifications
 * use the session bus and touch no widget.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <future>
#include <memory>

#include "host/window_module.h"

// The main window: a GTK window showing the page in WebKitGTK, built as the
// loadable window module (see host/window_module.h).
namespace wexo::host::window {
namespace {

// Parent of the dialogs and target of title and focus calls; null until create_main_window has
// run.
GtkWidget* main_window = nullptr;   // main thread only
WebKitWebView* web_view = nullptr;  // main thread only

// Runs `work` on the main thread and waits for its result.
template <class T>
T on_main_thread(std::function<T()> work) {
  // A packaged_task cannot be copied and the C callback takes a single pointer, so the task is
  // shared: one owner stays here and another goes to the heap for the callback.
  auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
  auto result = task->get_future();
  // GLib runs the callback at once when this thread owns the main context or can acquire it, so a
  // call from a main-thread handler does not wait for itself. Otherwise the callback is queued for
  // the loop.
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<std::shared_ptr<std::packaged_task<T()>>*>(data);
        (**t)();
        delete t;
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<std::packaged_task<T()>>(task));
  // An exception thrown by `work` is kept in the future and rethrown here, so it does not unwind
  // through GLib's C code.
  return result.get();
}

void add_filters(GtkFileChooser* chooser, const FileDialogOptions& options) {
  for (const FileFilter& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& extension : f.extensions) {
      // Extensions are given without their dot: "png" becomes the pattern "*.png".
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    }
    // The chooser takes over the new filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

std::vector<std::string> run_open(const FileDialogOptions& options) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      options.title.empty() ? "Open" : options.title.c_str(), GTK_WINDOW(main_window), action, "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  add_filters(chooser, options);
  std::vector<std::string> paths;
  // This runs a nested main loop until the user answers, so other queued callbacks can still run
  // meanwhile. Any answer but accept leaves `paths` empty.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The caller owns both the list and its strings, so each string is copied and freed before the
    // list goes.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = files; it; it = it->next) {
      paths.emplace_back(static_cast<char*>(it->data));
      g_free(it->data);
    }
    g_slist_free(files);
  }
  // A native dialog is a GObject but not a widget, so it is released with an unref and not with
  // gtk_widget_destroy.
  g_object_unref(dialog);
  return paths;
}

std::optional<std::string> run_save(const FileDialogOptions& options) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(options.title.empty() ? "Save" : options.title.c_str(), GTK_WINDOW(main_window),
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!options.default_path.empty()) {
    // Only the last component is suggested: "/a/b.txt" gives "b.txt". Without a slash, npos + 1
    // wraps to 0 and the whole text is kept.
    const std::string name = options.default_path.substr(options.default_path.find_last_of('/') + 1);
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  add_filters(chooser, options);
  std::optional<std::string> path;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The name can be null even after accept, when the choice has no local path; the result then
    // stays empty, as after a cancel.
    if (char* chosen = gtk_file_chooser_get_filename(chooser)) {
      path = chosen;
      g_free(chosen);
    }
  }
  g_object_unref(dialog);
  return path;
}

void run_message(const MessageDialogOptions& options) {
  // Any kind other than "error" and "warning" is shown as information.
  const GtkMessageType type = options.kind == "error"     ? GTK_MESSAGE_ERROR
                              : options.kind == "warning" ? GTK_MESSAGE_WARNING
                                                          : GTK_MESSAGE_INFO;
  // The message is an argument of "%s" because this parameter is a printf format; a "%" in the
  // text would otherwise be read as a conversion.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(main_window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             options.message.c_str());
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Hands the notification to the desktop's notification service over the
// session bus (the freedesktop Notify call that notification libraries make).
// Fire and forget: without a bus or a service the notification is dropped,
// and the page has had its event all the same.
void show_notification(const std::string& summary, const std::string& body) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The 0 asks for a new notification instead of replacing one, and the -1 before the closing
  // bracket leaves the expiry to the service. g_variant_new consumes both builders, so they need
  // no clearing. With no reply callback, an error from the service goes unreported.
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susssasa{sv}i)", "Wexo", 0u, "", summary.c_str(), body.c_str(), &actions,
                                       &hints, -1),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_object_unref(bus);
}

// Unlike gtk_init, this returns false when no display can be opened instead of ending the process.
bool open_display() { return gtk_init_check(nullptr, nullptr); }

// A web context whose website data (storage, cookies) and cache stay in the
// data directory rather than in the user's shared XDG folders.
WebKitWebContext* web_context_in(const std::filesystem::path& data_dir) {
  const std::string data = (data_dir / "webview" / "data").string();
  const std::string cache = (data_dir / "webview" / "cache").string();
  // The folders can be set only while the manager is being constructed, and the last nullptr ends
  // the property list.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own reference to the manager.
  g_object_unref(manager);
  return context;
}

NativeWindow create_main_window(const WindowConfig& config, const std::filesystem::path& data_dir) {
  main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(main_window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(main_window), config.width, config.height);
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(main_window));
  // Closing the window ends the main loop, which lets run_main_window return. The "+" turns the
  // lambda into a plain function pointer that G_CALLBACK can cast.
  g_signal_connect(main_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

  WebKitWebContext* context = web_context_in(data_dir);
  web_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);  // the view holds its own reference
  gtk_container_add(GTK_CONTAINER(main_window), GTK_WIDGET(web_view));
  gtk_widget_show_all(main_window);

  return NativeWindow{
      .set_title =
          [](const std::string& title) {
            // This call does not wait, so the title is copied to the heap: the caller's string may
            // be gone when the callback runs.
            g_main_context_invoke(
                nullptr,
                [](gpointer data) -> gboolean {
                  // Takes the copy back, so it is freed on return even when there is no window.
                  std::unique_ptr<std::string> text(static_cast<std::string*>(data));
                  if (main_window) gtk_window_set_title(GTK_WINDOW(main_window), text->c_str());
                  return G_SOURCE_REMOVE;
                },
                new std::string(title));
          },
      .focus =
          [] {
            g_main_context_invoke(
                nullptr,
                [](gpointer) -> gboolean {
                  if (main_window) gtk_window_present(GTK_WINDOW(main_window));
                  return G_SOURCE_REMOVE;
                },
                nullptr);
          },
      .open_dialog =
          [](const FileDialogOptions& options) {
            return on_main_thread<std::vector<std::string>>([options] { return run_open(options); });
          },
      .save_dialog =
          [](const FileDialogOptions& options) {
            return on_main_thread<std::optional<std::string>>([options] { return run_save(options); });
          },
      .message_dialog =
          [](const MessageDialogOptions& options) {
            // The 0 only gives on_main_thread a value to return; waiting for it blocks the caller
            // until the message is dismissed.
            on_main_thread<int>([options] {
              run_message(options);
              return 0;
            });
          },
      .notify = show_notification,
  };
}

void run_main_window(const std::string& url) {
  webkit_web_view_load_uri(web_view, url.c_str());
  // Blocks until gtk_main_quit is called, by the window's destroy handler or by quit_main_window.
  gtk_main();
}

void quit_main_window() {
  // Going through the main context lets another thread ask for the end of the loop, since GTK
  // calls belong on the main thread.
  g_main_context_invoke(
      nullptr,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace
}  // namespace wexo::host::window

extern "C" {
// A const object at namespace scope is local to its file in C++, so this extern declaration is
// needed to export it. Default visibility keeps the symbol findable in a build that hides symbols,
// and C linkage keeps its name unmangled for lookup.
__attribute__((visibility("default"))) extern const wexo::host::WindowModule wexo_window_module;
const wexo::host::WindowModule wexo_window_module = {
    .open_display = wexo::host::window::open_display,
    .create_main_window = wexo::host::window::create_main_window,
    .run_main_window = wexo::host::window::run_main_window,
    .quit_main_window = wexo::host::window::quit_main_window,
};
}
