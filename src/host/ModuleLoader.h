#pragma once
// Module edge: LoadParams, ModuleLoader.

#include "host/ModuleObjects.h"

#include <QString>
#include <cstdint>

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
