#pragma once

#include "wnmtivar/WNmTivar.h"

#include <QString>

/// The module library, loaded with dlopen by path, with its twelve entry points resolved with the public
/// header's types. Errors that the entry points raise pass through to the caller.
class ModuleLibrary {
public:
    using Load = WNmTivar_WOpLoadDllFn;
    using LoadW = WNmTivar_WOpLoadDllWFn;
    using Unload = WNmTivar_WOpUnLoadDllFn;
    using RegisterGetter = WNmTivar_RegisterGetterFn;
    using StandardGetter = WNmTivar_StandardGetterFn;
    using ResizeHeight = WNmTivar_CambiarAlturaFn;
    using Resize = WNmTivar_CambiarTamanoFn;
    using ResizeText = WNmTivar_CambiarTamanoWFn;

    /// Loads the library and resolves every entry point; throws std::runtime_error naming what is missing.
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    Load WOpLoadDll = nullptr;
    LoadW WOpLoadDllW = nullptr;
    Unload WOpUnLoadDll = nullptr;
    RegisterGetter getServerGuidNet = nullptr;
    RegisterGetter getServerNameNet = nullptr;
    RegisterGetter getServerPublicT = nullptr;
    StandardGetter getServerGuidNetW = nullptr;
    StandardGetter getServerNameNetW = nullptr;
    StandardGetter getServerPublicTW = nullptr;
    ResizeHeight CambiarAltura = nullptr;
    Resize CambiarTamano = nullptr;
    ResizeText CambiarTamanoW = nullptr;

private:
    template <class F> void resolve(F& target, const char* name);
    void* handle_;
};
