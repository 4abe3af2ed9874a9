#include "VantrelProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vtproto {

uint16_t PortFromEnvironment() {
  const char* text = std::getenv(kPortVariable);
  if (!text || !*text) return kDefaultPort;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 1 || value > 65535) return kDefaultPort;
  return static_cast<uint16_t>(value);
}

static void PutBigEndian32(char* out, uint32_t value) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
}

static uint32_t GetBigEndian32(const char* in) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool EncodeFrame(plist_t message, std::string* frame) {
  if (!message || !frame) return false;
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(message, &bin, &length);
  if (!bin) return false;
  bool ok = length > 0 && length <= kMaxMessageSize;
  if (ok) {
    frame->resize(kHeaderSize + length);
    PutBigEndian32(frame->data(), kFrameMagic);
    PutBigEndian32(frame->data() + 4, length);
    std::memcpy(frame->data() + kHeaderSize, bin, length);
  }
  plist_to_bin_free(bin);
  return ok;
}

Plist DecodeBody(const char* data, size_t length) {
  if (!data || length < 8 || length > kMaxMessageSize) return nullptr;
  if (!plist_is_binary(data, static_cast<uint32_t>(length))) return nullptr;
  plist_t root = nullptr;
  plist_from_bin(data, static_cast<uint32_t>(length), &root);
  Plist owned(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return nullptr;
  return owned;
}

FrameReader::Result FrameReader::Next(std::string* body) {
  if (buffer_.size() < kHeaderSize) return Result::kNeedMore;
  if (GetBigEndian32(buffer_.data()) != kFrameMagic) return Result::kBad;
  uint32_t length = GetBigEndian32(buffer_.data() + 4);
  if (length == 0 || length > kMaxMessageSize) return Result::kBad;
  if (buffer_.size() - kHeaderSize < length) return Result::kNeedMore;
  body->assign(buffer_, kHeaderSize, length);
  buffer_.erase(0, kHeaderSize + length);
  return Result::kFrame;
}

static int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  if (left > 60 * 60 * 1000) return 60 * 60 * 1000;
  return static_cast<int>(left);
}

static IoResult WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) {
      if (p.revents & events) return IoResult::kOk;
      if (p.revents & (POLLHUP | POLLERR)) return IoResult::kClosed;
      if (p.revents & POLLNVAL) return IoResult::kError;
      return IoResult::kOk;
    }
    if (n == 0) return IoResult::kTimeout;
    if (errno != EINTR) return IoResult::kError;
  }
}

IoResult SendAll(int fd, const char* data, size_t length, Clock::time_point deadline) {
  size_t sent = 0;
  while (sent < length) {
    ssize_t n = send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      IoResult r = WaitFor(fd, POLLOUT, deadline);
      if (r != IoResult::kOk) return r;
      continue;
    }
    return (n < 0 && (errno == EPIPE || errno == ECONNRESET)) ? IoResult::kClosed : IoResult::kError;
  }
  return IoResult::kOk;
}

IoResult ReceiveSome(int fd, FrameReader* reader, Clock::time_point deadline) {
  IoResult r = WaitFor(fd, POLLIN, deadline);
  if (r != IoResult::kOk) return r;
  char chunk[16384];
  for (;;) {
    ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      reader->Append(chunk, static_cast<size_t>(n));
      return IoResult::kOk;
    }
    if (n == 0) return IoResult::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult::kOk;
    return errno == ECONNRESET ? IoResult::kClosed : IoResult::kError;
  }
}

IoResult ReceiveFrame(int fd, FrameReader* reader, std::string* body, Clock::time_point deadline,
                      bool* badFrame) {
  *badFrame = false;
  for (;;) {
    FrameReader::Result fr = reader->Next(body);
    if (fr == FrameReader::Result::kFrame) return IoResult::kOk;
    if (fr == FrameReader::Result::kBad) {
      *badFrame = true;
      return IoResult::kError;
    }
    IoResult r = ReceiveSome(fd, reader, deadline);
    if (r != IoResult::kOk) return r;
  }
}

void PutText(plist_t dict, const char* key, const std::string& text) {
  plist_dict_set_item(dict, key, plist_new_data(text.data(), text.size()));
}

void PutInt(plist_t dict, const char* key, int64_t value) {
  plist_dict_set_item(dict, key, plist_new_uint(static_cast<uint64_t>(value)));
}

void PutTextArray(plist_t dict, const char* key, const std::vector<std::string>& texts) {
  plist_t array = plist_new_array();
  for (const auto& t : texts) plist_array_append_item(array, plist_new_data(t.data(), t.size()));
  plist_dict_set_item(dict, key, array);
}

bool NodeToText(plist_t node, std::string* out) {
  if (!node) return false;
  uint64_t length = 0;
  const char* p = nullptr;
  switch (plist_get_node_type(node)) {
    case PLIST_DATA: p = plist_get_data_ptr(node, &length); break;
    case PLIST_STRING: p = plist_get_string_ptr(node, &length); break;
    default: return false;
  }
  if (length > kMaxMessageSize) return false;
  if (!p) {
    if (length != 0) return false;
    out->clear();
    return true;
  }
  out->assign(p, static_cast<size_t>(length));
  return true;
}

bool NodeToInt(plist_t node, int64_t* out) {
  if (!node || plist_get_node_type(node) != PLIST_UINT) return false;
  uint64_t value = 0;
  plist_get_uint_val(node, &value);
  *out = static_cast<int64_t>(value);
  return true;
}

bool GetText(plist_t dict, const char* key, std::string* out) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return false;
  return NodeToText(plist_dict_get_item(dict, key), out);
}

bool GetInt(plist_t dict, const char* key, int64_t* out) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return false;
  return NodeToInt(plist_dict_get_item(dict, key), out);
}

bool GetTextArray(plist_t dict, const char* key, std::vector<std::string>* out, size_t maxCount) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return false;
  plist_t array = plist_dict_get_item(dict, key);
  if (!array || plist_get_node_type(array) != PLIST_ARRAY) return false;
  uint32_t n = plist_array_get_size(array);
  if (n > maxCount) return false;
  out->clear();
  out->reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::string text;
    if (!NodeToText(plist_array_get_item(array, i), &text)) return false;
    out->push_back(std::move(text));
  }
  return true;
}

}  // namespace vtproto
