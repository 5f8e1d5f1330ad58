#pragma once
// Suite master form: CompanySelector.

#include <QString>

class SClientDataSet;
class TWsCmbCodigo;

/// The company selector of the master form: the companies that the session's user may use.
namespace company_selector {

/// Query of the user's companies (GN_EMPRE joined with GN_UEMPR), the user bound as ":COD_USUA".
QString commandText();

/// Sets `companies` (closed) to read the companies of `user`, as fill() reads them.
void prepare(SClientDataSet& companies, const QString& user);

/// Opens `companies` for `user` and fills `combo` with their names, the codes behind them. Returns the
/// code to start with: `preferred` when the user may use it, else the first listed. Raises
/// platform::DatabaseError when the user may use no company.
int fill(SClientDataSet& companies, TWsCmbCodigo& combo, const QString& user, const QString& preferred);

/// Selects the entry of a code without raising the change event; false when it is not listed.
bool select(TWsCmbCodigo& combo, int code);

} // namespace company_selector
