/* A host in plain C: takes every entry point of the installed module through dlsym with the public
 * header's types, and calls those that need no session. Usage: LoadModule PATH-OF-libWNmTivar.so */
#include <wnmtivar/WNmTivar.h>

#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>

static int same(const char16_t* got, const char16_t* expected) {
    if (!got)
        return 0;
    while (*got && *got == *expected) {
        ++got;
        ++expected;
    }
    return *got == *expected;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    WNmTivar_WOpLoadDllFn load;
    WNmTivar_WOpLoadDllWFn loadW;
    WNmTivar_WOpUnLoadDllFn unload;
    WNmTivar_RegisterGetterFn guidNet, nameNet, publicToken;
    WNmTivar_StandardGetterFn guidNetW, nameNetW, publicTokenW;
    WNmTivar_CambiarAlturaFn height;
    WNmTivar_CambiarTamanoFn size;
    WNmTivar_CambiarTamanoWFn sizeW;
    /* POSIX's way to store dlsym's object pointer in a function pointer: through the pointer's address. */
    const struct {
        const char* name;
        void** target;
    } entryPoints[] = {
        {"WOpLoadDll", (void**)&load},
        {"WOpLoadDllW", (void**)&loadW},
        {"WOpUnLoadDll", (void**)&unload},
        {"getServerGuidNet", (void**)&guidNet},
        {"getServerNameNet", (void**)&nameNet},
        {"getServerPublicT", (void**)&publicToken},
        {"getServerGuidNetW", (void**)&guidNetW},
        {"getServerNameNetW", (void**)&nameNetW},
        {"getServerPublicTW", (void**)&publicTokenW},
        {"CambiarAltura", (void**)&height},
        {"CambiarTamano", (void**)&size},
        {"CambiarTamanoW", (void**)&sizeW},
    };
    for (size_t i = 0; i < sizeof entryPoints / sizeof entryPoints[0]; ++i) {
        *entryPoints[i].target = dlsym(module, entryPoints[i].name);
        if (!*entryPoints[i].target) {
            fprintf(stderr, "the module does not export %s\n", entryPoints[i].name);
            return 1;
        }
    }

    const char16_t* text = NULL;
    if (guidNetW(&text) != text || !same(text, u"{E8A07F31-6D92-4B5C-A71F-0C3E58D2694B}") ||
        !same(nameNetW(NULL), u"WNmTivarBD.WNmTivar") || !same(publicTokenW(NULL), u"5e0a7b24c6d19f83")) {
        fprintf(stderr, "the getters answered other values\n");
        return 1;
    }
    /* Before any load these do nothing. */
    height(450);
    size(800, 600);
    unload();
    if (dlclose(module) != 0) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    puts("loaded the module and took its twelve entry points");
    return 0;
}
