/*
 * Supplies the report tests with rows for a company, its chains and their lines, loads the chain
 * template, and finds texts on prepared pages. Sources are registered by address, so the data must
 * outlive the report's use of it.
 */
#include "ReportFixtures.h"

namespace fixtures {

ChainData::ChainData(const QVariant& country) {
    // The spaces around the name give Trim something to remove, and the null last value means no
    // logo.
    company.addRow(
        {1, QStringLiteral("  Compañía Demo  "), QStringLiteral("900.123.456-7"), country, QVariant()});
    lines.setMaster(&chains, QStringLiteral("COD_CADE"), QStringLiteral("COD_CADE"));
}

void ChainData::addChain(int code, const QString& description, int lineCount) {
    // Odd codes get SI and even ones NO. Lines are numbered from 1 within each chain, and a count
    // of 0 adds none.
    chains.addRow({code, description, code % 2 ? QStringLiteral("SI") : QStringLiteral("NO")});
    for (int i = 0; i < lineCount; ++i)
        lines.addRow({code, i + 1, 1000 + i, QStringLiteral("Pérez"), QStringLiteral("Ana"), 10 + i});
}

void ChainData::registerWith(report::Report& report) {
    report.setDataSource(&company);
    report.setDataSource(&chains);
    report.setDataSource(&lines);
}

std::unique_ptr<report::Report> chainReport() {
    auto report = std::make_unique<report::Report>();
    report->loadFromFile(QStringLiteral(":/report_engine/templates/chain.xml"));
    return report;
}

QStringList texts(const report::PreparedPage& page) {
    QStringList result;
    for (const report::TextItem& item : page.texts)
        result << item.text;
    return result;
}

const report::TextItem* findText(const report::PreparedPage& page, const QString& text) {
    for (const report::TextItem& item : page.texts)
        if (item.text == text)
            return &item;
    return nullptr;
}

const report::TextItem* findTextStarting(const report::PreparedPage& page, const QString& prefix) {
    for (const report::TextItem& item : page.texts)
        if (item.text.startsWith(prefix))
            return &item;
    return nullptr;
}

} // namespace fixtures
