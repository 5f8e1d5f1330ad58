/*
 * Provides a working master and detail window over a single table, in which a chain's header is
 * the row with COD_CONS -1 and its lines are the rows above -1. Scrolling the master reloads the
 * detail, and starting a row in either set fills in its keys and stamp. The constructor wires the
 * data sets and create() then registers them with the master form, so create() must run before the
 * window is used. Rows travel through the module server, while new numbers are read straight from
 * the test database.
 */
#pragma once

#include "host/ModuleServer.h"
#include "platform/controls/DBEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/form/TfrmFormaMaestro.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionGlobals.h"
#include "support/TestDatabase.h"

#include <QScrollArea>

/// A small maintenance window over NM_TIVAR built on the master form as the chain window is: the chain
/// headers as master, the current chain's lines as detail, the numbers taken "largest + 1" from the
/// server when a row is started.
class ChainForm : public TfrmFormaMaestro {
public:
    explicit ChainForm(const testsupport::TestDatabase& db)
        : db_(db) {
        useModuleServer(*DCOMCnction);
        QryNmTivar = new SClientDataSet(this, QStringLiteral("QryNmTivar"));
        QryNmTivar->setCommandText(QStringLiteral("SELECT * FROM NM_TIVAR "));
        QryNmTivar->setProviderName(QStringLiteral("DtsPNmTivar"));
        QryNmTivar->setRemoteServer(DCOMCnction);
        QryNmTivar->setSMainTable(QStringLiteral("NM_TIVAR"));
        // Headers and lines share the table and the command selects both, so this filter is what
        // keeps lines out of the master list.
        QryNmTivar->setFilter(QStringLiteral("COD_CONS = -1"));
        QryNmTivar->setFiltered(true);
        QryDetNmTivar = new SClientDataSet(this, QStringLiteral("QryDetNmTivar"));
        QryDetNmTivar->setCommandText(
            QStringLiteral("SELECT * FROM NM_TIVAR WHERE COD_EMPR = :COD_EMPR "
                           "AND COD_CADE = :COD_CADE AND COD_CONS > -1 ORDER BY COD_CONS"));
        QryDetNmTivar->setProviderName(QStringLiteral("DtsPDetNmTivar"));
        QryDetNmTivar->setRemoteServer(DCOMCnction);
        DtsDetNmTivar = new platform::DataSource(this, QryDetNmTivar);

        QryNmTivar->afterScroll = [this](platform::DataSet&) { loadLines(); };
        QryNmTivar->onNewRecord = [this](platform::DataSet& ds) { newHeader(ds); };
        QryDetNmTivar->onNewRecord = [this](platform::DataSet& ds) { newLine(ds); };

        NotasWendax->TituloForma = QStringLiteral("Cadena de Traslados");
        NotasWendax->Forma = QStringLiteral("FrmNmTivar");

        DBEdit2 = new platform::DBEdit(ScBFrm->widget());
        DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
        DBEdit2->setDataSource(dtsFrm);
        DBEdit2->setDataField(QStringLiteral("DES_CADE"));
        DBEdit2->move(112, 24);
    }

    // The key field, data set, numbered column and detail are all set before FormCreate runs, so
    // that it finds them in place.
    void create() override {
        gStCampoLlave = QStringLiteral("COD_EMPR");
        dtsFrm->setDataSet(QryNmTivar);
        DBQbe1->SetDataset(QryNmTivar);
        setNumberedColumn(QStringLiteral("COD_CADE"),
                          QStringLiteral("La cadena quedó grabada con el número %1"));
        addDetailDataSet(QryDetNmTivar, QStringLiteral("COD_CONS"));
        FormCreate(this);
    }

    /// Starts a line of the current chain with an employee and a contract and posts it.
    void addLine(double employee, const QString& contract) {
        QryDetNmTivar->append();
        QryDetNmTivar->fieldByName(QStringLiteral("COD_EMPL"))->setValue(employee);
        QryDetNmTivar->fieldByName(QStringLiteral("NRO_CONT"))->setValue(contract);
        QryDetNmTivar->post();
    }

    /// Starts a chain header with a description and posts it.
    void addHeader(const QString& description) {
        QryNmTivar->append();
        QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->setValue(description);
        QryNmTivar->post();
    }

    SClientDataSet* QryNmTivar;
    SClientDataSet* QryDetNmTivar;
    platform::DataSource* DtsDetNmTivar;
    platform::DBEdit* DBEdit2;

private:
    int company() const { return platform::application().tag; }

    // MAX over no rows is null and comes back as 0, so the first chain of a company gets number 1.
    // Only stored rows count: a row still pending in a data set is not seen.
    int largest(const QString& column, const QString& where) const {
        return db_
            .scalar(QStringLiteral("SELECT MAX(%1) FROM NM_TIVAR WHERE COD_EMPR = %2 %3")
                        .arg(column)
                        .arg(company())
                        .arg(where))
            .toInt();
    }

    // The detail is closed before its parameters change and reopened afterwards, so the query runs
    // again with the keys of the header now current.
    void loadLines() {
        QryDetNmTivar->close();
        for (const char* name : {"COD_EMPR", "COD_CADE"}) {
            platform::Param& p = QryDetNmTivar->params().paramByName(QLatin1String(name));
            p.type = platform::FieldType::Integer;
            p.value = QryNmTivar->fieldByName(QLatin1String(name))->asInteger();
        }
        QryDetNmTivar->open();
    }

    void stamp(platform::DataSet& ds) const {
        ds.fieldByName(QStringLiteral("COD_EMPR"))->setValue(company());
        ds.fieldByName(QStringLiteral("ACT_USUA"))->setValue(QStringLiteral("CLERK1"));
        ds.fieldByName(QStringLiteral("ACT_HORA"))->setValue(QDateTime::currentDateTime());
        ds.fieldByName(QStringLiteral("ACT_ESTA"))->setValue(QStringLiteral("A"));
    }

    // The -1 in COD_CONS makes the row a header and lets it pass the master's filter. Employee and
    // contract belong to lines, so they get -1 as a filler.
    void newHeader(platform::DataSet& ds) const {
        stamp(ds);
        ds.fieldByName(QStringLiteral("COD_CADE"))->setValue(largest(QStringLiteral("COD_CADE"), {}) + 1);
        ds.fieldByName(QStringLiteral("COD_CONS"))->setValue(-1);
        ds.fieldByName(QStringLiteral("COD_EMPL"))->setValue(-1);
        ds.fieldByName(QStringLiteral("NRO_CONT"))->setValue(QStringLiteral("-1"));
        ds.fieldByName(QStringLiteral("EJE_CUTA"))->setValue(QStringLiteral("N"));
    }

    void newLine(platform::DataSet& ds) const {
        stamp(ds);
        const int chain = QryNmTivar->fieldByName(QStringLiteral("COD_CADE"))->asInteger();
        ds.fieldByName(QStringLiteral("COD_CADE"))->setValue(chain);
        ds.fieldByName(QStringLiteral("COD_CONS"))
            ->setValue(largest(QStringLiteral("COD_CONS"), QStringLiteral("AND COD_CADE = %1").arg(chain)) +
                       1);
        // The description is copied from the header as it stands now; a later change to the header
        // is not carried over here.
        ds.fieldByName(QStringLiteral("DES_CADE"))
            ->setValue(QryNmTivar->fieldByName(QStringLiteral("DES_CADE"))->value());
        ds.fieldByName(QStringLiteral("EJE_CUTA"))->setValue(QStringLiteral("N"));
    }

    // Held by reference, so the test database must outlive the form.
    const testsupport::TestDatabase& db_;
};
