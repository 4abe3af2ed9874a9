// The vtqdx_color calls: colour-setting and colour-management sessions.
#include <cstring>

#include "ClientCore.h"
#include "vtqdx_color.h"

using namespace vtclient;

namespace {

// The colour calls answer 8 bits; an error must never shrink into a success.
VTC_CLDF_STATUS Unsigned8(VT_STATUS st) {
  if (st == VT_OK) return 0;
  // Keeps the low 8 bits: 257 becomes 1, while 256 would become 0 and read as success, so it is
  // replaced by VT_ERR_SERVER.
  auto v = static_cast<uint8_t>(st);
  return v ? v : static_cast<uint8_t>(VT_ERR_SERVER);
}

// Signed counterpart of Unsigned8. Values from -128 to 127 pass unchanged; others keep their low 8
// bits, so 200 becomes -56 and 256, whose low bits are 0, becomes VT_ERR_SERVER.
VTC_COLR_STATUS Signed8(VT_STATUS st) {
  if (st == VT_OK) return 0;
  if (st >= INT8_MIN && st <= INT8_MAX) return static_cast<int8_t>(st);
  auto v = static_cast<int8_t>(static_cast<uint8_t>(st));
  return v ? v : static_cast<int8_t>(VT_ERR_SERVER);
}

// Common body of the calls that give the caller a text to free: it sends the request, picks the
// text under key from the answer and copies it. *out is null unless the result is VT_OK. The full
// VT_STATUS is returned, and each caller narrows it to its own 8-bit type.
VT_STATUS OwnedText(VT_SESSION_REC* rec, SessionKind kind, const char* call, plist_t args, const char* key,
                    char** out) {
  if (out) *out = nullptr;
  if (!out) {
    // args is handed over by the caller and normally goes on to SessionCall; this exit comes
    // before that, so it must free the dictionary here.
    if (args) plist_free(args);
    return VT_ERR_PARAM;
  }
  Plist r;
  VT_STATUS st = SessionCall(rec, kind, call, args, &r);
  if (st != VT_OK) return st;
  std::string value;
  if (!vtproto::GetText(r.get(), key, &value)) return VT_ERR_PROTOCOL;
  char* block = MakeText(value, true);
  if (!block) return VT_ERR_MEMORY;
  *out = block;
  return VT_OK;
}

}  // namespace

extern "C" {

VTC_CLDF_STATUS CLDF_openSession(VT_HANDLE handle, const char* device, const char* user, const char* password,
                                 const char* set, const char* options, int32_t mode, VT_SESSION_REC* rec,
                                 VT_TICKET* ticket) {
  plist_t args = plist_new_dict();
  PutTextArg(args, "Device", device);
  vtproto::PutInt(args, "Mode", mode);
  return Unsigned8(OpenSession(handle, kCldf, "CLDF_openSession", args, rec, ticket));
}

VTC_CLDF_STATUS CLDF_closeSession(VT_SESSION_REC* rec, int32_t flags) {
  return Unsigned8(CloseSession(rec, kCldf, "CLDF_closeSession"));
}

// No keyword position is kept on this side. Each call is a request of its own, so the order of
// calls on the session decides which keyword the value calls refer to.
VTC_CLDF_STATUS CLDF_setNextKey(VT_SESSION_REC* rec, int32_t flags) {
  Plist r;
  return Unsigned8(SessionCall(rec, kCldf, "CLDF_setNextKey", nullptr, &r));
}

VTC_CLDF_STATUS CLDF_getCurrentKey(VT_SESSION_REC* rec, char* buffer, int32_t flags) {
  if (!buffer) return Unsigned8(VT_ERR_PARAM);
  // Emptied before the request, so after an error the buffer holds an empty string and not the
  // previous keyword.
  buffer[0] = '\0';
  Plist r;
  VT_STATUS st = SessionCall(rec, kCldf, "CLDF_getCurrentKey", nullptr, &r);
  if (st != VT_OK) return Unsigned8(st);
  std::string key;
  if (!vtproto::GetText(r.get(), "Keyword", &key)) return Unsigned8(VT_ERR_PROTOCOL);
  // Passes the full buffer size, terminator included, so the caller's buffer must really have
  // CLDF_KEY_BUFFER_SIZE bytes; its length cannot be checked here.
  CopyText(buffer, CLDF_KEY_BUFFER_SIZE, key);
  return 0;
}

VTC_CLDF_STATUS CLDF_setCurrentKey(VT_SESSION_REC* rec, const char* keyword, int32_t flags) {
  if (!keyword) return Unsigned8(VT_ERR_PARAM);
  plist_t args = plist_new_dict();
  PutTextArg(args, "Keyword", keyword);
  Plist r;
  return Unsigned8(SessionCall(rec, kCldf, "CLDF_setCurrentKey", args, &r));
}

VTC_CLDF_STATUS CLDF_getDefaultValue(VT_SESSION_REC* rec, char** text, int32_t flags) {
  return Unsigned8(OwnedText(rec, kCldf, "CLDF_getDefaultValue", nullptr, "Text", text));
}

// Differs from CLDF_getDefaultValue only in the request name. The end of the values arrives as an
// error status, so the text is null then and there is nothing to free.
VTC_CLDF_STATUS CLDF_getNextValue(VT_SESSION_REC* rec, char** text, int32_t flags) {
  return Unsigned8(OwnedText(rec, kCldf, "CLDF_getNextValue", nullptr, "Text", text));
}

VTC_COLR_STATUS COLR_openSession(VT_HANDLE handle, const char* device, const char* set, const char* user,
                                 const char* locale, const char* application, const char* options,
                                 VT_SESSION_REC* rec, VT_TICKET* ticket) {
  plist_t args = plist_new_dict();
  PutTextArg(args, "Device", device);
  PutTextArg(args, "Set", set);
  PutTextArg(args, "User", user);
  PutTextArg(args, "Locale", locale);
  PutTextArg(args, "Application", application);
  return Signed8(OpenSession(handle, kColr, "COLR_openSession", args, rec, ticket));
}

// Narrowed with Signed8, as in the other COLR and ICCM calls; Unsigned8 would turn a negative
// status into a large positive one.
VTC_COLR_STATUS COLR_closeSession(VT_SESSION_REC* rec, int32_t flags) {
  return Signed8(CloseSession(rec, kColr, "COLR_closeSession"));
}

VTC_COLR_STATUS ICCM_mapDescriptionToProfile(VT_SESSION_REC* rec, const char* description, char** id,
                                             int32_t flags) {
  if (!description) {
    // This exit never reaches OwnedText, which otherwise clears the output, so it is done here.
    if (id) *id = nullptr;
    return Signed8(VT_ERR_PARAM);
  }
  plist_t args = plist_new_dict();
  PutTextArg(args, "Description", description);
  // A null id is not tested before args is built; OwnedText notices it and frees args.
  return Signed8(OwnedText(rec, kColr, "ICCM_mapDescriptionToProfile", args, "ID", id));
}

// The direction counts: id1 is sent as the source and id2 as the destination, so swapping them
// asks a different question. There is no separate yes or no output; the status gives the answer,
// and name is set only with 0.
VTC_COLR_STATUS ICCM_doesDeviceLinkProfileExist(VT_SESSION_REC* rec, const char* id1, const char* id2,
                                                int32_t maxLinks, char** name, int32_t flags) {
  if (!id1 || !id2) {
    if (name) *name = nullptr;
    return Signed8(VT_ERR_PARAM);
  }
  plist_t args = plist_new_dict();
  PutTextArg(args, "Source", id1);
  PutTextArg(args, "Destination", id2);
  vtproto::PutInt(args, "MaxLinks", maxLinks);
  return Signed8(OwnedText(rec, kColr, "ICCM_doesDeviceLinkProfileExist", args, "Name", name));
}

}  // extern "C"
