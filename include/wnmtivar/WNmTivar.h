/*
 * WNmTivar.h: the twelve entry points of the transfer-chain module (libWNmTivar.so), for host programs.
 *
 * Plain C (C11 and C++). A host loads the module with dlopen(), takes each entry point with dlsym() and
 * casts it to the matching WNmTivar_*Fn type below, or links the module and calls the functions directly.
 * Every entry point runs on the host's interface thread (the thread that owns the QApplication); none is
 * thread-safe. See docs/host-integration.md for the whole road: load, embed, resize, unload.
 *
 * String kinds at the boundary:
 *
 *  - COM string (WNmTivarBSTR): UTF-16 text preceded by a 32-bit length in bytes and followed by a zero
 *    character; the pointer addresses the text, not the length. It is allocated and freed only with the
 *    C++ functions platform::SysAllocString and platform::SysFreeString of the shared runtime library
 *    (libwxplatform.so, installed beside the module, header platform/runtime/ComString.h of the sources),
 *    which host and module share. A null pointer counts as the empty string. A host written in C has no
 *    access to them and uses the entry points that take UTF-16 pointers (the ones ending in W).
 *  - UTF-16 pointer (const char16_t *): the address of UTF-16 text ending with a zero character.
 *  - runtime string (const WNmTivarRuntimeString *): the address of a QString of the Qt 6 library that the
 *    host and the module share; opaque to C, a C++ host passes the address of a QString it keeps alive
 *    for the call.
 *
 * Ownership: the module copies every text it is given; the host keeps what it passed and may free it when
 * the call returns. Errors are C++ exceptions that leave the entry point (see docs/host-integration.md):
 * a host in C cannot catch them and should only call the entry points in the documented order.
 */
#ifndef WNMTIVAR_H
#define WNMTIVAR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* The module's own build exports these names; for a host they are plain declarations. */
#if defined(WNMTIVAR_BUILDING_MODULE)
#define WNMTIVAR_API __attribute__((visibility("default")))
#else
#define WNMTIVAR_API
#endif

/* A COM string: see above. Freed by whoever owns it with the shared runtime's SysFreeString. */
typedef char16_t* WNmTivarBSTR;

/* The shared runtime's reference-counted string (a QString); opaque to C. */
typedef struct WNmTivarRuntimeString WNmTivarRuntimeString;

/* The native window id of the chain window (QWidget::winId()); 0 is never returned. */
typedef uintptr_t WNmTivarWindow;

/*
 * Load. Copies the session into the host session library, parses the extra parameters, creates the
 * module's objects and returns the chain window's native id. `unused` is ignored. `client` is the client
 * version and date separated by ";". Null or empty strings are stored as empty. A second load without an
 * unload unloads first. On failure an exception leaves the call and no window is returned.
 */
WNMTIVAR_API WNmTivarWindow WOpLoadDll(int32_t unused, WNmTivarBSTR protocol, WNmTivarBSTR alias,
                                       WNmTivarBSTR server, WNmTivarBSTR user, WNmTivarBSTR password,
                                       WNmTivarBSTR company, WNmTivarBSTR extraParams, WNmTivarBSTR client);
/* As WOpLoadDll, with zero-terminated UTF-16 texts. */
WNMTIVAR_API WNmTivarWindow WOpLoadDllW(int32_t unused, const char16_t* protocol, const char16_t* alias,
                                        const char16_t* server, const char16_t* user,
                                        const char16_t* password, const char16_t* company,
                                        const char16_t* extraParams, const char16_t* client);

/* Closes and frees the chain window, then frees the module's other objects. Without a load it does nothing.
 */
WNMTIVAR_API void WOpUnLoadDll(void);

/*
 * The alternative application server's identity, constants of the module (callable at any time).
 * The register getters free what *value held (with SysFreeString) and store a new COM string in it,
 * which the caller owns and frees with SysFreeString.
 */
WNMTIVAR_API void getServerGuidNet(WNmTivarBSTR* value);
WNMTIVAR_API void getServerNameNet(WNmTivarBSTR* value);
WNMTIVAR_API void getServerPublicT(WNmTivarBSTR* value);

/*
 * The standard getters store in *value (when value is not null) the address of a constant text inside
 * the module and return it. It stays valid while the module is loaded; the caller neither changes nor
 * frees it.
 */
WNMTIVAR_API const char16_t* getServerGuidNetW(const char16_t** value);
WNMTIVAR_API const char16_t* getServerNameNetW(const char16_t** value);
WNMTIVAR_API const char16_t* getServerPublicTW(const char16_t** value);

/* Resizing the chain window; before a load or after the unload they do nothing. */
WNMTIVAR_API void CambiarAltura(int32_t height);
WNMTIVAR_API void CambiarTamano(int32_t width, int32_t height);
/* As CambiarTamano, with two decimal texts; one that is not an integer raises an error, nothing is resized.
 */
WNMTIVAR_API void CambiarTamanoW(const WNmTivarRuntimeString* width, const WNmTivarRuntimeString* height);

/* The entry points' types, for dlsym(). */
typedef WNmTivarWindow (*WNmTivar_WOpLoadDllFn)(int32_t, WNmTivarBSTR, WNmTivarBSTR, WNmTivarBSTR,
                                                WNmTivarBSTR, WNmTivarBSTR, WNmTivarBSTR, WNmTivarBSTR,
                                                WNmTivarBSTR);
typedef WNmTivarWindow (*WNmTivar_WOpLoadDllWFn)(int32_t, const char16_t*, const char16_t*, const char16_t*,
                                                 const char16_t*, const char16_t*, const char16_t*,
                                                 const char16_t*, const char16_t*);
typedef void (*WNmTivar_WOpUnLoadDllFn)(void);
typedef void (*WNmTivar_RegisterGetterFn)(WNmTivarBSTR*);
typedef const char16_t* (*WNmTivar_StandardGetterFn)(const char16_t**);
typedef void (*WNmTivar_CambiarAlturaFn)(int32_t);
typedef void (*WNmTivar_CambiarTamanoFn)(int32_t, int32_t);
typedef void (*WNmTivar_CambiarTamanoWFn)(const WNmTivarRuntimeString*, const WNmTivarRuntimeString*);

#ifdef __cplusplus
}
#endif

#endif /* WNMTIVAR_H */
