#pragma once

#include "WindowLinks.h"
#include "data/TDtmNmTivar.h"
#include "platform/data/DataSource.h"
#include "platform/report/layout/PreparedReport.h"
#include "report/TDtmReporte.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

/// The report module over the chain data module on a fresh test database, linked as the chain window
/// links them (connection, company list, lookup query), with the chain headers listed through `dts`:
///   company 12 "Empresa Doce" (country 57, tax number 900.123.456-7, a logo):
///     chain 1 "Traslado bodega norte", lines 0, 1 and 2 (employees 345, 346, 347) stored out of order;
///     chain 2 "Cadena sin líneas", executed, no lines;
///     chain 3 with a description of 100 capitals, one line;
///   company 13 "Compañía Trece" (country 6, tax number 20100070970), no logo, no chains.
/// The current company is 12, the user CLERK1, the short date format "dd/MM/yyyy".
class ReportFixture : public ::testing::Test {
protected:
    ReportFixture();
    ~ReportFixture() override;

    /// Opens the chain headers of the current company (optionally with a further condition).
    void openChains(const QString& condition = {});

    /// Runs IniciarReporte in preview mode and returns the pages the preview showed, closing it.
    /// Fails the test when no preview opens.
    report::PreparedReport previewReport(report::Report* reportToRun = nullptr);
    /// Whether a preview window opened while `run` ran (it is closed at once).
    static bool previewOpened(const std::function<void()>& run);

    /// The first text item printing exactly `text` on any page; null when none.
    static const report::TextItem* item(const report::PreparedReport& prepared, const QString& text);
    /// The text of a PDF export of `prepared`, as pdftotext reads it back.
    QString pdfText(const report::PreparedReport& prepared);

    static const QString kLongDescription;

    testsupport::TestDatabase db;
    fixtures::WindowLinks links;
    SDCOMConnection& connection = links.connection;
    SClientDataSet& companies = links.companies;
    SClientDataSet& consulta = links.consulta;
    TDtmNmTivar data;
    TDtmReporte rep;
    platform::DataSource dts{nullptr, data.QryNmTivar};

private:
    void seed();
    int savedTag_ = 0;
    QString savedUser_;
    QString savedDateFormat_;
};

/// Runs `run`; the chain report preview that opens meanwhile is closed once its pages are ready, and its
/// pages are returned. Nothing when no preview opened.
std::optional<report::PreparedReport> capturePreview(const std::function<void()>& run);

/// Texts of a page (or of all pages), in the order they were laid out.
QStringList texts(const report::PreparedReport& prepared, int page = -1);

/// Runs a tool and returns its standard output; fails the test when it does not finish cleanly.
QString runTool(const QString& program, const QStringList& arguments);
