/*
 * Keeps one WebSocket to the relay open and answers the requests that arrive on it. The reconnect
 * loop creates one session per attempt; the session resolves, connects, shakes hands, sends its
 * hello and then reads, and its end is posted back to the loop, which reconnects, waits or
 * finishes. Requests go to the worker pool and their values return through the strand, where the
 * state of loop and session changes without locks. Pending handlers own the objects, while the
 * handle given to the caller holds just a weak reference and a future that tells when the loop is
 * over.
 */
#include "cloud/mobile_relay/relay_task.h"

#include "host/asio.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <utility>

#include "common/json_depth.h"
#include "cloud/mobile_relay/text_as_binary.h"
#include "common/log.h"
#include "common/utf8.h"
#include "cloud/requests.h"
#include "config/settings.h"
#include "net/http_client.h"

namespace wexo::cloud::mobile_relay {
namespace {

namespace net = host::net;
namespace beast = host::beast;
namespace http = host::http;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;
using Strand = net::strand<net::io_context::executor_type>;

// Beneath each WebSocket, TextAsBinary: a text frame that is not UTF-8 is
// ignored here, where Beast would end the connection.
using PlainWs = websocket::stream<TextAsBinary<beast::tcp_stream>>;
using TlsWs = websocket::stream<TextAsBinary<beast::ssl_stream<beast::tcp_stream>>>;

// The loop's next step follows from this: Clean reconnects at once, Failed waits for the back-off
// first, Aborted ends the loop.
enum class Ending { Clean, Failed, Aborted };

struct ConnectionEnd {
  Ending how = Ending::Clean;
  std::string error;
};

class Relay;

// One connection from the handshake to its end. Every handler runs on the
// relay's strand.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void start() = 0;
  virtual void abort() = 0;
};

// The reconnect loop and what outlives its connections: the token, the
// identity, the rate table and the back-off delay. Held by its pending
// handlers and its connections only, so that it goes with the io_context
// at the latest.
class Relay : public std::enable_shared_from_this<Relay> {
 public:
  Relay(host::Runtime& runtime, std::string token, RelayTask::Identity identity, RelayOptions options,
        DispatchServices services, std::function<void(std::string_view)> log)
      : runtime_(runtime),
        strand_(net::make_strand(runtime.io())),
        token_(std::move(token)),
        identity_(std::move(identity)),
        options_(std::move(options)),
        services_(std::move(services)),
        log_(std::move(log)),
        rates_(options_.rate_limits),
        backoff_(strand_),
        ended_(ended_promise_.get_future().share()) {}

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // object.
  void begin() {
    net::post(strand_, [self = shared_from_this()] {
      self->log_("relay_loop started, device_id=" + self->identity_.device_id +
                 ", device_name=" + self->identity_.device_name);
      self->log_("jwt length=" + std::to_string(self->token_.size()));  // never the token itself
      self->connect();
    });
  }

  // Three states are possible. A live connection is aborted and its end reaches on_end, which
  // finishes. A sleeping loop is finished by the wait handler that the cancel wakes. Otherwise an
  // end is already on its way to on_end, so finishing here is early but harmless, as finish acts
  // once.
  void request_stop() {
    net::post(strand_, [self = shared_from_this()] {
      if (self->stopped_) return;
      self->stopped_ = true;
      self->backoff_.cancel();
      if (auto connection = self->current_.lock()) {
        connection->abort();
      } else if (!self->sleeping_) {
        self->finish();
      }
    });
  }

  std::shared_future<void> ended() const { return ended_; }

  // For the connections.
  host::Runtime& runtime() { return runtime_; }
  Strand& strand() { return strand_; }
  const std::string& token() const { return token_; }
  const RelayTask::Identity& identity() const { return identity_; }
  const RelayOptions& options() const { return options_; }
  const DispatchServices& services() const { return services_; }
  void log(std::string_view line) const { log_(line); }
  RateTable& rates() { return rates_; }

  void on_end(ConnectionEnd end);

 private:
  void connect();
  void finish() {
    // Setting a promise twice throws, and both request_stop and on_end can get here.
    if (finished_) return;
    finished_ = true;
    ended_promise_.set_value();
  }

  host::Runtime& runtime_;
  Strand strand_;
  const std::string token_;
  const RelayTask::Identity identity_;
  const RelayOptions options_;
  const DispatchServices services_;
  const std::function<void(std::string_view)> log_;
  // Everything below is touched on the strand only.
  RateTable rates_;
  std::uint64_t delay_ = 1;  // in back-off units
  net::steady_timer backoff_;
  // Weak, since the session holds the relay strongly and a strong pointer back would keep both
  // alive in a cycle.
  std::weak_ptr<Connection> current_;
  bool stopped_ = false;
  bool sleeping_ = false;
  bool finished_ = false;
  std::promise<void> ended_promise_;
  // Declared after ended_promise_ because the constructor takes it from that promise's future.
  std::shared_future<void> ended_;
};

template <class Ws>
class Session : public Connection, public std::enable_shared_from_this<Session<Ws>> {
 public:
  Session(std::shared_ptr<Relay> relay, std::optional<ssl::context> tls)
      : relay_(std::move(relay)),
        tls_(std::move(tls)),
        resolver_(relay_->strand()),
        ws_(make_stream()),
        ping_timer_(relay_->strand()),
        command_timer_(relay_->strand()) {}

  void start() override {
    const RelayEndpoint& endpoint = relay_->options().endpoint;
    if (endpoint.host.empty()) return finish({Ending::Failed, relay_->options().endpoint_error});
    // The token travels in a handshake header, so a token that cannot stand in one fails before
    // any network work.
    if (!wexo::net::is_valid_header_value(relay_->token())) {
      return finish({Ending::Failed, std::string(kTokenNotHeaderSafe)});
    }
    relay_->log("WebSocket connect_async starting...");
    resolver_.async_resolve(endpoint.host, endpoint.port,
                            [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type found) {
                              self->on_resolved(ec, std::move(found));
                            });
  }

  void abort() override { finish({Ending::Aborted, {}}); }

 private:
  struct Outgoing {
    enum class Kind { Text, Ping, Pong } kind = Kind::Text;
    std::string text;
    Ending on_failure = Ending::Clean;  // Aborted here: a failure is ignored
    bool is_hello = false;
  };

  // Runs while the members are being initialized, so it may use relay_ and tls_, which are
  // declared before ws_, but none of the members after it.
  Ws make_stream() {
    if constexpr (std::is_same_v<Ws, TlsWs>) {
      return Ws(beast::tcp_stream(relay_->strand()), *tls_);
    } else {
      return Ws(beast::tcp_stream(relay_->strand()));
    }
  }

  void on_resolved(beast::error_code ec, tcp::resolver::results_type found) {
    // A handler can still arrive after finish has cancelled or closed what it waited for; this
    // check, repeated in the later handlers, keeps it from continuing a dead connection.
    if (ended_) return;
    if (ec) return finish({Ending::Failed, ec.message()});
    beast::get_lowest_layer(ws_).async_connect(
        found, [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
          self->on_connected(ec);
        });
  }

  void on_connected(beast::error_code ec) {
    if (ended_) return;
    if (ec) return finish({Ending::Failed, ec.message()});
    if constexpr (std::is_same_v<Ws, TlsWs>) {
      const std::string& host = relay_->options().endpoint.host;
      // The first next_layer is the TextAsBinary wrapper, the second the TLS stream within it.
      auto& tls_stream = ws_.next_layer().next_layer();
      // The server name and the host name check must both be in place before the handshake: the
      // first lets the server pick its certificate, the second rejects a certificate issued for
      // another host.
      if (!SSL_set_tlsext_host_name(tls_stream.native_handle(), host.c_str())) {
        return finish({Ending::Failed, "cannot set the TLS server name"});
      }
      tls_stream.set_verify_callback(ssl::host_name_verification(host));
      tls_stream.async_handshake(ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code ec) {
        if (self->ended_) return;
        if (ec) return self->finish({Ending::Failed, ec.message()});
        self->handshake();
      });
    } else {
      handshake();
    }
  }

  void handshake() {
    const std::string offered = "relay-v1, bearer-" + relay_->token();
    ws_.set_option(websocket::stream_base::decorator([offered](websocket::request_type& request) {
      request.set("X-Client", "desktop");
      request.set(http::field::sec_websocket_protocol, offered);
    }));
    // Captures a bare `this` because ws_ stores the callback; a shared pointer here would make the
    // session own itself. The pending read's handler keeps the session alive meanwhile.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      // The WebSocket layer answers a ping itself; the relay sends its own
      // pong besides. Runs inside a read, on the strand.
      if (kind == websocket::frame_type::ping) queue({Outgoing::Kind::Pong, {}, Ending::Aborted});
    });
    const RelayEndpoint& endpoint = relay_->options().endpoint;
    ws_.async_handshake(response_, endpoint.host + ":" + endpoint.port, endpoint.target,
                        [self = this->shared_from_this()](beast::error_code ec) { self->on_handshake(ec); });
  }

  void on_handshake(beast::error_code ec) {
    if (ended_) return;
    if (ec) return finish({Ending::Failed, ec.message()});
    const auto chosen = response_[http::field::sec_websocket_protocol];
    // The server has to name one of the two offered values. An answer without the header gives an
    // empty value and fails here as well.
    if (chosen != "relay-v1" && chosen != "bearer-" + relay_->token()) {
      return finish({Ending::Failed, "the relay named none of the offered subprotocols"});
    }
    relay_->log("WebSocket connected! HTTP status=" + std::to_string(response_.result_int()) + " " +
                std::string(response_.reason()));
    const RelayTask::Identity& identity = relay_->identity();
    json hello{{"device_id", identity.device_id}, {"device_name", identity.device_name}, {"type", "hello"}};
    // Reading and the ping timer start only when this write has succeeded, so no request is taken
    // before the hello is out.
    queue({Outgoing::Kind::Text, hello.dump(), Ending::Failed, true});
  }

  void on_hello_sent() {
    relay_->log("sent hello (device_id=" + relay_->identity().device_id + ")");
    arm_ping(std::chrono::steady_clock::now() + relay_->options().ping_interval);
    read_next();
  }

  void arm_ping(std::chrono::steady_clock::time_point due) {
    ping_timer_.expires_at(due);
    ping_timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec || self->ended_) return;
      // Pings that fall due during a command are counted instead of sent. With the default 3 s
      // interval, a command of 10 s gathers three or four.
      if (self->busy_) {
        ++self->owed_pings_;  // sent once the command has its answer
      } else {
        self->queue({Outgoing::Kind::Ping, {}, Ending::Clean});
      }
      // Counted from the previous due time, not from now, so a late handler does not shift the
      // schedule: a ping due at 3 s that runs at 3.2 s is followed by one due at 6 s.
      self->arm_ping(self->ping_timer_.expiry() + self->relay_->options().ping_interval);
    });
  }

  void read_next() {
    // Beast allows one read at a time. When a frame starts a command, the call from on_read stops
    // here and complete starts the next read instead.
    if (ended_ || busy_) return;
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ended_) return;
    // A close frame, a plain end of stream and a TLS stream cut without its closing message all
    // count as a clean end, so the loop reconnects without a delay.
    if (ec == websocket::error::closed || ec == net::error::eof || ec == ssl::error::stream_truncated) {
      return finish({Ending::Clean, {}});
    }
    if (ec) return finish({Ending::Failed, ec.message()});
    const std::string text = beast::buffers_to_string(buffer_.data());
    // Empties the buffer, as the next read would otherwise append its message to this one.
    buffer_.consume(buffer_.size());
    handle_frame(text);
    read_next();
  }

  void handle_frame(const std::string& text) {
    // TextAsBinary has relabelled text frames as binary, so Beast has not checked their encoding.
    // Frames sent as binary take the same path.
    if (!is_valid_utf8(text)) return;
    // A frame nested too deeply to copy safely is ignored like one that is not JSON.
    Result<json> read = parse_json(text);
    if (!read) return;
    json& frame = *read;
    if (find_text(frame, "type") == std::optional<std::string_view>("ping")) {
      queue({Outgoing::Kind::Text, json{{"type", "pong"}}.dump(), Ending::Aborted});
      return;
    }
    std::string req_id = text_member(frame, "req_id");
    std::string cmd = text_member(frame, "cmd");
    // Without both an id and a command the frame gets no answer and does not reach the rate table.
    if (req_id.empty() || cmd.empty()) return;
    // Moves the parameters out of the frame; the other members stay intact, so client_id can still
    // be read below. A request without "params" runs with an empty object.
    json params = frame.is_object() && frame.contains("params") ? std::move(frame["params"]) : json::object();
    const std::string client_id = text_member(frame, "client_id", "default");
    relay_->log("received cmd=" + cmd + " req_id=" + req_id);
    // A refusal leaves busy_ unset, so reading goes on at once.
    if (!relay_->rates().accept(client_id, std::chrono::steady_clock::now())) {
      relay_->log("rate limited req_id=" + req_id);
      json refusal{{"data", nullptr}, {"error", "rate_limit_exceeded"}, {"req_id", req_id}};
      queue({Outgoing::Kind::Text, refusal.dump(), Ending::Aborted});
      return;
    }
    run_command(std::move(req_id), std::move(cmd), std::move(params));
  }

  // The command runs in a task of its own on the worker pool; the connection
  // reads nothing more until it has its value, the task has ended without
  // one, or the time limit has passed.
  void run_command(std::string req_id, std::string cmd, json params) {
    busy_ = true;
    // Ties the value and the time limit to this command, since either may arrive after the command
    // has been answered.
    const std::uint64_t serial = ++command_serial_;
    command_ = {std::move(req_id), cmd};
    // Weak, so that a long command does not keep an ended connection alive; if the session is gone
    // when the value is ready, the value is dropped.
    std::weak_ptr<Session> weak = this->shared_from_this();
    relay_->runtime().spawn([weak, serial, cmd = std::move(cmd), params = std::move(params),
                             services = relay_->services()] {
      // Stays empty when dispatch throws a std::exception; on_command_value turns that into
      // "dispatch_cancelled".
      std::optional<json> value;
      try {
        value = dispatch(cmd, params, services);
      } catch (const std::exception& failure) {
        log::warn(std::string("[MobileRelay] a relay command failed inside: ") + failure.what());
      }
      if (auto self = weak.lock()) {
        net::post(self->relay_->strand(), [self, serial, value = std::move(value)]() mutable {
          self->on_command_value(serial, std::move(value));
        });
      }
    });
    command_timer_.expires_after(relay_->options().command_limit);
    // Cancelling the timer calls this with an error, which is ignored. On expiry the client gets
    // its answer, but the command itself keeps running on the pool.
    command_timer_.async_wait([self = this->shared_from_this(), serial](beast::error_code ec) {
      if (!ec) self->complete(serial, json{{"error", "dispatch_timeout"}});
    });
  }

  void on_command_value(std::uint64_t serial, std::optional<json> value) {
    complete(serial, value ? std::move(*value) : json{{"error", "dispatch_cancelled"}});
  }

  void complete(std::uint64_t serial, json result) {
    // If command 7 times out and command 8 is running when the value of 7 arrives, the serials
    // differ and the value is dropped; with no command running, busy_ is false and drops it too.
    if (ended_ || !busy_ || serial != command_serial_) return;  // a late value of a timed-out command
    busy_ = false;
    command_timer_.cancel();
    // With the default error handler, dump throws on a string that is not valid UTF-8; `replace`
    // puts a replacement character there. This text serves only for the size in the log, so it
    // must be made before `result` is moved.
    std::string data = result.dump(-1, ' ', false, json::error_handler_t::replace);
    // Sizes only: the value holds the user's transactions and balances.
    relay_->log("dispatched cmd=" + command_.second + " \u2192 " + std::to_string(data.size()) + " bytes");
    // A timeout or a cancelled command also arrives under "data", as an object with its own
    // "error"; the outer "error" stays null. Only a rate refusal sets the outer one.
    json reply{{"data", std::move(result)}, {"error", nullptr}, {"req_id", command_.first}};
    queue({Outgoing::Kind::Text, reply.dump(-1, ' ', false, json::error_handler_t::replace), Ending::Clean});
    for (; owed_pings_ > 0; --owed_pings_) queue({Outgoing::Kind::Ping, {}, Ending::Clean});
    read_next();
  }

  // Puts the frame at the end of the queue and starts the writer if it is idle. Sending one frame
  // at a time keeps writes from overlapping and replies in order.
  void queue(Outgoing outgoing) {
    if (ended_) return;
    out_.push_back(std::move(outgoing));
    if (!writing_) write_next();
  }

  void write_next() {
    if (ended_ || out_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    // The write refers to the text inside the queue, so the entry must stay at the front until
    // on_written. Adding entries at the back of a deque does not move it.
    const Outgoing& next = out_.front();
    auto self = this->shared_from_this();
    switch (next.kind) {
      case Outgoing::Kind::Text:
        ws_.text(true);
        ws_.async_write(net::buffer(next.text), [self](beast::error_code ec, std::size_t) { self->on_written(ec); });
        break;
      case Outgoing::Kind::Ping:
        ws_.async_ping({}, [self](beast::error_code ec) { self->on_written(ec); });
        break;
      case Outgoing::Kind::Pong:
        ws_.async_pong({}, [self](beast::error_code ec) { self->on_written(ec); });
        break;
    }
  }

  void on_written(beast::error_code ec) {
    if (ended_) return;
    Outgoing done = std::move(out_.front());
    out_.pop_front();
    // The entry decides what a failed write means: a failed hello waits for the back-off, a failed
    // command reply or ping reconnects at once, and a failed pong or refusal is ignored and the
    // next entry tried.
    if (ec && done.on_failure != Ending::Aborted) return finish({done.on_failure, ec.message()});
    // writing_ is still true here, so anything queued meanwhile waits for the write_next below
    // instead of starting a second write.
    if (!ec && done.is_hello) on_hello_sent();
    write_next();
  }

  // Ends the connection once: the socket is closed without a closing
  // handshake, and the loop hears how it ended. Buffers of writes in flight
  // stay until their handlers have run.
  void finish(ConnectionEnd end) {
    if (ended_) return;
    ended_ = true;
    // The cancelled waits still call their handlers, with an error, and those return without
    // acting.
    resolver_.cancel();
    ping_timer_.cancel();
    command_timer_.cancel();
    beast::error_code ignored;  // closing a socket that never opened fails harmlessly
    beast::get_lowest_layer(ws_).socket().close(ignored);
    // Posted rather than called, because start can fail while Relay::connect is still on the
    // stack; a direct call would re-enter the loop from there.
    net::post(relay_->strand(), [relay = relay_, end = std::move(end)]() mutable { relay->on_end(std::move(end)); });
  }

  // Keeps the strand, options and token that the session uses alive for as long as the session
  // exists.
  std::shared_ptr<Relay> relay_;
  std::optional<ssl::context> tls_;  // before ws_, which refers to it
  tcp::resolver resolver_;
  Ws ws_;
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  net::steady_timer ping_timer_;
  net::steady_timer command_timer_;
  std::deque<Outgoing> out_;
  // True from the start of a write until the queue runs empty; at most one write is in flight.
  bool writing_ = false;
  bool ended_ = false;
  bool busy_ = false;  // a command runs
  std::uint64_t command_serial_ = 0;
  std::pair<std::string, std::string> command_;  // the running command's request id and name
  unsigned owed_pings_ = 0;
};

// Sets up a client context that demands a valid server certificate, trusting the system's roots
// or, when `ca_file` is given, the roots in that file. The match with the host name is set later,
// per stream, in on_connected.
Result<ssl::context> client_tls(const std::string& ca_file) {
  ssl::context context(ssl::context::tls_client);
  beast::error_code ec;
  context.set_verify_mode(ssl::verify_peer, ec);
  if (!ec) {
    if (ca_file.empty()) {
      context.set_default_verify_paths(ec);
    } else {
      context.load_verify_file(ca_file, ec);
    }
  }
  if (ec) return fail("cannot set up TLS: " + ec.message());
  return context;
}

void Relay::connect() {
  if (stopped_) return finish();
  log_("connecting to " + options_.endpoint.url);
  std::shared_ptr<Connection> connection;
  if (options_.endpoint.tls) {
    // Built anew for each attempt, so the roots are loaded again on every reconnect.
    Result<ssl::context> tls = client_tls(options_.ca_file);
    if (!tls) {
      // An unusable TLS set-up fails the attempt like a failed handshake.
      net::post(strand_, [self = shared_from_this(), error = tls.error()] { self->on_end({Ending::Failed, error}); });
      return;
    }
    connection = std::make_shared<Session<TlsWs>>(shared_from_this(), std::move(*tls));
  } else {
    connection = std::make_shared<Session<PlainWs>>(shared_from_this(), std::nullopt);
  }
  // Set before start so that a stop can find the connection. The local pointer is the only owner
  // until start hands shared pointers to its handlers.
  current_ = connection;
  connection->start();
}

// Decides what follows a connection. A stop wins over every kind of end, so a connection that
// fails while being stopped is not reopened. Only a clean end sets the delay back to 1.
void Relay::on_end(ConnectionEnd end) {
  current_.reset();
  if (stopped_ || end.how == Ending::Aborted) return finish();
  if (end.how == Ending::Clean) {
    log_("connection closed cleanly \u2014 reconnecting immediately");
    delay_ = 1;
    return connect();
  }
  log_("connection error: " + end.error + " \u2014 retrying in " + std::to_string(delay_) + "s");
  // Tells request_stop that the wait handler below will finish the loop, so it must not do so
  // itself.
  sleeping_ = true;
  backoff_.expires_after(options_.backoff_unit * static_cast<std::int64_t>(delay_));
  // The error is not looked at: the timer is cancelled only by request_stop, which sets stopped_
  // first.
  backoff_.async_wait([self = shared_from_this()](beast::error_code) {
    self->sleeping_ = false;
    if (self->stopped_) return self->finish();
    // Doubles after the wait, so with the default limit of 30 repeated failures wait 1, 2, 4, 8,
    // 16, 30, 30 units: 16 * 2 = 32 is capped.
    self->delay_ = std::min(self->delay_ * 2, self->options_.backoff_max);
    self->connect();
  });
}

// The caller's handle. It does not keep the loop alive, and its own copy of the future lets stop
// wait even when the relay is already gone.
class RunningRelay : public RelayTask {
 public:
  explicit RunningRelay(const std::shared_ptr<Relay>& relay) : relay_(relay), ended_(relay->ended()) {}

  void stop(std::chrono::milliseconds wait) override {
    if (auto relay = relay_.lock()) relay->request_stop();
    // Returns when the loop has finished or the time is up, without telling which. If the relay
    // was destroyed unfinished, its broken promise makes the future ready too, and wait_for does
    // not throw for it.
    ended_.wait_for(wait);
  }

 private:
  std::weak_ptr<Relay> relay_;
  std::shared_future<void> ended_;
};

}  // namespace

RelayOptions default_relay_options() {
  RelayOptions options;
  if (Result<RelayEndpoint> endpoint = relay_endpoint(); endpoint) {
    options.endpoint = std::move(*endpoint);
  } else {
    // The empty host is what makes Session::start fail with endpoint_error, so a bad address shows
    // up as a failed attempt in the log and is retried with the back-off.
    options.endpoint.host.clear();
    options.endpoint_error = endpoint.error();  // every attempt fails with this text
  }
  options.ca_file = config::setting_text("tls.ca_file");
  return options;
}

std::shared_ptr<RelayTask> RelayTask::start(host::Runtime& runtime, std::string token, Identity identity,
                                            RelayOptions options, DispatchServices services,
                                            std::function<void(std::string_view)> log) {
  auto relay = std::make_shared<Relay>(runtime, std::move(token), std::move(identity), std::move(options),
                                       std::move(services), std::move(log));
  relay->begin();
  // The local pointer ends with this function; from then on the handler posted by begin, and those
  // that follow it, keep the relay alive.
  return std::make_shared<RunningRelay>(relay);
}

}  // namespace wexo::cloud::mobile_relay
