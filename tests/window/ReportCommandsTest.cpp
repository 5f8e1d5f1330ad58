#include "WindowFixture.h"

#include "host/ModuleLoader.h"
#include "report/TDtmReporte.h"
#include "window/TFrmNmTivar.h"

#include "platform/report/preview/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using ReportCommands = WindowFixture;

TEST_F(ReportCommands, ButtonsAndMenuItemsOpenTheChainReportPreview) {
    TFrmNmTivar& w = load();
    w.show();
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"spbPreview", [&] { QTest::mouseClick(w.spbPreview, Qt::LeftButton); }},
        {"spbReporte", [&] { QTest::mouseClick(w.spbReporte, Qt::LeftButton); }},
        {"Imprimir3", [&] { w.Imprimir3->trigger(); }},
        {"Imprimir1", [&] { w.Imprimir1->trigger(); }},
    };
    for (const auto& c : commands) {
        DtmReporte->FstDescReporte = QStringLiteral("de antes");
        bool showsChains = false;
        QVariant title;
        const int opened = whilePreview(c.run, [&](report::PreviewWindow& preview) {
            showsChains = preview.find(QStringLiteral("Traslado sede Bogotá a Medellín"));
            DtmReporte->frxReport1GetValue(QStringLiteral("TituloReporte"), title);
        });
        EXPECT_EQ(opened, 1) << c.name;
        EXPECT_TRUE(showsChains) << c.name;
        EXPECT_EQ(title.toString(), u"Nómina - Reporte Cadena de Traslados ") << c.name;
        EXPECT_TRUE(DtmReporte->FstDescReporte.isEmpty()) << c.name;
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(ReportCommands, PageSetUpOpensThePrinterSetUp) {
    TFrmNmTivar& w = load();
    w.show();
    QString shown;
    QStringList buttons;
    EXPECT_EQ(whileModal([&] { w.PrepararPgina1->trigger(); },
                         [&](QDialog& d) {
                             shown = d.metaObject()->className();
                             for (const QPushButton* b : d.findChildren<QPushButton*>())
                                 if (b->isVisible())
                                     buttons << b->text();
                         }),
              1);
    EXPECT_EQ(shown, u"QPrintDialog");
    // In Spanish, and the accept button of a set-up does not say it prints.
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Aceptar"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancelar"))) << buttons.join(u'|').toStdString();
    for (const QString& text : buttons)
        EXPECT_FALSE(text.contains(QStringLiteral("Imprimir")) || text.contains(QStringLiteral("Print")))
            << text.toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

} // namespace
