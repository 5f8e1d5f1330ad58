#include "host/ModuleLoader.h"

#include "platform/runtime/QtTranslations.h"

#include "data/TDtmNmTivar.h"
#include "host/ExtraParamParser.h"
#include "host/ModuleServer.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/FormatSettings.h"
#include "report/TDtmReporte.h"
#include "suite/session/SessionGlobals.h"
#include "valuelist/DllUForm.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QPixmapCache>

namespace {

template <class T> void freeObject(QPointer<T>& ref) {
    delete ref.data();
    ref = nullptr;
}

bool anyObjectExists() {
    return DtmNmTivar || DtmReporte || FrmNmTivar || Captura;
}

} // namespace

std::uintptr_t ModuleLoader::load(const LoadParams& params) {
    if (anyObjectExists())
        unload();
    storeSession(params);
    // Clerks read Spanish in Qt's own buttons and dialogs too, whatever the host loaded.
    platform::ensureQtSpanish();
    createObjects();
    gFrmPrincipal = FrmNmTivar;
    return static_cast<std::uintptr_t>(gFrmPrincipal->winId());
}

void ModuleLoader::storeSession(const LoadParams& params) {
    gStParSrv = params.server;
    gStParUsu = params.user;
    gStParPas = params.password;
    gStParEmp = params.company;
    gStParHpv = params.extraParams;
    gStAliasCnx = params.alias;
    if (!trimControls(gStParHpv).isEmpty())
        ParsearParametros();
    gStProtocolo = params.protocol;
    gStServerGUID = QString::fromUtf16(kServerGUID);
    gStServerName = QString::fromUtf16(kServerName);
    gStServerGUIDNet = QString::fromUtf16(kServerGUIDNet);
    gStServerNameNet = QString::fromUtf16(kServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);
    storeClient(params.client);
}

// Version and date, split at the first ";"; a missing piece is empty and a further ";" stays in the date.
void ModuleLoader::storeClient(const QString& client) {
    const qsizetype separator = client.indexOf(u';');
    gStVersionCliente = separator < 0 ? client : client.left(separator);
    gStFechaCliente = separator < 0 ? QString() : client.mid(separator + 1);
}

// The module's composition: each object is handed what it needs before its creation code runs. The
// chain window binds to the data module's data sets, so the data modules come first.
void ModuleLoader::createObjects() {
    platform::Application& app = platform::application();
    app.createForm(DtmNmTivar);
    app.createForm<TDtmReporte>(DtmReporte, [](TDtmReporte& report) {
        if (DtmNmTivar)
            report.linkData(*DtmNmTivar);
    });
    app.createForm<TFrmNmTivar>(FrmNmTivar, [](TFrmNmTivar& window) {
        useModuleServer(*window.DCOMCnction);
        window.linkModules(DtmNmTivar, DtmReporte);
    });
    app.createForm<TCaptura>(Captura, [](TCaptura& dialog) { serveValueLists(dialog); });
}

void ModuleLoader::unload() {
    if (FrmNmTivar) {
        // Unload cannot be refused: unsaved changes are saved or discarded, and the window goes.
        FrmNmTivar->closeForUnload();
        freeObject(FrmNmTivar);
    }
    freeObject(Captura);
    freeObject(DtmNmTivar);
    freeObject(DtmReporte);
    gFrmPrincipal = nullptr;
    // Each load's parse made a list; only the current one outlives the module's objects.
    releaseEarlierParamLists();
    // A shown window draws its icons into Qt's pixmap cache under keys of icons that die with it: each
    // shown load kept about 8 KB there, up to the cache's 10 MB.
    QPixmapCache::clear();
}

void ModuleLoader::cambiarAltura(int value) {
    if (gFrmPrincipal)
        gFrmPrincipal->CambiarAltura(value);
}

void ModuleLoader::cambiarTamano(int first, int second) {
    if (gFrmPrincipal)
        gFrmPrincipal->CambiarTamano(first, second);
}

void ModuleLoader::cambiarTamano(const QString& first, const QString& second) {
    const int width = platform::strToInt(first);
    const int height = platform::strToInt(second);
    cambiarTamano(width, height);
}
