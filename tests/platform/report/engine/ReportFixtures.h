#pragma once

#include "platform/report/Report.h"
#include "platform/report/data/MemoryDataSource.h"
#include "platform/report/layout/PreparedReport.h"

#include <memory>

namespace fixtures {

/// The chain report's three data sources, the detail following its master by COD_CADE.
struct ChainData {
    report::MemoryDataSource company{QStringLiteral("Empresa"),
                                     {QStringLiteral("cod_empr"), QStringLiteral("nom_empr"),
                                      QStringLiteral("nit_empr"), QStringLiteral("pai_empr"),
                                      QStringLiteral("bmp_repo")}};
    report::MemoryDataSource chains{
        QStringLiteral("NmTivar"),
        {QStringLiteral("COD_CADE"), QStringLiteral("DES_CADE"), QStringLiteral("dtfEjeCuta")}};
    report::MemoryDataSource lines{QStringLiteral("DetNmTivar"),
                                   {QStringLiteral("COD_CADE"), QStringLiteral("COD_CONS"),
                                    QStringLiteral("COD_EMPL"), QStringLiteral("DtfApeEmpl"),
                                    QStringLiteral("DtfNomEmpl"), QStringLiteral("NRO_CONT")}};

    explicit ChainData(const QVariant& country = 57);
    /// Adds a chain with `lineCount` lines.
    void addChain(int code, const QString& description, int lineCount);
    void registerWith(report::Report& report);
};

/// The chain-shaped template of the tests, loaded from the test resources.
std::unique_ptr<report::Report> chainReport();

/// Texts of a page in order of appearance.
QStringList texts(const report::PreparedPage& page);
/// The first text item whose text equals `text`, or null.
const report::TextItem* findText(const report::PreparedPage& page, const QString& text);
const report::TextItem* findTextStarting(const report::PreparedPage& page, const QString& prefix);

} // namespace fixtures
