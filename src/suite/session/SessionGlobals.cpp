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

QStringList* newParamList() {
    static std::vector<std::unique_ptr<QStringList>> lists;
    lists.push_back(std::make_unique<QStringList>());
    return lists.back().get();
}

void setNombProg(const QString& name) {
    platform::BSTR previous = gStNombProg;
    gStNombProg = platform::toBstr(name);
    platform::SysFreeString(previous);
}
