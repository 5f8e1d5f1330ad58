#pragma once

#include <QString>
#include <cstdint>

/// The module library, loaded with dlopen by path, with its twelve entry points resolved. Errors that
/// the entry points raise pass through to the caller.
class ModuleLibrary {
public:
    using LoadW = std::uintptr_t (*)(std::int32_t, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*);
    using Load = std::uintptr_t (*)(std::int32_t, char16_t*, char16_t*, char16_t*, char16_t*, char16_t*,
                                    char16_t*, char16_t*, char16_t*);
    using Unload = void (*)();
    using RegisterGetter = void (*)(char16_t**);
    using StandardGetter = const char16_t* (*)(const char16_t**);
    using ResizeHeight = void (*)(std::int32_t);
    using Resize = void (*)(std::int32_t, std::int32_t);
    using ResizeText = void (*)(const QString*, const QString*);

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
