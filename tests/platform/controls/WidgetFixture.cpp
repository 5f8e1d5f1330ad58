/*
 * Builds and tears down what the control tests run on: a two-row yes/no list, a four-row set that
 * looks words up in it, a data source over that set and a window. Setup runs from the list to the
 * set to the source, because each is handed the address of the one before, and teardown runs the
 * other way. Errors given to the application's handler gather in `errors`, where a test can read
 * them.
 */
#include "WidgetFixture.h"

#include <QTest>

using namespace platform;

namespace widgettest {

void WidgetFixture::SetUp() {
    application().setErrorHandler([this](const std::exception& e) { errors << QString::fromUtf8(e.what()); });

    siNo->setObjectName(QStringLiteral("CdsSiNo"));
    Field* code = new Field(siNo.get(), QStringLiteral("COD_SELE"), FieldType::String, 1);
    Field* word = new Field(siNo.get(), QStringLiteral("DES_SELE"), FieldType::String, 2);
    siNo->createDataSet();
    for (const auto& [c, w] : {std::pair{"S", "SI"}, std::pair{"N", "NO"}}) {
        siNo->append();
        code->setAsString(QLatin1String(c));
        word->setAsString(QLatin1String(w));
        siNo->post();
    }

    ds->setObjectName(QStringLiteral("QryPrueba"));
    id = new Field(ds.get(), QStringLiteral("COD_CADE"), FieldType::Integer);
    id->setDisplayLabel(QStringLiteral("Cadena"));
    name = new Field(ds.get(), QStringLiteral("DES_CADE"), FieldType::String, 10);
    name->setDisplayLabel(QStringLiteral("Descripción"));
    flag = new Field(ds.get(), QStringLiteral("EJE_CUTA"), FieldType::String, 1);
    flagWord = new Field(ds.get(), QStringLiteral("dtfEjeCuta"), FieldType::String, 2, FieldKind::Lookup);
    flagWord->setLookup(QStringLiteral("EJE_CUTA"), siNo.get(), QStringLiteral("COD_SELE"),
                        QStringLiteral("DES_SELE"));
    upperName = new Field(ds.get(), QStringLiteral("DtfMayus"), FieldType::String, 10, FieldKind::Calculated);
    // Bound before the rows go in, so that each is calculated as it is posted: "Ana" gives "ANA".
    ds->onCalcFields = [this](DataSet&) { upperName->setAsString(name->asString().toUpper()); };
    ds->createDataSet();
    appendRow(1, QStringLiteral("Ana"), QStringLiteral("S"));
    appendRow(2, QStringLiteral("Berta"), QStringLiteral("N"));
    appendRow(3, QStringLiteral("Carla"), QStringLiteral("S"));
    appendRow(4, QStringLiteral("Dora"), QStringLiteral("N"));
    // Makes the four rows count as loaded data; otherwise they would stand in the change log as
    // inserts.
    ds->mergeChangeLog();
    ds->first();

    source = std::make_unique<DataSource>(nullptr, ds.get());
    window = std::make_unique<QWidget>();
    window->resize(640, 400);
}

void WidgetFixture::TearDown() {
    window.reset();
    source.reset();
    ds.reset();
    siNo.reset();
    // The handler captured this fixture, which GoogleTest destroys after the test, so it must not
    // stay installed.
    application().setErrorHandler({});
}

void WidgetFixture::showWindow() {
    window->show();
    window->activateWindow();
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void WidgetFixture::appendRow(int key, const QString& text, const QString& yesNo) {
    ds->append();
    id->setAsInteger(key);
    name->setAsString(text);
    flag->setAsString(yesNo);
    ds->post();
}

} // namespace widgettest
