/* vt10: client of the colour print server (connection, devices, attributes,
 * features, jobs, localization, non-blocking tickets, allocator).
 *
 * Statuses: 0 is success; any other value is an error and is passed on as it
 * came (the VT_ERR_ values below, or a status the server sent).
 *
 * Memory: outputs documented "caller frees" are single blocks (an array
 * together with the strings it points to); one vantrel_free releases each.
 * Every other output stays the framework's: it is valid until the next call
 * of the same kind on the same connection, and past a disconnect until a
 * vantrel_unload with no connection open.
 *
 * Every call fails with a status, never a crash, when the server's answer is
 * malformed; outputs are then set to null and counts to 0.
 *
 * A call that gets no answer in time, or whose answer is cut short or out of
 * step, closes its connection: every later call on the handle fails at once
 * with VT_ERR_CONNECTION_LOST, so a sequence of calls ends within one
 * time-out of its first failure. Reconnect to go on.
 */
#ifndef VT10_H
#define VT10_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VT_API __attribute__((visibility("default")))
#else
#define VT_API
#endif

typedef int16_t VT_STATUS;

#define VT_OK                  0
#define VT_ERR_PARAM           1   /* a null or oversized argument */
#define VT_ERR_NOT_CONNECTED   2   /* the handle names no open connection */
#define VT_ERR_CONNECT         3   /* the server could not be reached or turned the client away */
#define VT_ERR_TIMEOUT         4   /* no answer within the connect or answer time-out */
#define VT_ERR_CONNECTION_LOST 5   /* the connection closed, possibly in the middle of an answer */
#define VT_ERR_PROTOCOL        6   /* the answer was malformed */
#define VT_ERR_MEMORY          7
#define VT_ERR_SESSION         8   /* the session record is not open or of another kind */
#define VT_ERR_TICKET          9   /* the ticket names no operation */
#define VT_ERR_NOT_FOUND       10
#define VT_ERR_NO_MORE         11  /* an iteration has ended */
#define VT_ERR_PENDING         12  /* the operation has not ended yet */
#define VT_ERR_CANCELLED       13
#define VT_ERR_SERVER          14  /* the server failed the request */
#define VT_ERR_TOO_LONG        15  /* a text does not fit where it must go */

/* A connection. Handles are names, not addresses: a stale handle is an error. */
typedef struct VT_CONNECTION* VT_HANDLE;

/* Storage of a non-blocking ticket: 8 bytes owned by the caller (inline, or
 * vantrel_malloc(8), released by the caller with vantrel_free after NB_destroy). */
typedef struct VT_TICKET {
  uint64_t opaque;
} VT_TICKET;

/* Storage of a session record, owned by the caller; its address is the first
 * argument of every per-session call. Opening a session (re)writes it. */
typedef struct VT_SESSION_REC {
  uint64_t opaque[4];
} VT_SESSION_REC;

/* A tray record of DEV_getTrayInfo. `mediaInfo` sits at byte offset 20; it
 * leads to a null-terminated list whose first entry is the tray's media name
 * (Mac Roman) and whose second, when present, its media type. `mediaInfo` is
 * null when the record holds no media name. Read it through the member (or
 * memcpy): the field is 4-byte aligned only. */
#pragma pack(push, 4)
typedef struct VT_TRAY_RECORD {
  int32_t trayNumber;   /* from 1 */
  int32_t maxCapacity;
  int32_t currentLevel;
  int32_t mediaCount;   /* entries in mediaInfo */
  uint32_t flags;       /* reserved, 0 */
  char** mediaInfo;
} VT_TRAY_RECORD;
#pragma pack(pop)

/* Default answer time-out, in milliseconds; VT10_TIMEOUT_MS overrides it. */
#define VT_DEFAULT_ANSWER_TIMEOUT_MS 15000

/* ---- connection ---- */

/* server: host name or dotted IPv4 address. The port is `port` when it is 1 to
 * 65535, else the one in VT10_PORT, else the default. connectTimeout is in
 * seconds (1 to 60 are used) and bounds the name lookup, the TCP connect
 * and the greeting together. attempts: 1 to 5 tries.
 * nonBlocking 0: blocking, ticket null. nonBlocking 1: the connect is made
 * at once all the same; the ticket has then already ended with its status. */
VT_API VT_STATUS INIT_connect(const char* server, const char* user, const char* password,
                              const char* domain, const char* options, const char* transport,
                              int32_t port, int32_t localPort, int32_t connectTimeout,
                              int32_t attempts, int32_t nonBlocking, VT_HANDLE* handle,
                              VT_TICKET* ticket);
/* The answer time-out in milliseconds; 0 or below restores the default. */
VT_API VT_STATUS INIT_setTimeout(VT_HANDLE handle, int32_t timeoutMs, int32_t flags);
/* 0 when the handle names an open, unbroken connection. */
VT_API VT_STATUS INIT_handleIsValid(VT_HANDLE handle, int32_t flags);
/* Closes the connection; pending tickets on it end with VT_ERR_CONNECTION_LOST. */
VT_API VT_STATUS INIT_disconnectFromServer(VT_HANDLE handle, int32_t flags);

/* Releases the framework's own outputs, but only when no connection is open;
 * otherwise it does nothing. Tickets stay valid. A later INIT_connect works
 * either way. */
VT_API void vantrel_unload(void);
VT_API void* vantrel_malloc(size_t size);
VT_API void vantrel_free(void* block); /* null is allowed */

/* ---- non-blocking tickets ---- */

/* percent: 100 when the operation has ended (result then holds its status),
 * below 100 while it runs. state: 0 unknown ticket, 1 waiting, 2 ended,
 * 3 cancelled. Returns 0, or VT_ERR_TICKET for a ticket naming nothing. */
VT_API VT_STATUS NB_checkTicket(VT_TICKET* ticket, float* percent, int32_t* state,
                                VT_STATUS* result);
/* Waits for the end (at most the connection's answer time-out, after which the
 * operation ends with VT_ERR_TIMEOUT). */
VT_API VT_STATUS NB_block(VT_TICKET* ticket);
/* The operation ends with VT_ERR_CANCELLED; its outputs are never written. */
VT_API VT_STATUS NB_cancel(VT_TICKET* ticket);
/* Forgets the ticket (cancelling it when it still runs). The storage stays the caller's. */
VT_API VT_STATUS NB_destroy(VT_TICKET* ticket);

/* ---- devices ---- */

VT_API VT_STATUS DEV_getNumDevices(VT_HANDLE handle, int32_t* count, int32_t flags);
/* names: framework-owned null-terminated array of display names. */
VT_API VT_STATUS DEV_getPrettyDeviceNameList(VT_HANDLE handle, char*** names, int32_t* count,
                                             VT_TICKET* ticket);
/* records: caller frees; an array of `count` record pointers. */
VT_API VT_STATUS DEV_getTrayInfo(VT_HANDLE handle, int32_t device, VT_TRAY_RECORD*** records,
                                 int32_t* count, int32_t flags);
/* text1 (status), text2 (alert): caller frees each; null when the server has none. */
VT_API VT_STATUS DEV_getMessages(VT_HANDLE handle, int32_t device, char** text1, char** text2,
                                 int32_t flags);

/* ---- attributes ---- */

VT_API VT_STATUS ATTR_openSession(VT_HANDLE handle, VT_SESSION_REC* rec, VT_TICKET* ticket);
VT_API VT_STATUS ATTR_closeSession(VT_SESSION_REC* rec, int32_t flags);
/* values: caller frees; null-terminated array of `count` texts, values[0] the
 * first value. aux: caller frees; `count` byte lengths of the values. An
 * attribute without values gives status 0, count 0 and null outputs. */
VT_API VT_STATUS ATTR_getAttributeValues(VT_SESSION_REC* rec, int32_t scope, const char* key,
                                         char*** values, int32_t** aux, int32_t* count,
                                         int32_t flags);
/* Diagnostics; framework-owned outputs. */
VT_API VT_STATUS ATTR_getScopes(VT_SESSION_REC* rec, int32_t** scopes, int32_t* count,
                                int32_t flags);
VT_API VT_STATUS ATTR_getAttributeKeys(VT_SESSION_REC* rec, int32_t scope, char*** keys,
                                       int32_t* count, int32_t flags);

/* ---- features ---- */

/* names, values: caller frees each; parallel null-terminated arrays. */
VT_API VT_STATUS FEAT_getFeatureList(VT_HANDLE handle, char*** names, char*** values,
                                     int32_t* count, int32_t flags);

/* ---- localization ---- */

/* Framework-owned outputs. */
VT_API VT_STATUS LOCL_getDefaultLocale(VT_HANDLE handle, char** text, int32_t flags);
VT_API VT_STATUS LOCL_getDefaultEncoding(VT_HANDLE handle, char** text, int32_t flags);
VT_API VT_STATUS LOCL_getLocales(VT_HANDLE handle, char*** list, int32_t* count, int32_t flags);
VT_API VT_STATUS LOCL_getEncodings(VT_HANDLE handle, char*** list, int32_t* count, int32_t flags);
/* locale, encoding: at most 63 characters each (longer: VT_ERR_TOO_LONG). */
VT_API VT_STATUS LOCL_openSession(VT_HANDLE handle, int32_t mode, const char* locale,
                                  const char* encoding, VT_SESSION_REC* rec, VT_TICKET* ticket);
VT_API VT_STATUS LOCL_closeSession(VT_SESSION_REC* rec, int32_t flags);
VT_API VT_STATUS LOCL_cacheStrings(VT_SESSION_REC* rec, int32_t flags);
/* out: framework-owned localized text; VT_ERR_NOT_FOUND when the server has none. */
VT_API VT_STATUS LOCL_getStringWithContext(VT_SESSION_REC* rec, const char* context,
                                           const char* text, char** out, int32_t flags);

/* ---- jobs ---- */

VT_API VT_STATUS JOBM_openSession(VT_HANDLE handle, VT_SESSION_REC* rec, VT_TICKET* ticket);
VT_API VT_STATUS JOBM_closeSession(VT_SESSION_REC* rec, int32_t flags);
VT_API VT_STATUS JOBM_getNumJobs(VT_SESSION_REC* rec, int32_t* count, int32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* VT10_H */
