#include "ValueListFixture.h"
#include "host/ModuleObjects.h"
#include "host/ModuleServer.h"

#include "platform/data/Field.h"
#include "platform/runtime/Application.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/providers/SClientDataSet.h"
#include "valuelist/DllUForm.h"

#include <QTest>

namespace {

struct Employee {
    int code;
    const char* surname;
    const char* name;
    const char* active; // "A" or "I"
};

// In key order; "garcía" in lower case on purpose, accented capitals for searches that ignore case.
const Employee kEmployees[] = {
    {1001, "Pérez", "Ángela", "A"}, {1002, "garcía", "Luis", "A"}, {1003, "Garza", "Marta", "A"},
    {1004, "López", "Juan", "A"},   {1005, "Núñez", "Rosa", "A"},  {1006, "O'Brien", "Kim", "A"},
    {1007, "Garrido", "Eva", "I"},
};

} // namespace

ValueListFixture::ValueListFixture() {
    for (const Employee& e : kEmployees) {
        const QString surname = QString::fromUtf8(e.surname).replace(u'\'', QStringLiteral("''"));
        db.exec(
            QStringLiteral(
                "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, %1, '%2', '%3')")
                .arg(e.code)
                .arg(QString::fromUtf8(e.name), surname));
        db.exec(
            QStringLiteral(
                "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, %1, 'C-%1', '%2')")
                .arg(e.code)
                .arg(QString::fromLatin1(e.active)));
    }
    connection = std::make_unique<SDCOMConnection>();
    useModuleServer(*connection);
    const testsupport::TestSession& s = db.session();
    connection->open({s.protocol, s.server, s.alias, s.user, s.password});

    platform::application().createForm<TCaptura>(Captura, [](TCaptura& d) { serveValueLists(d); });
    dialog = Captura;

    target = std::make_unique<platform::DataSet>();
    target->setObjectName(QStringLiteral("QryDetNmTivar"));
    new platform::Field(target.get(), QStringLiteral("COD_EMPL"), platform::FieldType::Float);
    new platform::Field(target.get(), QStringLiteral("NRO_CONT"), platform::FieldType::String, 12);
    target->createDataSet();
    target->append();

    picker = std::make_unique<TWPField>();
    picker->setObjectName(QStringLiteral("WPField1"));
    picker->SQL = contractQuery();
    picker->Titulos = {QStringLiteral("Identificación"), QStringLiteral("Apellido"), QStringLiteral("Nombre"),
                       QStringLiteral("Contrato")};
    picker->Variables = {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
    picker->Destino = {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")};
    picker->Titulo = QStringLiteral(" Lista de Valores");
    picker->DataSet = target.get();
    picker->RemoteServer = connection.get();
}

ValueListFixture::~ValueListFixture() {
    delete Captura.data();
}

QStringList ValueListFixture::contractQuery() {
    return {
        QStringLiteral(" SELECT A.COD_EMPL, B.APE_EMPL, B.NOM_EMPL, A.NRO_CONT  FROM NM_CONTR A, BI_EMPLE B  "
                       "WHERE B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL    AND A.IND_ACTI = 'A'    "
                       "AND A.COD_EMPR = 1")};
}

bool ValueListFixture::open(ModalScript& script) {
    script.start();
    const bool accepted = AbrirListaValores(picker.get());
    EXPECT_TRUE(script.finished()) << "a step did not run";
    return accepted;
}

bool ValueListFixture::openWith(const std::function<void(TCaptura&)>& step) {
    ModalScript script;
    script.on(QStringLiteral("Captura"), [&](QWidget*) { step(*dialog); });
    return open(script);
}

int ValueListFixture::rowOf(const char* column, const QString& text) const {
    SClientDataSet& list = *dialog->CdsTmp;
    const platform::Field* f = list.fieldByName(QString::fromLatin1(column));
    for (int row = 0; row < list.recordCount(); ++row)
        if (f->textOf(list.valueAt(row, f)) == text)
            return row;
    return -1;
}

QString ValueListFixture::current(const char* column) const {
    return dialog->CdsTmp->fieldByName(QString::fromLatin1(column))->asString();
}

void ValueListFixture::doubleClickRow(int row) const {
    TWendaxDBgrid& grid = *dialog->DBGrid1;
    const QModelIndex index = grid.model()->index(row, 0);
    grid.scrollTo(index);
    const QPoint at = grid.visualRect(index).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}
