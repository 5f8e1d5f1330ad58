// The module's twelve exports, declared by the public header so that the two cannot drift; nothing else
// leaves the library. Errors are not caught here: they reach the host, which is built with the same runtime.

#define WNMTIVAR_BUILDING_MODULE
#include "wnmtivar/WNmTivar.h"

#include "host/ModuleLoader.h"
#include "platform/runtime/ComString.h"

#include <QString>
#include <type_traits>

static_assert(std::is_same_v<WNmTivarBSTR, platform::BSTR>, "a COM string is the platform's COM string");

namespace {

QString fromWide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The header keeps the runtime string opaque to C; on this side it is the shared runtime's QString.
QString fromRuntime(const WNmTivarRuntimeString* text) {
    return text ? *reinterpret_cast<const QString*>(text) : QString();
}

// Replaces the caller's COM string with a new copy of `value`; the caller owns and frees it.
void assignBstr(WNmTivarBSTR* target, const char16_t* value) {
    if (!target)
        return;
    WNmTivarBSTR copy = platform::SysAllocString(value);
    platform::SysFreeString(*target);
    *target = copy;
}

const char16_t* storeWide(const char16_t** target, const char16_t* value) {
    if (target)
        *target = value;
    return value;
}

} // namespace

WNmTivarWindow WOpLoadDll(int32_t /*unused*/, WNmTivarBSTR protocol, WNmTivarBSTR alias, WNmTivarBSTR server,
                          WNmTivarBSTR user, WNmTivarBSTR password, WNmTivarBSTR company,
                          WNmTivarBSTR extraParams, WNmTivarBSTR client) {
    using platform::fromBstr;
    return ModuleLoader::load({fromBstr(protocol), fromBstr(alias), fromBstr(server), fromBstr(user),
                               fromBstr(password), fromBstr(company), fromBstr(extraParams),
                               fromBstr(client)});
}

WNmTivarWindow WOpLoadDllW(int32_t /*unused*/, const char16_t* protocol, const char16_t* alias,
                           const char16_t* server, const char16_t* user, const char16_t* password,
                           const char16_t* company, const char16_t* extraParams, const char16_t* client) {
    return ModuleLoader::load({fromWide(protocol), fromWide(alias), fromWide(server), fromWide(user),
                               fromWide(password), fromWide(company), fromWide(extraParams),
                               fromWide(client)});
}

void WOpUnLoadDll(void) {
    ModuleLoader::unload();
}

void getServerGuidNet(WNmTivarBSTR* value) {
    assignBstr(value, kServerGUIDNet);
}
void getServerNameNet(WNmTivarBSTR* value) {
    assignBstr(value, kServerNameNet);
}
void getServerPublicT(WNmTivarBSTR* value) {
    assignBstr(value, kPublicKeyToken);
}

const char16_t* getServerGuidNetW(const char16_t** value) {
    return storeWide(value, kServerGUIDNet);
}
const char16_t* getServerNameNetW(const char16_t** value) {
    return storeWide(value, kServerNameNet);
}
const char16_t* getServerPublicTW(const char16_t** value) {
    return storeWide(value, kPublicKeyToken);
}

void CambiarAltura(int32_t height) {
    ModuleLoader::cambiarAltura(height);
}

void CambiarTamano(int32_t width, int32_t height) {
    ModuleLoader::cambiarTamano(width, height);
}

void CambiarTamanoW(const WNmTivarRuntimeString* width, const WNmTivarRuntimeString* height) {
    // Our own counted references for the length of the call.
    const QString widthText = fromRuntime(width);
    const QString heightText = fromRuntime(height);
    ModuleLoader::cambiarTamano(widthText, heightText);
}
