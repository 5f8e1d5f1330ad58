// What a screen reader finds: every control a clerk can reach by keyboard in the window and the
// dialogs it opens has a Spanish name of its own, and the texts are dark enough on their background.
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleObjects.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/report/preview/PreviewWindow.h"
#include "report/TDtmReporte.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/TCaptura.h"
#include "window/TFrmNmTivar.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

/// "Class objectName" of each control in `root`'s accessibility tree that the keyboard reaches (it
/// takes the focus by Tab, or is a menu command) and has no name; a name made of glyphs counts as none.
QStringList unnamed(QWidget& root) {
    QStringList missing;
    std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 40)
            return;
        QObject* object = node->object();
        const auto* widget = qobject_cast<QWidget*>(object);
        const auto* action = qobject_cast<QAction*>(object);
        const bool reachable = (widget && widget->isVisible() && widget->isEnabled() &&
                                (widget->focusPolicy() & Qt::TabFocus)) ||
                               (action && !action->isSeparator() && action->isVisible());
        // On Linux a combo box says its current item as its name; the name given to the control counts.
        const QString name = node->text(QAccessible::Name) + (widget ? widget->accessibleName() : QString());
        const bool hasLetter = std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); });
        if (reachable && !hasLetter)
            missing << QString::fromLatin1(object->metaObject()->className()) + u' ' + object->objectName();
        // A table's children are its cells, named by their data.
        if (node->role() == QAccessible::Table)
            return;
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(&root), 0);
    return missing;
}

double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class Accessibility : public WindowFixture {};

TEST_F(Accessibility, EveryReachableControlHasAName) {
    TFrmNmTivar& w = load();
    goToChain(1);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(unnamed(w), QStringList()) << "list view";
    showRecordView(w);
    EXPECT_EQ(unnamed(w), QStringList()) << "record view";
    for (QMenu* menu : {w.Archivo1, w.Registro1, w.Ayuda1})
        EXPECT_EQ(unnamed(*menu), QStringList()) << menu->objectName().toStdString();

    EXPECT_EQ(w.WNavegador1->button(platform::DBNavigator::First)->accessibleName(),
              QStringLiteral("Primero"));
    EXPECT_TRUE(w.spbGrabar->accessibleDescription().contains(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(w.DBGDetalle->editButton()->accessibleDescription().contains(QStringLiteral("Ctrl+Intro")));

    // The criteria, opened from the window's filter.
    int opened =
        whileModal([&] { w.DBQbe1->click(); },
                   [](QDialog& criteria) { EXPECT_EQ(unnamed(criteria), QStringList()) << "criteria"; });
    EXPECT_EQ(opened, 1);
    // The notes of the chain.
    opened = whileModal([&] { w.WNotas->mostrar(); },
                        [](QDialog& notes) { EXPECT_EQ(unnamed(notes), QStringList()) << "notes"; });
    EXPECT_EQ(opened, 1);
    // The value list and its own criteria, from a new line's employee column.
    QApplication::setActiveWindow(&w);
    w.WNavegador1->click(platform::DBNavigator::Insert);
    opened = whileModal([&] { clickEllipsis(w); },
                        [](QDialog& list) {
                            if (&list == Captura.data()) {
                                EXPECT_EQ(unnamed(list), QStringList()) << "value list";
                                whileModal([] { Captura->WSDBQbe1->click(); },
                                           [](QDialog& criteria) {
                                               EXPECT_EQ(unnamed(criteria), QStringList()) << "list criteria";
                                           });
                            }
                        });
    EXPECT_EQ(opened, 1);

    // The report's preview: its buttons drawn with glyphs say what they do.
    QApplication::setActiveWindow(&w);
    opened = whilePreview(
        [&] { QTest::mouseClick(w.spbPreview, Qt::LeftButton); },
        [](report::PreviewWindow& preview) {
            EXPECT_EQ(unnamed(preview), QStringList()) << "preview";
            EXPECT_EQ(preview.findChild<QToolButton*>(QStringLiteral("btnFirst"))->accessibleName(),
                      QStringLiteral("Primera página"));
        });
    EXPECT_EQ(opened, 1);
}

TEST_F(Accessibility, TextsStandOutFromTheirBackground) {
    TFrmNmTivar& w = load();
    const QPalette number = w.DBEdit1->palette();
    EXPECT_GE(contrast(number.color(QPalette::Disabled, QPalette::Text),
                       number.color(QPalette::Disabled, QPalette::Base)),
              4.5)
        << "chain number";
    for (platform::DBGrid* grid : {static_cast<platform::DBGrid*>(w.DBGFrm), w.DBGDetalle}) {
        const QPalette p = grid->cellPalette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            EXPECT_GE(
                contrast(p.color(group, QPalette::HighlightedText), p.color(group, QPalette::Highlight)), 4.5)
                << grid->objectName().toStdString();
    }
    // The list's current cell is painted in its own colour, with the selection's text colour.
    EXPECT_GE(contrast(w.DBGFrm->colorFoco(), w.DBGFrm->cellPalette().color(QPalette::HighlightedText)), 4.5);
}

} // namespace
