#include "host/serve.h"

#include "host/ipc.h"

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
  };
}

}  // namespace wexo::host
