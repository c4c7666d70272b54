#include "host/serve.h"

#include "host/ipc.h"
#include "host/uploads.h"

namespace wexo::host {

ServerHooks hooks_for(const AppHandle& app, PageHandler pages) {
  return ServerHooks{
      .invoke =
          [weak = app.weak()](InvokeRoute route, std::function<void(bool, json)> answer) {
            Responder responder(std::move(answer));
            if (auto app = weak.lock()) {
              invoke(*app, Invocation{std::move(route.command), std::move(route.args), std::move(responder)});
            }  // else the application is ending and the responder says so
          },
      .events = &app.events(),
      .pages = std::move(pages),
      .upload =
          [weak = app.weak()](UploadRoute route) -> Result<json> {
            auto app = weak.lock();
            if (!app) return fail("the application is ending");
            auto path = stage_upload(app->staging_dir(), route.file_name, route.bytes);
            if (!path.ok()) return std::move(path).take_error();
            app->dialog_grants().grant_read(*path);
            return json{{"path", path->string()}};
          },
      .host_info =
          [weak = app.weak()] {
            auto app = weak.lock();
            return json{{"native_dialogs", app && app->native_window().present()}};
          },
  };
}

}  // namespace wexo::host
