/*
 * Stores pairs in two parallel vectors, in the order they were added, with a multimap from key
 * hash to position for lookup. The public calls narrow the reference through D or M, find the key
 * with IndexOf, and then read the slot or hand over to Add, ReplaceAt, RemoveAt or Clear. Those
 * four keep the vectors and the map in step and do the retaining and releasing. Keys stay unique
 * only because callers look a key up before they add it.
 */
#include "CFInternal.h"
#include "PlatformFaults.h"

using namespace qdxcf;

namespace {

const void* RetainType(CFAllocatorRef, const void* value) { return CFRetain(value); }
// A mutable string is stored as an immutable copy: if its text changed later, its hash would no
// longer match the index and the key could not be found. Other keys are just retained.
const void* CopyStringKey(CFAllocatorRef, const void* value) {
  CFStringRef s = static_cast<CFStringRef>(value);
  if (Is(s, StringType()) && s->isMutable) return MakeString(s->text);
  return CFRetain(value);
}
void ReleaseType(CFAllocatorRef, const void* value) { CFRelease(value); }
CFStringRef DescribeType(const void* value) { return CFCopyDescription(value); }
Boolean EqualType(const void* a, const void* b) { return CFEqual(a, b); }
CFHashCode HashType(const void* value) { return CFHash(value); }

const __CFDictionary* D(CFDictionaryRef d) { return Is(d, DictionaryType()) ? d : nullptr; }
__CFDictionary* M(CFMutableDictionaryRef d) { return Is(d, DictionaryType()) && d->isMutable ? d : nullptr; }

// Null callbacks leave the zeroed defaults, so that side is held as bare pointers and compared by
// address.
__CFDictionary* Make(const CFDictionaryKeyCallBacks* keys, const CFDictionaryValueCallBacks* values, bool isMutable) {
  auto* d = new __CFDictionary;
  if (keys) d->keyCallBacks = *keys;
  if (values) d->valueCallBacks = *values;
  d->isMutable = isMutable;
  return d;
}

// The source's keys are already unique, so Add is called without a lookup. With no source the
// result is empty and holds CF objects.
__CFDictionary* CopyOf(const __CFDictionary* src, bool isMutable) {
  __CFDictionary* d = Make(src ? &src->keyCallBacks : &kCFTypeDictionaryKeyCallBacks,
                           src ? &src->valueCallBacks : &kCFTypeDictionaryValueCallBacks, isMutable);
  if (src)
    for (size_t i = 0; i < src->keys.size(); ++i) d->Add(src->keys[i], src->values[i]);
  return d;
}

// One fault name covers all the creation calls, copies and mutable ones included.
bool Fails() { return PlatformFaults::ShouldFail("CFDictionaryCreate"); }

}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, RetainType, ReleaseType, DescribeType, EqualType,
                                                                 HashType};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0, CopyStringKey, ReleaseType, DescribeType,
                                                                       EqualType, HashType};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainType, ReleaseType, DescribeType,
                                                                     EqualType};

CFHashCode __CFDictionary::HashKey(const void* key) const {
  return keyCallBacks.hash ? keyCallBacks.hash(key) : reinterpret_cast<CFHashCode>(key);
}

// Different keys can share a hash, so the hash only picks candidates and the equal callback
// decides. The result is a position in both vectors, good until a removal.
CFIndex __CFDictionary::IndexOf(const void* key) const {
  auto range = index.equal_range(HashKey(key));
  for (auto it = range.first; it != range.second; ++it) {
    const void* k = keys[it->second];
    if (keyCallBacks.equal ? keyCallBacks.equal(k, key) : k == key) return CFIndex(it->second);
  }
  return kCFNotFound;
}

void __CFDictionary::Add(const void* key, const void* value) {
  const void* k = keyCallBacks.retain ? keyCallBacks.retain(nullptr, key) : key;
  const void* v = valueCallBacks.retain ? valueCallBacks.retain(nullptr, value) : value;
  // Hashes the retained key, which may be a copy, as that is the one later lookups are compared
  // with. The size before the push is the new pair's position: a third pair gets 2.
  index.emplace(HashKey(k), keys.size());
  keys.push_back(k);
  values.push_back(v);
}

// The stored key stays as it is. The new value is retained before the old one is released, in case
// they are the same object.
void __CFDictionary::ReplaceAt(size_t at, const void* value) {
  const void* v = valueCallBacks.retain ? valueCallBacks.retain(nullptr, value) : value;
  const void* old = values[at];
  values[at] = v;
  if (valueCallBacks.release) valueCallBacks.release(nullptr, old);
}

void __CFDictionary::RemoveAt(size_t at) {
  const void* k = keys[at];
  const void* v = values[at];
  keys.erase(keys.begin() + at);
  values.erase(values.begin() + at);
  index.clear();
  // Erasing shifts every later pair down by one, so the index is rebuilt: removing position 1 of
  // A, B, C moves C from 2 to 1. This makes a removal cost time in proportion to the count.
  for (size_t i = 0; i < keys.size(); ++i) index.emplace(HashKey(keys[i]), i);
  // Releases come last, when vectors and index agree again, because a release callback may run
  // code that uses this dictionary.
  if (keyCallBacks.release) keyCallBacks.release(nullptr, k);
  if (valueCallBacks.release) valueCallBacks.release(nullptr, v);
}

// Everything is moved out before the first release, so a callback finds an empty dictionary and
// not a half-cleared one.
void __CFDictionary::Clear() {
  std::vector<const void*> k, v;
  k.swap(keys);
  v.swap(values);
  index.clear();
  for (const void* x : k)
    if (keyCallBacks.release) keyCallBacks.release(nullptr, x);
  for (const void* x : v)
    if (valueCallBacks.release) valueCallBacks.release(nullptr, x);
}

__CFDictionary::~__CFDictionary() { Clear(); }

// Order does not matter: with equal counts and unique keys, finding each key of this one in the
// other is enough. The lookup uses the other's key callbacks, the values this one's.
bool __CFDictionary::Equal(const __CFRuntimeBase* other) const {
  const auto* o = static_cast<const __CFDictionary*>(other);
  if (keys.size() != o->keys.size()) return false;
  for (size_t i = 0; i < keys.size(); ++i) {
    CFIndex j = o->IndexOf(keys[i]);
    if (j == kCFNotFound) return false;
    const void* a = values[i];
    const void* b = o->values[size_t(j)];
    if (!(valueCallBacks.equal ? valueCallBacks.equal(a, b) : a == b)) return false;
  }
  return true;
}

// Pairs appear in stored order as "{key = value, key = value}"; a missing description leaves its
// place blank.
CFStringRef __CFDictionary::CopyDescription() const {
  std::u16string text = u"{";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) text += u", ";
    CFStringRef k = keyCallBacks.copyDescription ? keyCallBacks.copyDescription(keys[i]) : nullptr;
    CFStringRef v = valueCallBacks.copyDescription ? valueCallBacks.copyDescription(values[i]) : nullptr;
    if (Is(k, StringType())) text += k->text;
    text += u" = ";
    if (Is(v, StringType())) text += v->text;
    if (k) CFRelease(k);
    if (v) CFRelease(v);
  }
  text += u"}";
  return MakeString(text);
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || (numValues > 0 && (!keys || !values)) || Fails()) return nullptr;
  __CFDictionary* d = Make(keyCallBacks, valueCallBacks, false);
  for (CFIndex i = 0; i < numValues; ++i) {
    // A repeated key keeps its first key object and takes the last value: keys a, b, a with values
    // 1, 2, 3 give a = 3, b = 2 and a count of 2.
    CFIndex at = d->IndexOf(keys[i]);
    if (at == kCFNotFound)
      d->Add(keys[i], values[i]);
    else
      d->ReplaceAt(size_t(at), values[i]);
  }
  return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dict) {
  const __CFDictionary* src = D(dict);
  if (!src || Fails()) return nullptr;
  return CopyOf(src, false);
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  if (Fails()) return nullptr;
  return Make(keyCallBacks, valueCallBacks, true);
}

// Unlike the immutable copy, a null source is accepted here and gives an empty dictionary.
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dict) {
  if (Fails()) return nullptr;
  return CopyOf(D(dict), true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
  const __CFDictionary* d = D(dict);
  return d ? CFIndex(d->keys.size()) : 0;
}

// Tells a stored null from an absent key. `value` is written only on success and gets no new
// reference.
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value) {
  const __CFDictionary* d = D(dict);
  if (!d) return false;
  CFIndex at = d->IndexOf(key);
  if (at == kCFNotFound) return false;
  if (value) *value = d->values[size_t(at)];
  return true;
}

// Null means either that the key is absent or that null is stored under it.
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
  const void* value = nullptr;
  return CFDictionaryGetValueIfPresent(dict, key, &value) ? value : nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key) {
  return CFDictionaryGetValueIfPresent(dict, key, nullptr);
}

// Walks all the values, since only keys are indexed.
Boolean CFDictionaryContainsValue(CFDictionaryRef dict, const void* value) {
  const __CFDictionary* d = D(dict);
  if (!d) return false;
  for (const void* v : d->values)
    if (d->valueCallBacks.equal ? d->valueCallBacks.equal(v, value) : v == value) return true;
  return false;
}

// Either buffer may be null to skip it; one that is given needs room for the full count. Matching
// positions hold a pair.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
  const __CFDictionary* d = D(dict);
  if (!d) return;
  for (size_t i = 0; i < d->keys.size(); ++i) {
    if (keys) keys[i] = d->keys[i];
    if (values) values[i] = d->values[i];
  }
}

void CFDictionaryApplyFunction(CFDictionaryRef dict, CFDictionaryApplierFunction applier, void* context) {
  const __CFDictionary* d = D(dict);
  if (!d || !applier) return;
  // The applier may change the dictionary, so the walk runs over copies of the pointers. They are
  // not retained for the walk.
  std::vector<const void*> k = d->keys, v = d->values;
  for (size_t i = 0; i < k.size(); ++i) applier(k[i], v[i], context);
}

// An existing key keeps its value; CFDictionarySetValue overwrites it, and
// CFDictionaryReplaceValue acts only when the key is there.
void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  __CFDictionary* d = M(dict);
  if (d && d->IndexOf(key) == kCFNotFound) d->Add(key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  __CFDictionary* d = M(dict);
  if (!d) return;
  CFIndex at = d->IndexOf(key);
  if (at == kCFNotFound)
    d->Add(key, value);
  else
    d->ReplaceAt(size_t(at), value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  __CFDictionary* d = M(dict);
  if (!d) return;
  CFIndex at = d->IndexOf(key);
  if (at != kCFNotFound) d->ReplaceAt(size_t(at), value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key) {
  __CFDictionary* d = M(dict);
  if (!d) return;
  CFIndex at = d->IndexOf(key);
  if (at != kCFNotFound) d->RemoveAt(size_t(at));
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dict) {
  if (__CFDictionary* d = M(dict)) d->Clear();
}
