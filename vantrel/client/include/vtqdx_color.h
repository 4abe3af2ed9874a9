/* vtqdx_color: colour-setting (CLDF) and colour-management (COLR, ICCM)
 * sessions of the colour print server. CLDF calls answer an unsigned 8-bit
 * status, COLR and ICCM calls a signed one; 0 is success, the error values are
 * those of vt10.h (a server status that would read 0 in 8 bits becomes
 * VT_ERR_SERVER). Outputs documented "caller frees" are single blocks released
 * with vantrel_free. */
#ifndef VTQDX_COLOR_H
#define VTQDX_COLOR_H

#include "vt10.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t VTC_CLDF_STATUS;
typedef int8_t VTC_COLR_STATUS;

/* Size of the buffer CLDF_getCurrentKey fills (keyword of at most 255 bytes). */
#define CLDF_KEY_BUFFER_SIZE 256

/* device: the device's display name. mode 2: read the colour settings. */
VT_API VTC_CLDF_STATUS CLDF_openSession(VT_HANDLE handle, const char* device, const char* user,
                                        const char* password, const char* set,
                                        const char* options, int32_t mode, VT_SESSION_REC* rec,
                                        VT_TICKET* ticket);
VT_API VTC_CLDF_STATUS CLDF_closeSession(VT_SESSION_REC* rec, int32_t flags);
/* Selects the next colour keyword (the first on the first call); VT_ERR_NO_MORE after the last. */
VT_API VTC_CLDF_STATUS CLDF_setNextKey(VT_SESSION_REC* rec, int32_t flags);
/* Writes the current keyword into a buffer of CLDF_KEY_BUFFER_SIZE bytes, cut
 * to 255 bytes and always terminated. */
VT_API VTC_CLDF_STATUS CLDF_getCurrentKey(VT_SESSION_REC* rec, char* buffer, int32_t flags);
VT_API VTC_CLDF_STATUS CLDF_setCurrentKey(VT_SESSION_REC* rec, const char* keyword,
                                          int32_t flags);
/* text: caller frees. Default of the current keyword; VT_ERR_NOT_FOUND when it has none. */
VT_API VTC_CLDF_STATUS CLDF_getDefaultValue(VT_SESSION_REC* rec, char** text, int32_t flags);
/* text: caller frees. The current keyword's allowed values one by one; VT_ERR_NO_MORE after the last. */
VT_API VTC_CLDF_STATUS CLDF_getNextValue(VT_SESSION_REC* rec, char** text, int32_t flags);

VT_API VTC_COLR_STATUS COLR_openSession(VT_HANDLE handle, const char* device, const char* set,
                                        const char* user, const char* locale,
                                        const char* application, const char* options,
                                        VT_SESSION_REC* rec, VT_TICKET* ticket);
VT_API VTC_COLR_STATUS COLR_closeSession(VT_SESSION_REC* rec, int32_t flags);
/* id: caller frees. */
VT_API VTC_COLR_STATUS ICCM_mapDescriptionToProfile(VT_SESSION_REC* rec, const char* description,
                                                    char** id, int32_t flags);
/* name: caller frees; written only when a device-link profile from id1 to id2
 * exists (status 0). maxLinks: upper bound of links to consider (0x7fffffff: all). */
VT_API VTC_COLR_STATUS ICCM_doesDeviceLinkProfileExist(VT_SESSION_REC* rec, const char* id1,
                                                       const char* id2, int32_t maxLinks,
                                                       char** name, int32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* VTQDX_COLOR_H */
