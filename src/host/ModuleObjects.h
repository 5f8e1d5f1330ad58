#pragma once
// The module's four objects and its server identity: what every part of the module may reach.

#include <QPointer>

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
