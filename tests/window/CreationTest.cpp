/*
 * Loads the window through the shared fixture and checks the state it starts in: session globals,
 * application title, Qt's own button texts, and the binding of controls to data. Each test puts
 * misleading values or extra conditions in place where it needs them, calls load(), then reads the
 * globals, the data module and the window. The order matters: a value set before load() shows what
 * start-up overwrites, while one set afterwards shows what the window reads live. Two helpers turn
 * a grid's columns into plain string lists, so a whole layout is compared at once.
 */
#include "WindowFixture.h"

#include "data/TDtmNmTivar.h"
#include "host/ModuleLoader.h"
#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DBLookupComboBox.h"
#include "platform/controls/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/ComString.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWPField.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/session/SessionGlobals.h"
#include "window/TFrmNmTivar.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

using Creation = WindowFixture;

TEST_F(Creation, SessionSettingsAreInPlaceBeforeTheBaseStartUpAndStayAfterIt) {
    // The three globals start with wrong values, so a match further down can only come from
    // start-up having written them, not from something left over.
    setNombProg(QStringLiteral("OTRO"));
    gStCampoLlave = QStringLiteral("COD_OTRO");
    gByParametro = 0;
    struct {
        QString nombProg, campoLlave;
        // -1 means that nothing has been captured yet. The handler below copies the globals only
        // while this is negative; the first open stores 3, so later opens cannot replace what the
        // first one saw.
        int parametro = -1;
    } seen;
    // The base start-up opens the chain headers: what the globals hold then is what it read.
    platform::application().setCreationHook([&seen](QObject& object) {
        // The hook runs for created objects in general, so the name picks out the window. The data
        // module must already exist at that moment, because its header query receives the handler
        // here.
        if (object.objectName() == u"FrmNmTivar")
            DtmNmTivar->QryNmTivar->beforeOpen = [&seen](platform::DataSet&) {
                if (seen.parametro < 0)
                    seen = {platform::fromBstr(gStNombProg), gStCampoLlave, gByParametro};
            };
    });
    TFrmNmTivar& w = load();
    // The hook refers to a local variable of this test, so it is taken out as soon as the window
    // has loaded.
    platform::application().setCreationHook({});

    EXPECT_EQ(seen.nombProg, u"WNmTivar");
    EXPECT_EQ(seen.campoLlave, u"COD_EMPR");
    EXPECT_EQ(seen.parametro, 3);
    EXPECT_EQ(platform::fromBstr(gStNombProg), u"WNmTivar");
    EXPECT_EQ(gStCampoLlave, u"COD_EMPR");
    EXPECT_EQ(gByParametro, 3);

    EXPECT_EQ(w.WNotas->CodigoUsuario, u"CLERK1");
    EXPECT_EQ(w.WNotas->CampoLlave, u"COD_EMPR");
    EXPECT_EQ(w.rptPreviewComponents(), (QList<QPointer<QObject>>{DtmNmTivar.data()}));
    // Changed after loading on purpose: CodiUsua() has to return the global's present value, not a
    // copy taken at start-up.
    gStCodiUsua = QStringLiteral("OTRO");
    EXPECT_EQ(w.CodiUsua(), u"OTRO");
    // The base start-up ran: company 1's four chains are listed.
    EXPECT_EQ(platform::application().tag, 1);
    EXPECT_EQ(headers().recordCount(), 4);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

TEST_F(Creation, TitleIsTheFirstTranslationsFileDescriptionCutAt261Characters) {
    QString hundred;
    for (int i = 0; i < 10; ++i)
        hundred += QStringLiteral("0123456789");
    // The prefix has 12 characters and the digits add 300, which makes 312. A cut at 261 therefore
    // keeps the prefix and 249 digits, ending in an 8.
    const QString description = QStringLiteral("DESCRIPCIÓN ") + hundred + hundred + hundred;
    const struct {
        const char* program;
        QString title;
    } cases[] = {
        {WX_LONG_VERSION_PROGRAM, description.left(261)},
        // Only the first translation counts, even when a later table has the entry.
        {WX_SECOND_TABLE_PROGRAM, QString()},
        // No version block at all: an empty title, and the window opens all the same.
        {nullptr, QString()},
    };
    const QString ownExe = platform::application().exeName;
    for (const auto& c : cases) {
        // The null entry stands for the test executable itself, which supplies the case without a
        // version block.
        const QString program =
            c.program ? QString::fromUtf8(c.program) : QCoreApplication::applicationFilePath();
        platform::application().exeName = program;
        // A title that is not empty beforehand lets the empty cases prove that loading wrote the
        // title, rather than leaving it untouched.
        platform::application().title = QStringLiteral("antes");
        load();
        EXPECT_EQ(platform::application().title, c.title) << program.toStdString();
        EXPECT_EQ(headers().recordCount(), 4) << program.toStdString();
        // Each case needs a fresh start-up, because the title is worked out while the window
        // loads.
        ModuleLoader::unload();
    }
    // The executable name belongs to the application object, which outlives the loop, so the saved
    // value goes back.
    platform::application().exeName = ownExe;
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'|').toStdString();
}

QStringList columnFields(const platform::DBGrid& grid) {
    QStringList names;
    // A column with an ellipsis button gets three dots after its field name, as in "COD_EMPL...",
    // so one string comparison covers field, order and button.
    for (const platform::GridColumn& c : grid.columns())
        names << c.fieldName + (c.ellipsis ? QStringLiteral("...") : QString());
    return names;
}

QStringList columnTitles(const platform::DBGrid& grid) {
    QStringList titles;
    // Titles are read through the model's header data, which is what the view displays, rather
    // than from the column definitions.
    for (int c = 0; c < grid.dataSetModel()->columnCount(); ++c)
        titles << grid.dataSetModel()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

TEST_F(Creation, QtsOwnButtonsReadSpanishOnceTheModuleIsLoaded) {
    load();
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
    // Detailed text makes Qt add its "Show Details..." button, one more text that has to be
    // translated.
    box.setDetailedText(QStringLiteral("d"));
    QStringList texts;
    // The ampersands marking the mnemonics are removed, otherwise "&Yes" would never equal "Yes"
    // and the check for English texts would pass wrongly.
    for (const QAbstractButton* b : box.findChildren<QAbstractButton*>())
        texts << b->text().remove(u'&');
    for (const char16_t* english : {u"Yes", u"Cancel", u"OK", u"Show Details..."})
        EXPECT_FALSE(texts.contains(QString::fromUtf16(english))) << texts.join(u'|').toStdString();
    // Missing English words alone would also be satisfied by an empty list, so one Spanish caption
    // has to be present.
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(u'|').toStdString();
}

TEST_F(Creation, ControlsAreBoundToTheChainDataUnderTheirNames) {
    TFrmNmTivar& w = load();
    // Looked up by object name, not through the members, so a control that exists but was given
    // another name fails here.
    for (const char* name :
         {"WInfoAyuda", "Pnl1", "WNotas", "Label1", "DBEdit1", "Label2", "DBEdit2", "Label3",
          "dblkcbbdtfEjeCuta", "DBGDetalle", "WNavegador1", "WPField1", "qryError", "QryGnUempr"})
        EXPECT_NE(w.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w.objectName(), u"FrmNmTivar");
    EXPECT_EQ(w.windowTitle(), u"GESTION Y ADMON. DE REC. HUMANOS - Nómina - Cadena de Tralados");

    EXPECT_EQ(w.dtsFrm->dataSet(), DtmNmTivar->QryNmTivar);
    EXPECT_EQ(columnFields(*w.DBGFrm), (QStringList{u"COD_CADE"_qs, u"DES_CADE"_qs, u"dtfEjeCuta"_qs}));
    EXPECT_EQ(columnTitles(*w.DBGFrm), (QStringList{u"Cadena"_qs, u"Descripción"_qs, u"Ejecutado"_qs}));
    EXPECT_EQ(w.DBEdit1->dataField(), u"COD_CADE");
    EXPECT_FALSE(w.DBEdit1->isEnabled());
    EXPECT_EQ(w.DBEdit1->palette().color(QPalette::Disabled, QPalette::Base), QColor(233, 233, 233));
    EXPECT_EQ(w.DBEdit2->dataField(), u"DES_CADE");
    EXPECT_EQ(w.dblkcbbdtfEjeCuta->dataField(), u"dtfEjeCuta");
    EXPECT_EQ(w.DBEdit1->dataSource(), w.dtsFrm);
    EXPECT_EQ(w.DBEdit2->dataSource(), w.dtsFrm);
    EXPECT_EQ(w.dblkcbbdtfEjeCuta->dataSource(), w.dtsFrm);

    EXPECT_EQ(w.DBGDetalle->dataSource(), DtmNmTivar->DtsDetNmTivar);
    EXPECT_EQ(columnFields(*w.DBGDetalle), (QStringList{u"COD_CONS"_qs, u"COD_EMPL..."_qs, u"DtfApeEmpl"_qs,
                                                        u"DtfNomEmpl"_qs, u"NRO_CONT"_qs}));
    EXPECT_EQ(columnTitles(*w.DBGDetalle), (QStringList{u"Consecutivo"_qs, u"Identificación"_qs,
                                                        u"Apellido"_qs, u"Nombre"_qs, u"Contrato"_qs}));
    EXPECT_EQ(w.WNavegador1->dataSource(), DtmNmTivar->DtsDetNmTivar);
    // Refresh is the one button taken out of the full set; comparing the whole set also catches a
    // button that was hidden by mistake.
    EXPECT_EQ(w.WNavegador1->visibleButtons(),
              platform::DBNavigator::allButtons() & ~platform::DBNavigator::Refresh);

    EXPECT_TRUE(w.WPField1->isHidden());
    EXPECT_EQ(w.WPField1->Titulo, u" Lista de Valores");
    EXPECT_EQ(w.WPField1->DataSet, DtmNmTivar->QryDetNmTivar);
    EXPECT_EQ(w.WPField1->DataBaseName, u"DBWendax");
    EXPECT_EQ(w.WNotas->dataSet(), DtmNmTivar->QryNmTivar);
}

} // namespace
