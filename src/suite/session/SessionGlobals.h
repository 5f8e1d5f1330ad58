#pragma once
// Suite session: SessionGlobals.

#include "platform/runtime/ComString.h"
#include "platform/runtime/Export.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The session globals of the host session library: one copy per process, shared by the host and all
// its modules. The load entry point fills them; they outlive the module's unload.

extern WX_EXPORT QString gStParSrv;     // server
extern WX_EXPORT QString gStParUsu;     // user
extern WX_EXPORT QString gStParPas;     // password: never logged, shown or written anywhere
extern WX_EXPORT QString gStParEmp;     // company
extern WX_EXPORT QString gStParHpv;     // extra parameters, then the condition the parser picks
extern WX_EXPORT QString gStAliasCnx;   // connection alias
extern WX_EXPORT QString gStProtocolo;  // protocol
extern WX_EXPORT QString gStServerGUID; // the module's application server
extern WX_EXPORT QString gStServerName;
extern WX_EXPORT QString gStServerGUIDNet; // the alternative server
extern WX_EXPORT QString gStServerNameNet;
extern WX_EXPORT QString gStPublicKeyToken;
extern WX_EXPORT QString gStVersionCliente;  // client version
extern WX_EXPORT QString gStFechaCliente;    // client date
extern WX_EXPORT QStringList* gSlParams;     // extra parameters; null until the parser first runs
extern WX_EXPORT platform::BSTR gStNombProg; // program name, a COM string owned by the library
extern WX_EXPORT QString gStCampoLlave;      // key field
extern WX_EXPORT std::uint8_t gByParametro;
extern WX_EXPORT QString gStCodiUsua; // logged-in user's code

/// A new, empty parameter list for gSlParams. The library keeps every list it hands out alive until
/// releaseEarlierParamLists(), so whoever still holds an earlier one may go on reading it.
WX_EXPORT QStringList* newParamList();
/// Frees every list that newParamList() handed out except the one gSlParams points to. The module's
/// unload calls it, once nothing of the module can hold an earlier list.
WX_EXPORT void releaseEarlierParamLists();

/// Replaces gStNombProg with a copy of `name`, freeing the previous string.
WX_EXPORT void setNombProg(const QString& name);
