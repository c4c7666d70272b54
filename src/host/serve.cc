#include "host/serve.h"

#include <memory>

#include "host/ipc.h"
#include "host/uploads.h"

namespace wexo::host {
namespace {

// A body this small parses in microseconds: on the network thread that read
// it, so that a ping never waits for a pool. Larger ones go to the blocking
// pool and never hold up the network threads.
constexpr std::size_t kInlineParseBytes = 16 * 1024;

void start_invocation(const AppHandle& app, std::string_view body, Responder responder) {
  Result<InvokeRequest> request = parse_invoke_body(body);
  if (!request.ok()) return responder.reject(request.error());
  invoke(app, Invocation{std::move(request->command), std::move(request->args), std::move(responder)});
}

// Runs `work` with the application on its blocking pool. Its responder goes
// along, so that work dropped unstarted (the application is ending) still
// answers.
template <class Work>
void on_blocking_pool(const AppHandle::Weak& weak, Answer answer, Work work) {
  auto responder = std::make_shared<Responder>(std::move(answer));
  auto app = weak.lock();
  if (!app) return;  // the responder says that the application is ending
  app->runtime().spawn_blocking([weak, responder, work = std::move(work)]() mutable {
    if (auto app = weak.lock()) work(*app, std::move(*responder));
  });
}

}  // namespace

ServerHooks hooks_for(const AppHandle& app, PageHandler pages) {
  return ServerHooks{
      .invoke =
          [weak = app.weak()](InvokeRoute route, Answer answer) {
            if (route.body.size() <= kInlineParseBytes) {
              Responder responder(std::move(answer));
              if (auto app = weak.lock()) start_invocation(*app, route.body, std::move(responder));
              return;  // else the application is ending and the responder says so
            }
            on_blocking_pool(weak, std::move(answer),
                             [body = std::move(route.body)](const AppHandle& app, Responder responder) {
                               start_invocation(app, body, std::move(responder));
                             });
          },
      .events = &app.events(),
      .pages = std::move(pages),
      .upload =
          [weak = app.weak()](UploadRoute route, Answer answer) {
            on_blocking_pool(weak, std::move(answer), [route = std::move(route)](const AppHandle& app, Responder responder) {
              auto path = stage_upload(app.staging_dir(), route.file_name, route.bytes);
              if (!path.ok()) return responder.reject(path.error());
              app.dialog_grants().grant_read(*path);
              responder.resolve(json{{"path", path->string()}});
            });
          },
      .host_info =
          [weak = app.weak()] {
            auto app = weak.lock();
            return json{{"native_dialogs", app && app->native_window().present()}};
          },
  };
}

}  // namespace wexo::host
