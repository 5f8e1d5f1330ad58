/* A host in plain C: takes every entry point of the installed module through dlsym with the public
 * header's types, and calls those that need no session. Usage: LoadModule PATH-OF-libWNmTivar.so */
#include <wnmtivar/WNmTivar.h>

#include <dlfcn.h>
#include <stdio.h>

/* POSIX's way to turn dlsym's object pointer into a function pointer without a cast between the two. */
#define TAKE(handle, variable, name)                                                                       \
    do {                                                                                                   \
        *(void **)(&(variable)) = dlsym((handle), (name));                                                 \
        if (!(variable)) {                                                                                 \
            fprintf(stderr, "the module does not export %s\n", (name));                                    \
            return 1;                                                                                      \
        }                                                                                                  \
    } while (0)

static int same(const char16_t *got, const char16_t *expected) {
    if (!got)
        return 0;
    while (*got && *got == *expected) {
        ++got;
        ++expected;
    }
    return *got == *expected;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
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
    TAKE(module, load, "WOpLoadDll");
    TAKE(module, loadW, "WOpLoadDllW");
    TAKE(module, unload, "WOpUnLoadDll");
    TAKE(module, guidNet, "getServerGuidNet");
    TAKE(module, nameNet, "getServerNameNet");
    TAKE(module, publicToken, "getServerPublicT");
    TAKE(module, guidNetW, "getServerGuidNetW");
    TAKE(module, nameNetW, "getServerNameNetW");
    TAKE(module, publicTokenW, "getServerPublicTW");
    TAKE(module, height, "CambiarAltura");
    TAKE(module, size, "CambiarTamano");
    TAKE(module, sizeW, "CambiarTamanoW");
    (void)load;
    (void)loadW;
    (void)guidNet;
    (void)nameNet;
    (void)publicToken;
    (void)sizeW;

    const char16_t *text = NULL;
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
