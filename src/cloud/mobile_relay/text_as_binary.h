// A stream layer beneath the relay's WebSocket that marks each text frame
// the server sends as a binary one.
//
// Beast fails the whole connection on a text frame that is not UTF-8; the
// relay instead ignores such a frame and checks every payload itself. This
// layer follows the bytes read from the server: it passes the HTTP head of
// the handshake answer (up to its blank line) through, then reads each frame
// head, rewrites opcode 1 (text) to 2 (binary) in place before Beast sees it,
// and passes the payload through. Control frames and continuations stay as
// they are. Writes pass through untouched.
//
// Used only on the connection's strand, as the stream it wraps.
#pragma once

#include "host/asio.h"

#include <boost/beast/websocket/stream_base.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace wexo::cloud::mobile_relay {

// The frame-head reader of TextAsBinary, apart from any stream.
class TextFrameMarker {
 public:
  // Reads the `size` bytes at `data`, the next ones from the server, and
  // rewrites the opcode of each text frame head among them.
  void scan(unsigned char* data, std::size_t size);

 private:
  enum class Part { HttpHead, FrameHead, Payload };
  Part part_ = Part::HttpHead;
  std::uint32_t last_four_ = 0;  // of the HTTP head, to find its end
  unsigned char head_[14] = {};  // the frame head so far
  std::size_t head_size_ = 0;
  std::size_t head_needed_ = 2;
  std::uint64_t payload_left_ = 0;

  void take_head_byte(unsigned char& byte);
};

inline void TextFrameMarker::scan(unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    switch (part_) {
      case Part::HttpHead:
        last_four_ = (last_four_ << 8) | data[i++];
        if (last_four_ == 0x0D0A0D0A) part_ = Part::FrameHead;  // "\r\n\r\n"
        break;
      case Part::FrameHead:
        take_head_byte(data[i++]);
        break;
      case Part::Payload: {
        const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, size - i));
        i += skip;
        payload_left_ -= skip;
        if (payload_left_ == 0) part_ = Part::FrameHead;
        break;
      }
    }
  }
}

inline void TextFrameMarker::take_head_byte(unsigned char& byte) {
  constexpr unsigned char kOpcodeBits = 0x0F;
  constexpr unsigned char kText = 0x1;
  constexpr unsigned char kBinary = 0x2;
  if (head_size_ == 0 && (byte & kOpcodeBits) == kText) byte = static_cast<unsigned char>((byte & ~kOpcodeBits) | kBinary);
  head_[head_size_++] = byte;
  if (head_size_ == 2) {
    const unsigned length7 = head_[1] & 0x7F;
    head_needed_ = 2 + (length7 == 126 ? 2 : length7 == 127 ? 8 : 0) + ((head_[1] & 0x80) ? 4 : 0);
  }
  if (head_size_ < head_needed_) return;
  std::uint64_t length = head_[1] & 0x7F;
  if (length >= 126) {
    const std::size_t bytes = length == 126 ? 2 : 8;
    length = 0;
    for (std::size_t k = 0; k < bytes; ++k) length = (length << 8) | head_[2 + k];
  }
  head_size_ = 0;
  head_needed_ = 2;
  payload_left_ = length;
  if (length > 0) part_ = Part::Payload;
}

template <class NextLayer>
class TextAsBinary {
 public:
  using executor_type = typename NextLayer::executor_type;
  using next_layer_type = NextLayer;

  template <class... Args>
  explicit TextAsBinary(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  NextLayer& next_layer() noexcept { return next_; }
  const NextLayer& next_layer() const noexcept { return next_; }

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return host::net::async_compose<Handler, void(host::beast::error_code, std::size_t)>(
        ReadOp<MutableBuffers>{*this, buffers}, handler, next_);
  }

  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return next_.async_write_some(buffers, std::forward<Handler>(handler));
  }

 private:
  template <class MutableBuffers>
  struct ReadOp {
    TextAsBinary& stream;
    MutableBuffers buffers;
    bool started = false;

    template <class Self>
    void operator()(Self& self, host::beast::error_code ec = {}, std::size_t read = 0) {
      if (!started) {
        started = true;
        stream.next_.async_read_some(buffers, std::move(self));
        return;
      }
      std::size_t left = read;
      for (auto it = host::net::buffer_sequence_begin(buffers); left > 0 && it != host::net::buffer_sequence_end(buffers);
           ++it) {
        const host::net::mutable_buffer piece = *it;
        const std::size_t size = std::min(left, piece.size());
        stream.marker_.scan(static_cast<unsigned char*>(piece.data()), size);
        left -= size;
      }
      self.complete(ec, read);
    }
  };

  NextLayer next_;
  TextFrameMarker marker_;
};

// The WebSocket's closing of the stream goes to the layer beneath.
template <class NextLayer>
void teardown(boost::beast::role_type role, TextAsBinary<NextLayer>& stream, host::beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class NextLayer, class TeardownHandler>
void async_teardown(boost::beast::role_type role, TextAsBinary<NextLayer>& stream, TeardownHandler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace wexo::cloud::mobile_relay
