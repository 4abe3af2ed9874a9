/*
 * Carries property-list messages over a stream socket as length-prefixed frames and checks what
 * arrives before its fields are read. On the way out a dictionary filled by the Put helpers goes
 * through EncodeFrame and then SendAll. On the way in ReceiveFrame alternates between
 * FrameReader::Next and ReceiveSome until a body is whole, DecodeBody measures its nesting before
 * libplist parses it, and the Get helpers take fields from the result. A FrameReader keeps bytes
 * that came in beyond the current frame, so one reader has to stay with one connection. Deadlines
 * are absolute, so retries do not extend them.
 */
#include "VantrelProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vtproto {

uint16_t PortFromEnvironment() {
  const char* text = std::getenv(kPortVariable);
  if (!text || !*text) return kDefaultPort;
  char* end = nullptr;
  // strtol reports overflow through errno alone and does not clear it on success, so a stale value
  // would reject a good port.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // A non-zero *end means text was left over: "80x" stops at the x and gives the default port.
  if (errno != 0 || *end != '\0' || value < 1 || value > 65535) return kDefaultPort;
  return static_cast<uint16_t>(value);
}

// Most significant byte first whatever the host order: 0x56543130 is written as 56 54 31 30.
static void PutBigEndian32(char* out, uint32_t value) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
}

static uint32_t GetBigEndian32(const char* in) {
  // Read as unsigned, since a plain char of 0x80 or more may be negative and its sign bits would
  // spill over the higher bytes.
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// On false the frame string is left as it was; on success its old contents are replaced, not
// appended to.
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
  // The serialised buffer belongs to this function and is released whether or not the length was
  // acceptable.
  plist_to_bin_free(bin);
  return ok;
}

namespace {

// Big-endian unsigned integer of 1 to 8 bytes.
uint64_t GetBigEndian(const unsigned char* p, size_t size) {
  uint64_t v = 0;
  for (size_t i = 0; i < size; ++i) v = (v << 8) | p[i];
  return v;
}

// The object table of a binary property list, read just far enough to walk
// its containers.
struct ObjectTable {
  const unsigned char* data = nullptr;
  size_t tableStart = 0;  // objects lie in [8, tableStart)
  size_t offsetSize = 0, refSize = 0;
  uint64_t count = 0, top = 0;

  // Takes the layout from the 32-byte trailer at the end and checks it once, so that Offset and
  // Children can index without repeating these tests. The bytes are borrowed and must outlive the
  // table.
  bool Open(const char* bytes, size_t length) {
    constexpr size_t kTrailer = 32;
    if (length < 8 + kTrailer || std::memcmp(bytes, "bplist00", 8) != 0) return false;
    data = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* t = data + length - kTrailer;
    offsetSize = t[6];
    refSize = t[7];
    count = GetBigEndian(t + 8, 8);
    top = GetBigEndian(t + 16, 8);
    uint64_t table = GetBigEndian(t + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
    // Every object takes a byte at least, so the count is bounded by the size.
    if (count == 0 || count > length || top >= count) return false;
    // The order matters: table is known to be at most length - kTrailer before it is subtracted,
    // so the unsigned difference cannot wrap. Together with the bound on count this puts the whole
    // offset table inside the body.
    if (table < 8 || table > length - kTrailer || count * offsetSize > length - kTrailer - table) return false;
    tableStart = static_cast<size_t>(table);
    return true;
  }

  // Offset of object `index`; false when it lies outside the object area.
  bool Offset(uint64_t index, size_t* out) const {
    // The index must be below count; Open checks that for the top object and NestingWithin for the
    // children.
    uint64_t o = GetBigEndian(data + tableStart + index * offsetSize, offsetSize);
    if (o < 8 || o >= tableStart) return false;
    *out = static_cast<size_t>(o);
    return true;
  }

  // Whether the object at `offset` is a container, and the references it
  // holds (a dictionary's keys and values alike). False when they overrun
  // the object area.
  bool Children(size_t offset, bool* container, size_t* first, uint64_t* refs) const {
    unsigned char marker = data[offset];
    // The high half of the marker is the kind (A array, C set, D dictionary), the low half a short
    // count: 0xA3 is an array of three references.
    unsigned kind = marker >> 4;
    *container = kind == 0xA || kind == 0xC || kind == 0xD;
    *refs = 0;
    if (!*container) return true;
    uint64_t n = marker & 0x0F;
    size_t at = offset + 1;
    // A low half of 15 means the count did not fit. For the bytes DF 10 14, the 10 gives a size of
    // 1 << 0 = 1 byte and 14 gives n = 20, so the references start three bytes after the marker.
    if (n == 0x0F) {
      // The count follows as an integer object of 1, 2, 4 or 8 bytes.
      if (at >= tableStart || (data[at] >> 4) != 0x1) return false;
      size_t size = size_t(1) << (data[at] & 0x0F);
      if (size > 8 || size > tableStart - at - 1) return false;
      n = GetBigEndian(data + at + 1, size);
      at += 1 + size;
    }
    if (kind == 0xD) {
      // Bounding n first keeps the doubling from wrapping; 20 pairs become 40 references.
      if (n > tableStart) return false;
      n *= 2;
    }
    // Divides the room left instead of multiplying n, because a huge n times refSize could
    // overflow and pass.
    if (n > (tableStart - at) / refSize) return false;
    *first = at;
    *refs = n;
    return true;
  }
};

}  // namespace

// Walks the object graph depth first with an explicit path instead of recursion, giving each
// object it finishes a height. The cap of 64 on maxNesting keeps real heights well clear of the
// two marker values 0xFE and 0xFF.
bool NestingWithin(const char* data, size_t length, int maxNesting) {
  ObjectTable t;
  if (!data || maxNesting < 0 || maxNesting > 64 || !t.Open(data, length)) return false;
  constexpr unsigned char kUnseen = 0xFF, kOnPath = 0xFE;
  // Per object: unseen, on the path being read, or the containers nested
  // within it, itself included (0 for a scalar), once it has been read.
  std::vector<unsigned char> height(static_cast<size_t>(t.count), kUnseen);
  // The containers from the top object down to the one being read; a path
  // longer than the limit refuses the frame, so it stays short.
  struct Step {
    uint64_t index;
    size_t next;  // offset of the next reference to follow
    uint64_t left;
    unsigned char tallest;  // of the children read so far
  };
  std::vector<Step> path;
  // Adds the containers above to the height below: with a limit of 5, a shared object of height 2
  // fits under three containers but not under four.
  auto fits = [&](size_t above, unsigned h) { return above + h <= static_cast<size_t>(maxNesting); };
  // Reads the object `index` below the path: a scalar is settled at once, a
  // container is pushed.
  auto enter = [&](uint64_t index) {
    size_t offset = 0, first = 0;
    uint64_t refs = 0;
    bool container = false;
    if (!t.Offset(index, &offset) || !t.Children(offset, &container, &first, &refs)) return false;
    if (!container) {
      height[index] = 0;
      return true;
    }
    if (!fits(path.size(), 1)) return false;
    height[index] = kOnPath;
    path.push_back({index, first, refs, 0});
    return true;
  };
  if (!enter(t.top)) return false;
  while (!path.empty()) {
    Step& step = path.back();
    if (step.left == 0) {
      // A container holding scalars alone gets 0 + 1 = 1. The height is copied out before
      // pop_back, which ends the life of step.
      unsigned char h = static_cast<unsigned char>(step.tallest + 1);
      height[step.index] = h;
      path.pop_back();
      if (!path.empty() && h > path.back().tallest) path.back().tallest = h;
      continue;
    }
    uint64_t child = GetBigEndian(t.data + step.next, t.refSize);
    // The step is advanced before the child is entered, because pushing the child may reallocate
    // path and leave the step reference dangling.
    step.next += t.refSize;
    --step.left;
    // The range test has to come first, as it guards the index into height.
    if (child >= t.count || height[child] == kOnPath) return false;  // out of range, or a cycle
    if (height[child] == kUnseen) {
      if (!enter(child)) return false;
      // The child was pushed, so its own references are read next and its height reaches this step
      // when it is popped. The step reference must not be touched after this push.
      if (height[child] == kOnPath) continue;
    }
    // Shared objects are read once; met again, their height says whether
    // they still fit at this depth.
    unsigned char h = height[child];
    if (!fits(path.size(), h)) return false;
    if (h > step.tallest) step.tallest = h;
  }
  return true;
}

// Bounds the length first so that the casts to 32 bits lose nothing, and runs NestingWithin before
// the parser sees the data.
Plist DecodeBody(const char* data, size_t length) {
  if (!data || length < 8 || length > kMaxMessageSize) return nullptr;
  if (!plist_is_binary(data, static_cast<uint32_t>(length))) return nullptr;
  if (!NestingWithin(data, length, kMaxNesting)) return nullptr;
  plist_t root = nullptr;
  plist_from_bin(data, static_cast<uint32_t>(length), &root);
  // Owned from here on, so the early return for a root that is not a dictionary frees it too.
  Plist owned(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return nullptr;
  return owned;
}

// Consumes bytes just for kFrame. After kNeedMore the caller appends more and asks again; after
// kBad the buffer is unchanged, so asking again gives kBad again.
FrameReader::Result FrameReader::Next(std::string* body) {
  if (buffer_.size() < kHeaderSize) return Result::kNeedMore;
  if (GetBigEndian32(buffer_.data()) != kFrameMagic) return Result::kBad;
  uint32_t length = GetBigEndian32(buffer_.data() + 4);
  // Judged from the header alone, so an oversized frame is refused without waiting for its body.
  if (length == 0 || length > kMaxMessageSize) return Result::kBad;
  if (buffer_.size() - kHeaderSize < length) return Result::kNeedMore;
  body->assign(buffer_, kHeaderSize, length);
  buffer_.erase(0, kHeaderSize + length);
  return Result::kFrame;
}

// A deadline already past gives 0, since a negative timeout would make poll wait without end. The
// upper cap keeps the value within an int.
static int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  if (left > 60 * 60 * 1000) return 60 * 60 * 1000;
  return static_cast<int>(left);
}

// The time left is worked out afresh on each round, so interruptions by signals do not prolong the
// wait.
static IoResult WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) {
      // Tested before the hang-up bits: a peer may send its last bytes and close, and those bytes
      // should still be read.
      if (p.revents & events) return IoResult::kOk;
      if (p.revents & (POLLHUP | POLLERR)) return IoResult::kClosed;
      if (p.revents & POLLNVAL) return IoResult::kError;
      return IoResult::kOk;
    }
    if (n == 0) return IoResult::kTimeout;
    if (errno != EINTR) return IoResult::kError;
  }
}

// Tries to send first and polls when the socket buffer is full. On failure part of the data may
// already be out and the amount is not reported, so the stream may be cut inside a frame.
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
    // Readiness can be gone by the time recv runs. This returns kOk with nothing appended, so
    // callers must loop, as ReceiveFrame does.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult::kOk;
    return errno == ECONNRESET ? IoResult::kClosed : IoResult::kError;
  }
}

// Asks the reader before the socket, so a frame already buffered is returned without waiting.
// *badFrame tells a broken stream from a socket failure, as both return kError.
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
  // The dictionary takes ownership of the new node, so it is not freed here.
  plist_dict_set_item(dict, key, plist_new_data(text.data(), text.size()));
}

// Negative values travel as their 64-bit two's complement pattern, and NodeToInt casts back: -1
// goes out as 2^64 - 1 and returns as -1.
void PutInt(plist_t dict, const char* key, int64_t value) {
  plist_dict_set_item(dict, key, plist_new_uint(static_cast<uint64_t>(value)));
}

void PutTextArray(plist_t dict, const char* key, const std::vector<std::string>& texts) {
  plist_t array = plist_new_array();
  for (const auto& t : texts) plist_array_append_item(array, plist_new_data(t.data(), t.size()));
  plist_dict_set_item(dict, key, array);
}

// Accepts data and string nodes alike. The pointer is borrowed from the node, and copying by
// length keeps zero bytes inside the text.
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
  // A null pointer with length 0 is an empty text, not a failure.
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

// A missing key and a node of the wrong type both give false. The node stays owned by the
// dictionary.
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
  // Checked before reserve and before *out is cleared, so too long a list leaves *out alone. A bad
  // element found later leaves the elements before it in *out.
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
