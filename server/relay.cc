/*
 * Passes WebSocket text frames between one account's desktop and its phones. RelayEndpoints checks
 * the offered token, then starts a RelaySession, which joins the RelayBoard, reads one frame at a
 * time and hands it to the board. The board finds the receivers under its mutex and calls their
 * send or drop after releasing it; both post to the receiver's own executor, where its queue and
 * socket are handled. The board holds sessions weakly: a session lives through the shared pointer
 * in its pending handlers, and leaves the board when it closes.
 */
#include "server/relay.h"

#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <deque>

#include "common/json.h"
#include "common/text.h"
#include "server/replies.h"

namespace wexo::server {
namespace {

namespace websocket = beast::websocket;

constexpr std::string_view kBearerPrefix = "bearer-";

// The token among the offered subprotocols ("relay-v1, bearer-TOKEN"), or empty.
std::string offered_token(const Request& request) {
  // A missing header gives an empty text and so no token. For "relay-v1, bearer-abc" the second
  // part is trimmed before the prefix is cut, leaving "abc".
  const std::string_view offered = request[http::field::sec_websocket_protocol];
  for (std::string_view part : split_at(offered, ",")) {
    part = trim(part);
    if (part.starts_with(kBearerPrefix)) return std::string(part.substr(kBearerPrefix.size()));
  }
  return {};
}

bool offers_relay_v1(const Request& request) {
  const auto parts = split_at(request[http::field::sec_websocket_protocol], ",");
  return std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return trim(part) == "relay-v1"; });
}

enum class Side { Desktop, Phone };

std::string next_connection_id() {
  // The name keys the per-phone request counter, so two connections must not share one; the atomic
  // serial keeps them apart across threads, starting at "relay-1".
  static std::atomic<std::uint64_t> serial = 0;
  return "relay-" + std::to_string(++serial);
}

// One upgraded connection of either side. Each asynchronous operation captures shared_from_this(),
// so the session must be owned by a shared_ptr before accept is called, and it stays alive while
// an operation is pending.
template <class Stream>
class RelaySession : public RelayPeer, public std::enable_shared_from_this<RelaySession<Stream>> {
 public:
  RelaySession(Stream stream, Side side, std::string account_id, RelayBoard& board)
      : ws_(std::move(stream)),
        side_(side),
        account_id_(std::move(account_id)),
        board_(board),
        connection_id_(next_connection_id()) {}

  ~RelaySession() override = default;

  void accept(Request request) {
    ws_.read_message_max(kMaxRelayFrame);
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
      response.set(http::field::sec_websocket_protocol, "relay-v1");
    }));
    ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->joined();
    });
  }

  // A peer that lets its frames pile up past the bound is dropped: it
  // does not read, and would hold the memory of everything sent to it.
  void send(std::string text) override {
    asio::post(ws_.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
      if (self->closed_) return;
      // The bound covers the frame being written too. With 6 MiB queued, a 3 MiB frame would make
      // 9 MiB, over the 8 MiB bound, so the connection closes.
      if (self->queued_bytes_ + text.size() > kMaxQueuedRelayBytes) return self->close();
      self->queued_bytes_ += text.size();
      self->out_.push_back(std::move(text));
      // A frame stays at the front until its write ends, so a size of 1 means that no write is
      // running. Beast allows one at a time; otherwise write_next's completion takes up the new
      // frame.
      if (self->out_.size() == 1) self->write_next();
    });
  }

  const std::string& connection_id() const override { return connection_id_; }

  void drop() override {
    asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->close(); });
  }

 private:
  void joined() {
    if (side_ == Side::Desktop) {
      board_.join_desktop(account_id_, this->shared_from_this());
    } else if (auto hello = board_.join_phone(account_id_, this->shared_from_this())) {
      send(std::move(*hello));
    }
    read_next();
  }

  void read_next() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (ec) return close();
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (side_ == Side::Desktop) {
      board_.from_desktop(account_id_, this, std::move(text), first_frame_);
      first_frame_ = false;
    } else {
      const json frame = json::parse(text, nullptr, false);
      std::optional<std::string> req_id;
      if (const auto found = find_text(frame, "req_id")) req_id = std::string(*found);
      const PhoneFrame sent = board_.from_phone(account_id_, *this, std::move(text), req_id);
      const char* error = sent == PhoneFrame::DesktopOffline ? "desktop_offline"
                          : sent == PhoneFrame::RateLimited  ? "rate_limit_exceeded"
                                                             : nullptr;
      if (error && req_id) send(json{{"data", nullptr}, {"error", error}, {"req_id", *req_id}}.dump());
    }
    read_next();
  }

  void write_next() {
    ws_.text(true);
    // The write reads straight from the queue's front. push_back on a deque leaves references to
    // its elements valid, so send may add frames meanwhile, but the front must not be popped
    // before the completion.
    ws_.async_write(asio::buffer(out_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->queued_bytes_ -= self->out_.front().size();
      self->out_.pop_front();
      if (!self->out_.empty() && !self->closed_) self->write_next();
    });
  }

  // Runs its body once, however many of read error, write error, full queue and drop lead here.
  // Closing the socket makes the pending read and write finish with an error, which releases their
  // hold on the session.
  void close() {
    if (closed_) return;
    closed_ = true;
    board_.leave(account_id_, this);
    beast::error_code ignored;  // the peer may be gone already
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  websocket::stream<Stream> ws_;
  const Side side_;
  const std::string account_id_;
  RelayBoard& board_;
  beast::flat_buffer buffer_;
  const std::string connection_id_;
  std::deque<std::string> out_;  // on the strand
  std::size_t queued_bytes_ = 0;  // on the strand: of out_
  bool first_frame_ = true;
  bool closed_ = false;
};

class RelayEndpoints : public UpgradeHandler {
 public:
  explicit RelayEndpoints(AuthContext& auth) : auth_(auth) {}

  bool handles(const Request& request) const override {
    const std::string_view target = request.target();
    const std::string_view path = target.substr(0, target.find('?'));
    return request.method() == http::verb::get && (path == kDesktopRelayPath || path == kPhoneRelayPath);
  }

  void take(beast::tcp_stream stream, Request request) override { open(std::move(stream), std::move(request)); }
  void take(TlsStream stream, Request request) override { open(std::move(stream), std::move(request)); }

 private:
  template <class Stream>
  void open(Stream stream, Request request) {
    const std::string_view target = request.target();
    // Relies on handles having accepted the target: anything but the desktop path counts as a
    // phone. The side is read before the request is moved, as target is a view into it.
    const Side side = target.substr(0, target.find('?')) == kDesktopRelayPath ? Side::Desktop : Side::Phone;
    const std::string token = offered_token(request);
    std::optional<Refusal> refusal;
    std::string account_id;
    if (!offers_relay_v1(request) || token.empty()) {
      refusal = refuse(401, "INVALID_TOKEN", "The relay needs the subprotocols relay-v1 and bearer-TOKEN.");
    } else if (Outcome<Account> account = account_of_access_token(auth_, token); !account.ok()) {
      refusal = account.refusal();
    } else {
      account_id = account.value().id;
    }
    if (refusal) return refuse_upgrade(std::move(stream), request, *refusal);
    std::make_shared<RelaySession<Stream>>(std::move(stream), side, std::move(account_id), board_)
        ->accept(std::move(request));
  }

  // Answers the refusal as plain HTTP and closes the connection.
  template <class Stream>
  static void refuse_upgrade(Stream stream, const Request& request, const Refusal& refusal) {
    struct Pending {
      Stream stream;
      Response response;
    };
    // async_write keeps references to the stream and the response, so the handler's shared pointer
    // holds both until the write ends.
    auto pending = std::make_shared<Pending>(Pending{std::move(stream), refusal_reply(request, refusal)});
    pending->response.keep_alive(false);
    http::async_write(pending->stream, pending->response, [pending](beast::error_code, std::size_t) {
      beast::error_code ignored;  // the connection ends either way
      beast::get_lowest_layer(pending->stream).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    });
  }

  AuthContext& auth_;
  // Sessions keep a plain reference to this board, so these endpoints must outlive them.
  RelayBoard board_;
};

}  // namespace

void RelayBoard::join_desktop(const std::string& account_id, const std::shared_ptr<RelayPeer>& desktop) {
  std::shared_ptr<RelayPeer> replaced;
  {
    std::lock_guard lock(mutex_);
    Account& account = accounts_[account_id];
    replaced = account.desktop.lock();
    account.desktop = desktop;
    // The hello belonged to the earlier desktop; a phone that joins before the new one's first
    // frame gets none.
    account.hello.reset();
  }
  if (replaced) replaced->drop();
}

std::optional<std::string> RelayBoard::join_phone(const std::string& account_id,
                                                  const std::shared_ptr<RelayPeer>& phone) {
  std::shared_ptr<RelayPeer> oldest;
  std::optional<std::string> hello;
  {
    std::lock_guard lock(mutex_);
    Account& account = accounts_[account_id];
    // Dead entries go first, so that they take no place. With four live phones, a fifth removes
    // the front one.
    std::erase_if(account.phones, [](const std::weak_ptr<RelayPeer>& p) { return p.expired(); });
    if (account.phones.size() >= kMaxPhonesPerAccount) {
      oldest = account.phones.front().lock();
      account.phones.erase(account.phones.begin());
    }
    account.phones.push_back(phone);
    if (!account.desktop.expired()) hello = account.hello;
  }
  if (oldest) oldest->drop();
  return hello;
}

void RelayBoard::leave(const std::string& account_id, const RelayPeer* peer) {
  std::lock_guard lock(mutex_);
  const auto found = accounts_.find(account_id);
  if (found == accounts_.end()) return;
  Account& account = found->second;
  const auto is_peer = [peer](const std::weak_ptr<RelayPeer>& p) {
    const auto held = p.lock();
    return !held || held.get() == peer;
  };
  // A replaced desktop that leaves late matches neither the new desktop nor a phone, so the new
  // one and its hello stay. Expired entries count as a match and are cleared along the way.
  if (is_peer(account.desktop)) {
    account.desktop.reset();
    account.hello.reset();
  }
  std::erase_if(account.phones, is_peer);
  if (account.desktop.expired() && account.phones.empty()) accounts_.erase(found);
}

void RelayBoard::from_desktop(const std::string& account_id, const RelayPeer* desktop, std::string text,
                              bool first) {
  // Strong pointers taken under the lock keep the phones alive while sending goes on without it.
  std::vector<std::shared_ptr<RelayPeer>> phones;
  {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(account_id);
    if (found == accounts_.end() || found->second.desktop.lock().get() != desktop) return;  // replaced meanwhile
    if (first) found->second.hello = text;
    for (const auto& phone : found->second.phones) {
      if (auto held = phone.lock()) phones.push_back(std::move(held));
    }
  }
  for (const auto& phone : phones) phone->send(text);
}

bool RelayBoard::first_use(Account& account, const std::string& req_id) {
  // The set answers the lookup, the deque keeps the order of arrival; both hold the same ids. The
  // 1,025th distinct id pushes out the first, which would then count as new again.
  if (!account.seen_ids.insert(req_id).second) return false;
  account.request_ids.push_back(req_id);
  if (account.request_ids.size() > kRememberedRequestIds) {
    account.seen_ids.erase(account.request_ids.front());
    account.request_ids.pop_front();
  }
  return true;
}

PhoneFrame RelayBoard::from_phone(const std::string& account_id, const RelayPeer& phone, std::string text,
                                  const std::optional<std::string>& req_id) {
  std::shared_ptr<RelayPeer> desktop;
  {
    std::lock_guard lock(mutex_);
    const auto found = accounts_.find(account_id);
    if (found == accounts_.end()) return PhoneFrame::DesktopOffline;
    if (req_id) {
      // Reuse is checked before the limits, so a repeated or overlong id returns here without
      // taking from either allowance. An overlong id is not remembered, which bounds the memory of
      // seen_ids.
      if (req_id->size() > kMaxRequestIdBytes || !first_use(found->second, *req_id)) return PhoneFrame::NotPassedOn;
      if (!take_both(requests_by_phone_, phone.connection_id(), requests_by_account_, account_id,
                     WindowCounter::Clock::now())) {
        return PhoneFrame::RateLimited;
      }
    }
    desktop = found->second.desktop.lock();
  }
  if (!desktop) return PhoneFrame::DesktopOffline;
  desktop->send(std::move(text));
  return PhoneFrame::Sent;
}

std::shared_ptr<UpgradeHandler> relay_endpoints(AuthContext& auth) { return std::make_shared<RelayEndpoints>(auth); }

}  // namespace wexo::server
