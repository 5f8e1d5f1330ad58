#include "FaultSteps.h"
#include "platform/report/preview/PreviewWindow.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using e2e::ModuleSession;
using namespace e2e_faults;

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// What a report run from the window's preview button left: the PDF's text and images, and whether
/// the spreadsheet was written.
struct Exported {
    QString text;
    int images = 0;
    bool sheet = false;
};

Exported runReport(ModuleSession& s) {
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("cadenas.pdf")),
                  xlsx = out.filePath(QStringLiteral("cadenas.xlsx"));
    s.exportReport(pdf, xlsx);
    Exported e;
    e.text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // pdfimages lists two header lines, then one line per image.
    const QStringList list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    e.images = std::max(0, int(list.size()) - 2);
    QFile sheet(xlsx);
    e.sheet = sheet.open(QIODevice::ReadOnly) && sheet.read(2) == QByteArray("PK");
    return e;
}

// The company's row spoiled step by step under the open window: a logo of garbage bytes, then no row
// at all. The report runs and exports each time, without the logo or the company, and says nothing.
TEST(ReportCompany, ReportRunsWithABrokenLogoAndWithoutTheCompanyRow) {
    ModuleSession s;
    const QString company =
        s.db().scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")).toString();
    const QString chain =
        s.db()
            .scalar(QStringLiteral("SELECT MIN(DES_CADE) FROM NM_TIVAR WHERE COD_EMPR = 1 AND "
                                   "COD_CONS = -1"))
            .toString();
    ASSERT_FALSE(company.isEmpty());
    s.load();

    struct Case {
        const char* name;
        std::function<void()> spoil;
        bool companyShown;
        bool logoShown;
    };
    const Case cases[] = {
        {"company as it is", [] {}, true, true},
        {"logo of garbage bytes",
         [&] {
             QSqlQuery q(s.db().sql());
             q.prepare(QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = ? WHERE COD_EMPR = 1"));
             q.addBindValue(QByteArray("BM\x07\x00garbage, not an image\xff\xfe", 28));
             ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
         },
         true, false},
        {"no company row", [&] { s.db().exec(QStringLiteral("DELETE FROM GN_EMPRE WHERE COD_EMPR = 1")); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const Exported e = runReport(s);
        EXPECT_TRUE(e.text.contains(chain)) << e.text.toStdString();
        EXPECT_EQ(e.text.contains(company), c.companyShown) << e.text.toStdString();
        EXPECT_EQ(e.images > 0, c.logoShown);
        EXPECT_TRUE(e.sheet);
        EXPECT_TRUE(s.messages().texts().isEmpty())
            << s.messages().texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(s.errors().isEmpty()) << s.errors().join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
