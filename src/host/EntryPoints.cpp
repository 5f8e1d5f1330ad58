// The module's twelve exports; nothing else leaves the library. Errors are not caught here: they
// reach the host, which is built with the same runtime.

#include "host/ModuleLoader.h"
#include "platform/runtime/ComString.h"

#include <QString>
#include <cstdint>

#define WX_ENTRY extern "C" __attribute__((visibility("default")))

using platform::BSTR;

namespace {

QString fromWide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Replaces the caller's COM string with a new copy of `value`; the caller owns and frees it.
void assignBstr(BSTR* target, const char16_t* value) {
    if (!target)
        return;
    BSTR copy = platform::SysAllocString(value);
    platform::SysFreeString(*target);
    *target = copy;
}

const char16_t* storeWide(const char16_t** target, const char16_t* value) {
    if (target)
        *target = value;
    return value;
}

} // namespace

WX_ENTRY std::uintptr_t WOpLoadDll(std::int32_t /*unused*/, BSTR protocol, BSTR alias, BSTR server, BSTR user,
                                   BSTR password, BSTR company, BSTR extraParams, BSTR client) {
    using platform::fromBstr;
    return ModuleLoader::load({fromBstr(protocol), fromBstr(alias), fromBstr(server), fromBstr(user),
                               fromBstr(password), fromBstr(company), fromBstr(extraParams),
                               fromBstr(client)});
}

WX_ENTRY std::uintptr_t WOpLoadDllW(std::int32_t /*unused*/, const char16_t* protocol, const char16_t* alias,
                                    const char16_t* server, const char16_t* user, const char16_t* password,
                                    const char16_t* company, const char16_t* extraParams,
                                    const char16_t* client) {
    return ModuleLoader::load({fromWide(protocol), fromWide(alias), fromWide(server), fromWide(user),
                               fromWide(password), fromWide(company), fromWide(extraParams),
                               fromWide(client)});
}

WX_ENTRY void WOpUnLoadDll() {
    ModuleLoader::unload();
}

WX_ENTRY void getServerGuidNet(BSTR* value) {
    assignBstr(value, kServerGUIDNet);
}
WX_ENTRY void getServerNameNet(BSTR* value) {
    assignBstr(value, kServerNameNet);
}
WX_ENTRY void getServerPublicT(BSTR* value) {
    assignBstr(value, kPublicKeyToken);
}

WX_ENTRY const char16_t* getServerGuidNetW(const char16_t** value) {
    return storeWide(value, kServerGUIDNet);
}
WX_ENTRY const char16_t* getServerNameNetW(const char16_t** value) {
    return storeWide(value, kServerNameNet);
}
WX_ENTRY const char16_t* getServerPublicTW(const char16_t** value) {
    return storeWide(value, kPublicKeyToken);
}

WX_ENTRY void CambiarAltura(std::int32_t value) {
    ModuleLoader::cambiarAltura(value);
}

WX_ENTRY void CambiarTamano(std::int32_t first, std::int32_t second) {
    ModuleLoader::cambiarTamano(first, second);
}

WX_ENTRY void CambiarTamanoW(const QString* first, const QString* second) {
    // Our own counted references for the length of the call.
    const QString firstText = first ? *first : QString();
    const QString secondText = second ? *second : QString();
    ModuleLoader::cambiarTamano(firstText, secondText);
}
