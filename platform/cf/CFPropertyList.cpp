// Property lists through libplist: our objects to its nodes and back.
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../textencoding/EncodingTable.h"
#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

// Deeper nesting than this is refused rather than risking the stack (and a
// container that holds itself would never end).
constexpr int kMaxDepth = 512;

// Returns a node tree that the caller must free with plist_free, or null if anything inside cannot
// be represented. A null from a nested value makes each enclosing container free itself and return
// null too, so no partly filled tree gets out. The top level is depth 0, so depth 512 still
// converts and 513 is refused.
plist_t ToNode(CFTypeRef object, int depth) {
  if (!object || depth > kMaxDepth) return nullptr;
  CFTypeID type = CFGetTypeID(object);
  if (type == StringType()) return plist_new_string(UTF8Of(static_cast<CFStringRef>(object)).c_str());
  if (type == DataType()) {
    auto d = static_cast<CFDataRef>(object);
    return plist_new_data(reinterpret_cast<const char*>(d->bytes.data()), d->bytes.size());
  }
  if (type == NumberType()) {
    auto n = static_cast<CFNumberRef>(object);
    return n->isFloat ? plist_new_real(n->real) : plist_new_uint(static_cast<uint64_t>(n->integer));
  }
  if (type == BooleanType()) return plist_new_bool(static_cast<CFBooleanRef>(object)->value);
  if (type == DateType()) {
    double at = static_cast<CFDateRef>(object)->at;
    // Rounding down, not toward zero, keeps the microseconds from going negative: -1.25 becomes
    // second -2 plus 750000.
    double sec = std::floor(at);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused along
    // with seconds that do not fit in 32 bits.
    if (!(sec > -2147483648.0 && sec < 2147483647.0)) return nullptr;
    return plist_new_date(int32_t(sec), int32_t((at - sec) * 1e6));
  }
  if (type == ArrayType()) {
    plist_t array = plist_new_array();
    for (const void* v : static_cast<CFArrayRef>(object)->values) {
      plist_t item = ToNode(v, depth + 1);
      if (!item) {
        // The array owns the items appended so far, so freeing it frees them as well.
        plist_free(array);
        return nullptr;
      }
      plist_array_append_item(array, item);
    }
    return array;
  }
  if (type == DictionaryType()) {
    auto d = static_cast<CFDictionaryRef>(object);
    // Positions are sorted instead of the keys themselves, so each key stays paired with its
    // value: keys b, a give the order 1, 0.
    std::vector<size_t> order(d->keys.size());
    for (size_t i = 0; i < order.size(); ++i) {
      // A property list allows only string keys. Checking them before the node is made means there
      // is nothing to free here.
      if (!Is(d->keys[i], StringType())) return nullptr;
      order[i] = i;
    }
    // Keys are written sorted, so equal dictionaries give equal bytes.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return static_cast<CFStringRef>(d->keys[a])->text < static_cast<CFStringRef>(d->keys[b])->text;
    });
    plist_t dict = plist_new_dict();
    for (size_t i : order) {
      plist_t item = ToNode(d->values[i], depth + 1);
      if (!item) {
        plist_free(dict);
        return nullptr;
      }
      plist_dict_set_item(dict, UTF8Of(static_cast<CFStringRef>(d->keys[i])).c_str(), item);
    }
    return dict;
  }
  // Types with no property list form, such as CFNull, CFURL and CFUUID, end here and fail the
  // whole conversion.
  return nullptr;
}

// Takes an explicit length, so the text needs no terminator. Gives null if the bytes do not decode
// as UTF-8; otherwise the caller owns the string.
CFStringRef StringOf(const char* text, size_t length, bool isMutable) {
  std::u16string chars;
  if (!qdxtext::Decode(*qdxtext::FindEncoding(kCFStringEncodingUTF8), reinterpret_cast<const UInt8*>(text), length,
                       false, chars))
    return nullptr;
  return MakeString(std::move(chars), isMutable);
}

// The reverse of ToNode: builds objects the caller owns and leaves the node tree to its owner. One
// child that cannot be converted fails the whole result.
CFTypeRef FromNode(plist_t node, CFOptionFlags mutability, int depth) {
  if (!node || depth > kMaxDepth) return nullptr;
  // Any option other than immutable opens the containers, but only the strongest one also opens
  // the leaves. Of the leaves, just strings and data heed it.
  const bool mutableContainers = mutability != kCFPropertyListImmutable;
  const bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      if (!text) return nullptr;
      return StringOf(text, size_t(length), mutableLeaves);
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      // Without a byte pointer the length is forced to zero, so a null pointer is not paired with
      // a nonzero size.
      return MakeData(reinterpret_cast<const UInt8*>(bytes), bytes ? size_t(length) : 0, mutableLeaves);
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      auto* n = new __CFNumber;
      n->type = kCFNumberSInt64Type;
      n->integer = static_cast<SInt64>(v);
      return n;
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      auto* n = new __CFNumber;
      n->type = kCFNumberFloat64Type;
      n->isFloat = true;
      n->real = v;
      return n;
    }
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(node, &v);
      // These are the shared immortal constants, so the caller may release them like any other
      // result.
      return v ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Undoes the split made in ToNode: -2 seconds and 750000 microseconds give -1.25 again.
      return CFDateCreate(nullptr, double(sec) + double(usec) / 1e6);
    }
    case PLIST_ARRAY: {
      auto* array = new __CFArray;
      array->callBacks = kCFTypeArrayCallBacks;
      // Kept mutable while the items are appended; the requested mutability is set once the array
      // is full.
      array->isMutable = true;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        CFTypeRef item = FromNode(plist_array_get_item(node, i), mutability, depth + 1);
        if (!item) {
          CFRelease(array);
          return nullptr;
        }
        CFArrayAppendValue(array, item);
        // The array holds its own reference through its callbacks, so the one from FromNode is
        // given up here.
        CFRelease(item);
      }
      array->isMutable = mutableContainers;
      return array;
    }
    case PLIST_DICT: {
      auto* dict = new __CFDictionary;
      dict->keyCallBacks = kCFTypeDictionaryKeyCallBacks;
      dict->valueCallBacks = kCFTypeDictionaryValueCallBacks;
      dict->isMutable = true;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      // Stays true when the entries simply run out and turns false for a missing iterator or a bad
      // entry, which tells the two ways out of the loop apart.
      bool ok = it != nullptr;
      while (ok) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
          free(key);
          break;
        }
        // Keys are made immutable even when mutable leaves are asked for, since a key that changed
        // would no longer match its hash.
        CFStringRef k = key ? StringOf(key, strlen(key), false) : nullptr;
        free(key);
        CFTypeRef v = k ? FromNode(value, mutability, depth + 1) : nullptr;
        if (k && v) CFDictionarySetValue(dict, k, v);
        if (k) CFRelease(k);
        if (v) CFRelease(v);
        ok = k && v;
      }
      // The iterator and each key string are allocated by libplist for the caller, so both are
      // released with free.
      free(it);
      if (!ok) {
        CFRelease(dict);
        return nullptr;
      }
      dict->isMutable = mutableContainers;
      return dict;
    }
    default:
      return nullptr;
  }
}

// The length test comes first so that memcmp does not read past the end of short input.
bool IsBinary(const UInt8* bytes, size_t length) { return length >= 8 && memcmp(bytes, "bplist00", 8) == 0; }

// Picks the reader by the leading bytes, converts the node tree and frees it. The format is
// reported only on success, so on failure the caller's variable keeps its old value.
CFTypeRef Parse(CFDataRef data, CFOptionFlags mutability, CFPropertyListFormat* format) {
  if (!Is(data, DataType())) return nullptr;
  const std::vector<UInt8>& bytes = data->bytes;
  // libplist takes a 32-bit length; without this limit a size of 0x100000005 would be cut to 5.
  if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return nullptr;
  plist_t root = nullptr;
  const bool binary = IsBinary(bytes.data(), bytes.size());
  if (binary)
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &root);
  else
    plist_from_xml(reinterpret_cast<const char*>(bytes.data()), uint32_t(bytes.size()), &root);
  if (!root) return nullptr;
  CFTypeRef result = FromNode(root, mutability, 0);
  plist_free(root);
  if (result && format) *format = binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0;
  return result;
}

// Refuses other formats before doing any work, then converts, serializes and wraps the bytes. Null
// covers both an object that cannot be converted and a writer that gave no output.
CFDataRef Write(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) return nullptr;
  plist_t root = ToNode(plist, 0);
  if (!root) return nullptr;
  char* out = nullptr;
  uint32_t length = 0;
  if (format == kCFPropertyListXMLFormat_v1_0)
    plist_to_xml(root, &out, &length);
  else
    plist_to_bin(root, &out, &length);
  plist_free(root);
  if (!out) return nullptr;
  CFDataRef data = MakeData(reinterpret_cast<const UInt8*>(out), length);
  // Each writer has a matching release function, and it runs only after the data object has been
  // made.
  if (format == kCFPropertyListXMLFormat_v1_0)
    plist_to_xml_free(out);
  else
    plist_to_bin_free(out);
  return data;
}

// The dictionary retains the description and the error keeps the dictionary, so both local
// references are dropped here. The caller owns the error.
CFErrorRef MakeError(CFIndex code, const char* text) {
  CFStringRef description = MakeStringUTF8(text);
  const void* keys[] = {kCFErrorDescriptionKey};
  const void* values[] = {description};
  CFDictionaryRef info =
      CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFErrorRef error = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
  CFRelease(description);
  if (info) CFRelease(info);
  return error;
}

// The four creating functions that read or write bytes share this one failure switch; deep copy
// and validation do not consult it.
bool Fails() { return PlatformFaults::ShouldFail("CFPropertyListCreate"); }

}  // namespace

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList) {
  if (Fails()) return nullptr;
  return Write(propertyList, kCFPropertyListXMLFormat_v1_0);
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString) {
  // Cleared first so that a successful call does not leave an old pointer behind. On failure the
  // caller owns the string.
  if (errorString) *errorString = nullptr;
  CFTypeRef result = Fails() ? nullptr : Parse(xmlData, mutabilityOption, nullptr);
  if (!result && errorString) *errorString = MakeStringUTF8("The data is not a property list");
  return result;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
  if (error) *error = nullptr;
  CFTypeRef result = Fails() ? nullptr : Parse(data, options, format);
  if (!result && error) *error = MakeError(kCFPropertyListReadCorruptError, "The data is not a property list");
  return result;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                   CFOptionFlags, CFErrorRef* error) {
  if (error) *error = nullptr;
  CFDataRef data = Fails() ? nullptr : Write(propertyList, format);
  if (!data && error) *error = MakeError(kCFPropertyListWriteStreamError, "The object cannot be written");
  return data;
}

// Copies by way of a node tree, so it accepts only what a property list can hold. Numbers come
// back as 64-bit integers or doubles whatever their type was, and dates keep whole microseconds:
// 0.1234567 s is stored as 123456.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
  plist_t node = ToNode(propertyList, 0);
  if (!node) return nullptr;
  CFTypeRef copy = FromNode(node, mutabilityOption, 0);
  plist_free(node);
  return copy;
}

// Validates by a trial conversion, which costs as much as building the whole tree. The object
// rules are the same for both formats.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) return false;
  plist_t node = ToNode(plist, 0);
  if (!node) return false;
  plist_free(node);
  return true;
}
