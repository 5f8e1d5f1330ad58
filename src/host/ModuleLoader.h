#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

class TDtmNmTivar;
class TDtmReporte;
class TFrmNmTivar;
class TCaptura;

// The module's four objects, one each, owned by the application object. Each reference is set before
// its object's creation code runs and empties itself when the object goes.
extern QPointer<TDtmNmTivar> DtmNmTivar;
extern QPointer<TDtmReporte> DtmReporte;
extern QPointer<TFrmNmTivar> FrmNmTivar;
extern QPointer<TCaptura> Captura;
/// The entry points' own reference to the chain window, set once all four objects exist.
extern QPointer<TFrmNmTivar> gFrmPrincipal;

// The module's server identity: the first two name its application server, the last three the
// alternative server that the getters report.
inline constexpr char16_t kServerGUID[] = u"{5B1E90D4-7C2A-4F63-8E05-19D4A6C3B277}";
inline constexpr char16_t kServerName[] = u"WNmTivar.WNmTivarDmr";
inline constexpr char16_t kServerGUIDNet[] = u"{E8A07F31-6D92-4B5C-A71F-0C3E58D2694B}";
inline constexpr char16_t kServerNameNet[] = u"WNmTivarBD.WNmTivar";
inline constexpr char16_t kPublicKeyToken[] = u"5e0a7b24c6d19f83";

/// The session that a load hands over, parameters 2 to 9 of the load entry points.
struct LoadParams {
    QString protocol;
    QString alias;
    QString server;
    QString user;
    QString password;
    QString company;
    QString extraParams;
    QString client; // version ";" date
};

/// The load and unload of the module, shared by every variant of the entry points. Errors are not
/// caught: they reach the host.
class ModuleLoader {
public:
    /// Stores the session, creates the four objects and returns the chain window's native id. A load
    /// while objects of an earlier load exist unloads them first. When an object's creation fails the
    /// objects created before it stay, its reference is empty, and the error leaves the load.
    static std::uintptr_t load(const LoadParams& params);
    /// Closes and frees the chain window, then frees the dialog and the two data modules, each only
    /// if it exists.
    static void unload();

    /// The resize functions act only on a chain window that exists.
    static void cambiarAltura(int value);
    static void cambiarTamano(int first, int second);
    /// Converts `first`, then `second`, with the runtime's integer conversion; a text that does not
    /// convert raises ConversionError and nothing is resized.
    static void cambiarTamano(const QString& first, const QString& second);

private:
    static void storeSession(const LoadParams& params);
    static void storeClient(const QString& client);
    static void createObjects();
};
