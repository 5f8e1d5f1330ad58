/*
 * Defines the session's shared variables and manages the memory behind the two that are raw
 * pointers: the parameter lists, kept in one vector, and the program name's COM string.
 */
#include "suite/session/SessionGlobals.h"

#include <memory>
#include <vector>

QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QString gStAliasCnx;
QString gStProtocolo;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QStringList* gSlParams = nullptr;
platform::BSTR gStNombProg = nullptr;
QString gStCampoLlave;
std::uint8_t gByParametro = 0;
QString gStCodiUsua;

namespace {

std::vector<std::unique_ptr<QStringList>>& paramLists() {
    static std::vector<std::unique_ptr<QStringList>> lists;
    return lists;
}

} // namespace

// The caller points gSlParams at the new list itself, and must do so before
// releaseEarlierParamLists(), which would otherwise free it.
QStringList* newParamList() {
    paramLists().push_back(std::make_unique<QStringList>());
    return paramLists().back().get();
}

void releaseEarlierParamLists() {
    std::erase_if(paramLists(),
                  [](const std::unique_ptr<QStringList>& list) { return list.get() != gSlParams; });
}

void setNombProg(const QString& name) {
    platform::BSTR previous = gStNombProg;
    // The copy is made before the old string is freed, so the global is not left naming freed
    // memory.
    gStNombProg = platform::toBstr(name);
    platform::SysFreeString(previous);
}
