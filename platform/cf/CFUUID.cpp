/*
 * Creates 16-byte UUID objects from random bytes, given bytes or text, and turns them back into
 * text or bytes. New objects all come from Make, once the input has passed its checks; a failed
 * check or an armed fault point gives null instead. The constant UUIDs are the exception to a
 * fresh object per call: they sit in one locked table, and equal bytes get the same pointer back.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

__CFUUID* Make(const UInt8 (&bytes)[16]) {
  auto* u = new __CFUUID;
  memcpy(u->bytes, bytes, 16);
  return u;
}

// getrandom may deliver fewer bytes than asked or be interrupted, so the loop resumes at `got`. A
// result of 0 counts as failure, which keeps the loop from spinning.
bool RandomBytes(UInt8* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}


}  // namespace

// The cast is unchecked, so `other` must already be known to be a UUID.
bool __CFUUID::Equal(const __CFRuntimeBase* other) const {
  return memcmp(bytes, static_cast<const __CFUUID*>(other)->bytes, 16) == 0;
}

// Uses the leading bytes as they lie, so equal UUIDs hash alike.
CFHashCode __CFUUID::Hash() const {
  CFHashCode h;
  memcpy(&h, bytes, sizeof h);
  return h;
}

CFStringRef __CFUUID::CopyDescription() const { return CFUUIDCreateString(nullptr, this); }

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
  if (PlatformFaults::ShouldFail("CFUUIDCreate")) return nullptr;
  UInt8 bytes[16];
  if (!RandomBytes(bytes, sizeof bytes)) return nullptr;
  // Only the high four bits change: 0xFF becomes 0x4F.
  bytes[6] = UInt8((bytes[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become 10: 0xFF becomes 0xBF.
  bytes[8] = UInt8((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Make(bytes);
}

CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5, UInt8 b6,
                                UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14,
                                UInt8 b15) {
  if (PlatformFaults::ShouldFail("CFUUIDCreate")) return nullptr;
  const UInt8 bytes[16] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  return Make(bytes);
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes b) {
  return CFUUIDCreateWithBytes(alloc, b.byte0, b.byte1, b.byte2, b.byte3, b.byte4, b.byte5, b.byte6, b.byte7,
                               b.byte8, b.byte9, b.byte10, b.byte11, b.byte12, b.byte13, b.byte14, b.byte15);
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef uuidString) {
  if (!Is(uuidString, StringType()) || PlatformFaults::ShouldFail("CFUUIDCreate")) return nullptr;
  const std::u16string& t = uuidString->text;
  if (t.size() != 36) return nullptr;
  UInt8 bytes[16];
  size_t k = 0;
  // The digit groups (8-4-4-4-12) have even lengths, so a pair never straddles a hyphen, i + 1
  // stays within 35, and the 32 digits fill exactly 16 bytes.
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (t[i] != '-') return nullptr;
      ++i;
      continue;
    }
    int hi = HexDigitValue(t[i]), lo = HexDigitValue(t[i + 1]);
    if (hi < 0 || lo < 0) return nullptr;
    bytes[k++] = UInt8(hi * 16 + lo);
    i += 2;
  }
  return Make(bytes);
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5,
                                         UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12,
                                         UInt8 b13, UInt8 b14, UInt8 b15) {
  static std::mutex lock;
  static auto* constants = new std::map<std::string, CFUUIDRef>;
  const UInt8 bytes[16] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  // The explicit length keeps zero bytes in the key.
  std::string key(reinterpret_cast<const char*>(bytes), 16);
  // Held across lookup and insertion, so two threads asking for the same bytes cannot each add an
  // object.
  std::lock_guard<std::mutex> guard(lock);
  auto it = constants->find(key);
  if (it != constants->end()) return it->second;
  __CFUUID* u = Make(bytes);
  u->immortal = true;
  constants->emplace(key, u);
  return u;
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
  if (!Is(uuid, UUIDType()) || PlatformFaults::ShouldFail("CFStringCreate")) return nullptr;
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[uuid->bytes[i] >> 4]);
    text.push_back(kHex[uuid->bytes[i] & 15]);
  }
  return MakeStringUTF8(text);
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
  // Stays all zero when `uuid` is not a UUID.
  CFUUIDBytes b{};
  if (Is(uuid, UUIDType())) memcpy(&b, uuid->bytes, 16);
  return b;
}
