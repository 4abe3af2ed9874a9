// The wire format both ends of the print-server connection share.
//
// A message is a frame: 4 bytes of magic ("VT10"), a 4-byte big-endian body
// length, then the body, a binary property list holding one dictionary.
// Requests: { "Call": string, "Seq": integer, "Args": dictionary }.
// Answers:  { "Seq": integer, "Status": integer, "Result": dictionary }.
// Texts travel as data nodes so that Mac Roman bytes pass through untouched.
#pragma once

#include <plist/plist.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtproto {

constexpr uint16_t kDefaultPort = 16810;
constexpr const char* kPortVariable = "VT10_PORT";
// Every answer the system needs is a few kilobytes; anything larger is a
// broken or hostile peer.
constexpr uint32_t kMaxMessageSize = 256 * 1024;
constexpr uint32_t kFrameMagic = 0x56543130;  // "VT10"
constexpr size_t kHeaderSize = 8;
constexpr int64_t kProtocolVersion = 1;
// The deepest message nests five containers: answer, result, tray list, tray,
// media list. A frame nested deeper is refused before it is decoded, so that
// no peer can make the decoder's cost grow faster than the frame.
constexpr int kMaxNesting = 5;

// Statuses the server answers with; the same values as the client's VT_ERR_ codes.
constexpr int kStatusParam = 1;
constexpr int kStatusSession = 8;
constexpr int kStatusNotFound = 10;
constexpr int kStatusNoMore = 11;
constexpr int kStatusServer = 14;

// The port from VT10_PORT when it holds a number from 1 to 65535, else the default.
uint16_t PortFromEnvironment();

struct PlistDeleter {
  void operator()(void* p) const {
    if (p) plist_free(static_cast<plist_t>(p));
  }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// Frame a dictionary; false when it cannot be serialised or exceeds the maximum.
bool EncodeFrame(plist_t message, std::string* frame);
// Parse a frame body; null unless it is a binary property list holding a
// dictionary, nested at most kMaxNesting containers deep.
Plist DecodeBody(const char* data, size_t length);
// True when a binary property list's object graph is sound (every reference
// in range, no cycle) and nests at most `maxNesting` containers. Reads each
// object once: linear in the size of the body.
bool NestingWithin(const char* data, size_t length, int maxNesting);

// Accumulates received bytes and cuts them into frame bodies.
class FrameReader {
 public:
  enum class Result { kNeedMore, kFrame, kBad };
  void Append(const char* data, size_t length) { buffer_.append(data, length); }
  // kFrame moves one body into *body; kBad means the stream cannot be trusted any more.
  Result Next(std::string* body);
  bool Empty() const { return buffer_.empty(); }

 private:
  std::string buffer_;
};

using Clock = std::chrono::steady_clock;

enum class IoResult { kOk, kTimeout, kClosed, kError };

// Writes every byte before the deadline (MSG_NOSIGNAL: a closed peer is an error, never a signal).
IoResult SendAll(int fd, const char* data, size_t length, Clock::time_point deadline);
// Waits until something can be read or the deadline passes, then reads what is there.
IoResult ReceiveSome(int fd, FrameReader* reader, Clock::time_point deadline);
// Reads until one whole frame body is at hand.
IoResult ReceiveFrame(int fd, FrameReader* reader, std::string* body, Clock::time_point deadline,
                      bool* badFrame);

// Dictionary helpers. The getters check the node type and range and report
// false rather than guess.
void PutText(plist_t dict, const char* key, const std::string& text);
void PutInt(plist_t dict, const char* key, int64_t value);
void PutTextArray(plist_t dict, const char* key, const std::vector<std::string>& texts);
bool GetText(plist_t dict, const char* key, std::string* out);
bool GetInt(plist_t dict, const char* key, int64_t* out);
bool GetTextArray(plist_t dict, const char* key, std::vector<std::string>* out, size_t maxCount);
bool NodeToText(plist_t node, std::string* out);
bool NodeToInt(plist_t node, int64_t* out);

}  // namespace vtproto
