/*
 * Loads a shared library and fills one typed function pointer per entry point, so that callers use
 * the members like plain functions. An object exists only if every name was found. The pointers
 * are good only until the destructor closes the library.
 */
#include "ModuleLibrary.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

// RTLD_NOW binds all undefined symbols during loading, so an unmet dependency fails here and not
// in a later call; RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
ModuleLibrary::ModuleLibrary(const QString& path)
    : handle_(dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_)
        throw std::runtime_error(std::string("no se pudo cargar el módulo: ") + dlerror());
    try {
        resolve(WOpLoadDll, "WOpLoadDll");
        resolve(WOpLoadDllW, "WOpLoadDllW");
        resolve(WOpUnLoadDll, "WOpUnLoadDll");
        resolve(getServerGuidNet, "getServerGuidNet");
        resolve(getServerNameNet, "getServerNameNet");
        resolve(getServerPublicT, "getServerPublicT");
        resolve(getServerGuidNetW, "getServerGuidNetW");
        resolve(getServerNameNetW, "getServerNameNetW");
        resolve(getServerPublicTW, "getServerPublicTW");
        resolve(CambiarAltura, "CambiarAltura");
        resolve(CambiarTamano, "CambiarTamano");
        resolve(CambiarTamanoW, "CambiarTamanoW");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle has to
        // be closed here.
        dlclose(handle_);
        throw;
    }
}

ModuleLibrary::~ModuleLibrary() {
    dlclose(handle_);
}

template <class F> void ModuleLibrary::resolve(F& target, const char* name) {
    // F is deduced from the member passed in, so the member's declared type decides the cast;
    // dlsym itself checks only the name, not the signature.
    target = reinterpret_cast<F>(dlsym(handle_, name));
    if (!target)
        throw std::runtime_error(std::string("el módulo no exporta ") + name);
}
