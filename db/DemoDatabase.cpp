/*
 * Creates the payroll schema and fills it with sample data, either a fixed demo set or any volume
 * of generated rows. createSchema runs the bundled script for the engine in use and records the
 * layout version; fillDemo and fillVolume expect those tables to exist. Each of the three works in
 * one transaction of its own. Rows go in through Inserter, which prepares a statement once per
 * table and binds values by position. The demo data follows from a running index and a fixed time
 * stamp, with no randomness, so the same call gives the same rows.
 */
#include "DemoDatabase.h"

#include "SiteSchema.h"
#include "SqlSteps.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

// A static library's resources are registered only when asked for by name.
static void initDemoResources() {
    Q_INIT_RESOURCE(db);
}

namespace demo {
namespace {

using sqlsteps::fail;
using sqlsteps::isPostgres;
using sqlsteps::scalar;
using sqlsteps::Transaction;

// A prepared INSERT re-bound for every row.
class Inserter {
public:
    // Table and column names go into the text as they stand, so they must be fixed identifiers
    // from the code; only the values are bound.
    Inserter(QSqlDatabase& db, const QString& table, const QStringList& columns)
        : query_(db) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!query_.prepare(text))
            fail(text, query_.lastError());
    }
    // Values are matched to columns by position alone, so the list has to follow the order given
    // to the constructor.
    void insert(const QVariantList& values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            query_.bindValue(int(i), values.at(i));
        if (!query_.exec())
            fail(query_.lastQuery(), query_.lastError());
    }

private:
    QSqlQuery query_;
};

// The resource is registered on each call before it is opened; otherwise the linker may have
// dropped it from the static library and the file would seem to be missing.
QString schemaText(const QSqlDatabase& db) {
    initDemoResources();
    const QString path = isPostgres(db) ? QStringLiteral(":/db/schema-postgresql.sql")
                                        : QStringLiteral(":/db/schema-sqlite.sql");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing schema resource " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Statements end with a semicolon at the end of a line; lines starting with "--" are comments.
QStringList statements(const QString& script) {
    QStringList result;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) || trimmed.isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            // Takes off the newline added above and the semicolon before it.
            current.chop(2);
            result << current;
            current.clear();
        }
    }
    return result;
}

// A small logo drawn without text, so it needs no fonts: coloured bands and a disc.
QByteArray logoPng(int company) {
    QImage image(96, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colours[] = {QColor(0, 84, 147), QColor(196, 30, 58), QColor(0, 122, 61),
                                  QColor(230, 150, 0)};
        // The remainder keeps the index inside the four colours: companies 1, 2 and 3 take the
        // second, third and fourth, and company 4 would take the first.
        const QColor main = colours[company % 4];
        painter.fillRect(0, 0, 96, 12, main);
        painter.fillRect(0, 52, 96, 12, main.darker(130));
        painter.setBrush(main.lighter(140));
        painter.setPen(QPen(main, 3));
        painter.drawEllipse(QPoint(48, 32), 16, 16);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A fixed time instead of the current one keeps the generated rows the same from one run to the
// next.
const QDateTime kStamp(QDate(2024, 3, 15), QTime(9, 30, 0));

// The texts are UTF-8 bytes and must be read with QString::fromUtf8, or the accents are garbled.
struct Company {
    int code;
    const char* name;
    const char* nit;
    const char* address;
    const char* phone;
    int country;
    const char* currency;
};

// Country 6 shows its tax number as RUC in the report; the others as NIT.
const Company kCompanies[] = {
    {1, "Comercializadora Andina S.A.S.", "900.123.456-7", "Carrera 7 # 71-21, Bogotá", "+57 601 345 6789", 1,
     "COP"},
    {2, "Distribuidora del Pacífico S.A.C.", "20512345678", "Av. José Larco 1232, Miraflores, Lima",
     "+51 1 444 1234", 6, "PEN"},
    {3, "Servicios Técnicos Ñandú Ltda.", "830.987.654-3", "Calle 100 # 8A-55, Bogotá", "+57 601 622 0000", 1,
     "COP"},
};

void insertCompanies(QSqlDatabase& db) {
    Inserter companies(db, QStringLiteral("GN_EMPRE"),
                       {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("EMP_DEFA"),
                        QStringLiteral("DIR_EMPR"), QStringLiteral("TEL_EMPR"), QStringLiteral("NIT_EMPR"),
                        QStringLiteral("NOM_BASE"), QStringLiteral("INI_EMPR"), QStringLiteral("BMP_REPO"),
                        QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
                        QStringLiteral("RIF_EMPR"), QStringLiteral("NUM_SEGU"), QStringLiteral("NUM_INCE"),
                        QStringLiteral("PAI_EMPR"), QStringLiteral("TIP_ENTI"), QStringLiteral("COD_MONE"),
                        QStringLiteral("GRU_EMPR"), QStringLiteral("IND_ESTA")});
    for (const Company& c : kCompanies) {
        const QString name = QString::fromUtf8(c.name);
        companies.insert({c.code,
                          name,
                          c.code == 1 ? QStringLiteral("S") : QStringLiteral("N"),
                          QString::fromUtf8(c.address),
                          QString::fromUtf8(c.phone),
                          QString::fromUtf8(c.nit),
                          QStringLiteral("WENDAX"),
                          name.left(3).toUpper(),
                          logoPng(c.code),
                          QStringLiteral("ADMIN"),
                          kStamp,
                          QStringLiteral("A"),
                          QString(),
                          QStringLiteral("SS-%1").arg(c.code * 1111),
                          QStringLiteral("IN-%1").arg(c.code * 707),
                          c.country,
                          QStringLiteral("J"),
                          QString::fromUtf8(c.currency),
                          1,
                          QStringLiteral("A")});
    }
}

// The accents, spaces, the hyphen and the apostrophe in these lists put names through the data
// that careless quoting or encoding would break.
const char* const kFirstNames[] = {"José",   "María",  "Ángela",     "Íñigo",      "Begoña",     "Nuria",
                                   "Andrés", "Sofía",  "Óscar",      "Lucía",      "Jesús",      "Inés",
                                   "Ramón",  "Mónica", "Joaquín",    "Verónica",   "Raúl",       "Águeda",
                                   "Germán", "Zoé",    "Juan Pablo", "María José", "Luis Ángel", "Ana Belén"};
const char* const kSurnames[] = {
    "García Márquez", "Pérez",   "de la Fuente",    "Muñoz",     "Sánchez-Vicario", "Ibáñez", "López de Haro",
    "Martínez",       "Gómez",   "Núñez del Prado", "Rodríguez", "Fernández",       "Díaz",   "Álvarez",
    "Ortiz",          "Peña",    "Castañeda",       "Del Río",   "O'Neill",         "Zúñiga", "Quiñones",
    "Hernández",      "Jiménez", "Echeverría"};

// Handed from insertEmployees to insertChains, so that chain lines name a contract that was really
// stored.
struct Employee {
    int company;
    double id;
    QString contract; // the active one
};

// The contract numbers take the shapes that the suite's sites use: zero-padded numbers, coded
// texts, and (one of them) a text that reads as a date.
QString contractNumber(int index) {
    if (index == 9)
        return QStringLiteral("1/2/2020");
    if (index % 3 == 1)
        return QStringLiteral("C-%1-%2").arg(2015 + index % 9).arg(index % 40 + 1);
    return QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

// Inserts 320 employees with their contracts and returns those whose contract is active.
// Everything derives from the index i, so changing one formula changes which employees the demo
// chains pick up.
std::vector<Employee> insertEmployees(QSqlDatabase& db) {
    Inserter employees(db, QStringLiteral("BI_EMPLE"),
                       {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"),
                        QStringLiteral("APE_EMPL"), QStringLiteral("DIR_EMPL"), QStringLiteral("TEL_EMPL"),
                        QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")});
    Inserter contracts(db, QStringLiteral("NM_CONTR"),
                       {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
                        QStringLiteral("IND_ACTI"), QStringLiteral("FEC_INIC"), QStringLiteral("FEC_TERM"),
                        QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")});
    std::vector<Employee> result;
    const int nFirst = int(std::size(kFirstNames));
    const int nLast = int(std::size(kSurnames));
    for (int i = 0; i < 320; ++i) {
        // The test for company 3 comes first and wins where both apply: i = 23 leaves 7 by 8 and
        // also 2 by 3, and goes to company 3.
        const int company = i % 8 == 7 ? 3 : (i % 3 == 2 ? 2 : 1);
        // Consecutive ids lie 7919 apart; insertChains divides by the same number to get back to a
        // running index, so the two must change together.
        const double id = 10000000.0 + i * 7919.0;
        // Both lists hold 24 names, so first name and surnames together repeat after 24 employees.
        // Only the id tells such people apart.
        const QString surname = QString::fromUtf8(kSurnames[i % nLast]) + QLatin1Char(' ') +
                                QString::fromUtf8(kSurnames[(i * 7 + 3) % nLast]);
        employees.insert(
            {company, id, QString::fromUtf8(kFirstNames[(i * 5) % nFirst]), surname,
             QStringLiteral("Calle %1 # %2-%3").arg(i % 120 + 1).arg(i % 50 + 2).arg(i % 90 + 10),
             QStringLiteral("300 %1").arg(1000000 + i * 37), QStringLiteral("ADMIN"), kStamp,
             QStringLiteral("A")});
        // The day runs from 1 to 27, so the date is valid in every month, February included.
        const QDateTime start(QDate(2015 + i % 9, i % 12 + 1, i % 27 + 1), QTime(0, 0));
        // Every fourth employee left: an inactive contract only. Every third kept an old one too.
        const bool active = i % 4 != 3;
        const QString number = contractNumber(i);
        // An active contract has no end date, bound as a null that still carries the date type; an
        // inactive one ends a year after its start.
        contracts.insert({company, id, number, active ? QStringLiteral("A") : QStringLiteral("I"), start,
                          active ? QVariant(QMetaType(QMetaType::QDateTime)) : QVariant(start.addYears(1)),
                          QStringLiteral("ADMIN"), kStamp, QStringLiteral("A")});
        // The old contract ends the day before the current one starts, so the two never overlap,
        // and its "OLD-" prefix keeps the numbers distinct.
        if (i % 3 == 0)
            contracts.insert({company, id, QStringLiteral("OLD-%1").arg(i), QStringLiteral("I"),
                              start.addYears(-3), start.addDays(-1), QStringLiteral("ADMIN"), kStamp,
                              QStringLiteral("A")});
        if (active)
            result.push_back({company, id, number});
    }
    return result;
}

// lines is a ceiling: insertChains stops there, and stores fewer if the company has fewer matching
// employees.
struct Chain {
    int company;
    int code;
    const char* description;
    const char* executed;
    int lines;
};

const Chain kChains[] = {
    {1, 1, "Traslado sede Bogotá a Medellín", "N", 4},
    {1, 2, "Rotación de turnos de planta - segundo semestre", "S", 3},
    {1, 3,
     "Traslado masivo del personal administrativo y de bodega a la nueva sede del norte, según acta 2024",
     "N", 6},
    {1, 4, "Cadena sin líneas todavía", "N", 0},
    {2, 1, "Reubicación oficina Miraflores", "N", 3},
    {3, 1, "Apoyo técnico temporal", "S", 2},
};

// The one column order for NM_TIVAR, shared by insertChains and fillVolume; a change here has to
// be made in each of their insert calls as well.
QStringList tivarColumns() {
    return {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CADE"), QStringLiteral("COD_CONS"),
            QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("DES_CADE"),
            QStringLiteral("EJE_CUTA"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
            QStringLiteral("ACT_ESTA")};
}

// Writes each chain as a header row with -1 for line, employee and contract, followed by lines
// numbered from 0. Description and executed flag are repeated on every line.
void insertChains(QSqlDatabase& db, const std::vector<Employee>& employees) {
    Inserter rows(db, QStringLiteral("NM_TIVAR"), tivarColumns());
    for (const Chain& chain : kChains) {
        const QString description = QString::fromUtf8(chain.description);
        const QString executed = QString::fromLatin1(chain.executed);
        rows.insert({chain.company, chain.code, -1, -1.0, QStringLiteral("-1"), description, executed,
                     QStringLiteral("ADMIN"), kStamp, QStringLiteral("A")});
        int line = 0;
        for (const Employee& e : employees) {
            if (line == chain.lines)
                break;
            // Dividing an id by 7919 gives 1262 + i, and its remainder by 5 selects the chain:
            // employee i = 4 has 1266, remainder 1, and goes to chain 1. Chains of one company
            // with codes 1 to 4 therefore share no employee.
            if (e.company != chain.company || (int(e.id) / 7919) % 5 != chain.code % 5)
                continue;
            rows.insert({chain.company, chain.code, line, e.id, e.contract, description, executed,
                         QStringLiteral("CLERK1"), kStamp.addSecs(60 * (line + 1)), QStringLiteral("A")});
            ++line;
        }
    }
}

// Codes are stored in upper case, the form that setClerk writes as well. Without the sample users,
// only the users passed in get rows, each with all three companies.
void insertUsersAndCatalogues(QSqlDatabase& db, const QStringList& moreUsers, bool sampleUsers) {
    Inserter users(db, QStringLiteral("GN_UEMPR"), {QStringLiteral("COD_USUA"), QStringLiteral("COD_EMPR")});
    QStringList everyCompany;
    if (sampleUsers)
        everyCompany << QStringLiteral("ADMIN");
    // Drops repeats regardless of case. CLERK1 is skipped while the sample users are wanted,
    // because it gets its own rows below for companies 1 and 2 only.
    for (const QString& user : moreUsers)
        if (!everyCompany.contains(user.toUpper()) && (!sampleUsers || user.toUpper() != u"CLERK1"))
            everyCompany << user.toUpper();
    for (const QString& user : everyCompany)
        for (int company : {1, 2, 3})
            users.insert({user, company});
    if (sampleUsers)
        for (int company : {1, 2})
            users.insert({QStringLiteral("CLERK1"), company});

    Inserter errors(db, QStringLiteral("GN_ERROR"), {QStringLiteral("COD_ERRO"), QStringLiteral("DES_ERRO")});
    errors.insert({1, QStringLiteral("El registro ya existe")});
    errors.insert({2, QStringLiteral("El registro fue modificado por otro usuario")});
    errors.insert({3, QStringLiteral("El registro fue eliminado por otro usuario")});
    errors.insert({4, QStringLiteral("Se perdió la conexión con la base de datos")});

    Inserter notes(db, QStringLiteral("GN_NOTAS"),
                   {QStringLiteral("NOM_FORM"), QStringLiteral("CAM_LLAV"), QStringLiteral("VAL_LLAV"),
                    QStringLiteral("COD_USUA"), QStringLiteral("FEC_NOTA"), QStringLiteral("TEX_NOTA"),
                    QStringLiteral("IND_ALER")});
    notes.insert({QStringLiteral("FrmNmTivar"), QStringLiteral("COD_EMPR"), QStringLiteral("1"),
                  QStringLiteral("ADMIN"), kStamp, QStringLiteral("Revisar la cadena 3 antes de ejecutarla."),
                  QStringLiteral("S")});
}

} // namespace

QStringList schemaStatements(const QSqlDatabase& db) {
    return statements(schemaText(db));
}

// The version is recorded in the same transaction as the tables, so a failed statement does not
// leave a version without its layout.
void createSchema(QSqlDatabase& db) {
    const QStringList all = schemaStatements(db);
    Transaction tx(db);
    for (const QString& statement : all) {
        QSqlQuery q(db);
        if (!q.exec(statement))
            fail(statement, q.lastError());
    }
    recordLayoutVersion(db, site::kLayoutVersion);
    tx.commit();
}

// Creates the version table with its row when it is absent and otherwise updates it. The name is
// compared without case because PostgreSQL folds unquoted names to lower case.
void recordLayoutVersion(QSqlDatabase& db, int version) {
    if (!db.tables().contains(QStringLiteral("GN_ESQUE"), Qt::CaseInsensitive)) {
        sqlsteps::exec(db, QStringLiteral("CREATE TABLE GN_ESQUE (VER_ESQU INTEGER NOT NULL)"));
        sqlsteps::exec(db, QStringLiteral("INSERT INTO GN_ESQUE (VER_ESQU) VALUES (?)"), {version});
        return;
    }
    sqlsteps::exec(db, QStringLiteral("UPDATE GN_ESQUE SET VER_ESQU = ?"), {version});
}

// The inner call runs first: the employees are stored, and the active ones returned, before any
// chain refers to them.
void fillDemo(QSqlDatabase& db, const QStringList& moreUsers, bool sampleUsers) {
    Transaction tx(db);
    insertCompanies(db);
    insertChains(db, insertEmployees(db));
    insertUsersAndCatalogues(db, moreUsers, sampleUsers);
    tx.commit();
}

// Adds to what the company already has, so it can be called again for the same one. Employee ids
// and chain codes go on from the highest stored.
void fillVolume(QSqlDatabase& db, int company, int chains, int linesPerChain, int employees) {
    Transaction tx(db);
    if (scalar(db, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = ?"), {company}).toInt() ==
        0) {
        Inserter c(db, QStringLiteral("GN_EMPRE"),
                   {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("PAI_EMPR")});
        c.insert({company, QStringLiteral("Empresa de volumen %1").arg(company), 1});
    }
    // MAX over no rows is null, which converts to 0, so a new company starts at employee 1; the
    // chain code below works the same way.
    const double firstId =
        scalar(db, QStringLiteral("SELECT MAX(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = ?"), {company})
            .toDouble() +
        1;
    Inserter emple(db, QStringLiteral("BI_EMPLE"),
                   {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NOM_EMPL"),
                    QStringLiteral("APE_EMPL")});
    Inserter contr(db, QStringLiteral("NM_CONTR"),
                   {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
                    QStringLiteral("IND_ACTI")});
    const int nFirst = int(std::size(kFirstNames));
    const int nLast = int(std::size(kSurnames));
    for (int i = 0; i < employees; ++i) {
        const double id = firstId + i;
        // The surname moves on only after all 24 first names have been used, which gives 576
        // different pairs before one repeats.
        emple.insert({company, id, QString::fromUtf8(kFirstNames[i % nFirst]),
                      QString::fromUtf8(kSurnames[(i / nFirst) % nLast])});
        contr.insert(
            {company, id, QStringLiteral("%1").arg(i % 10000, 4, 10, QLatin1Char('0')), QStringLiteral("A")});
    }
    const int firstChain =
        scalar(db, QStringLiteral("SELECT MAX(COD_CADE) FROM NM_TIVAR WHERE COD_EMPR = ?"), {company})
            .toInt() +
        1;
    Inserter rows(db, QStringLiteral("NM_TIVAR"), tivarColumns());
    for (int c = 0; c < chains; ++c) {
        const int code = firstChain + c;
        const QString description = QStringLiteral("Cadena de volumen %1").arg(code);
        rows.insert({company, code, -1, -1.0, QStringLiteral("-1"), description, QStringLiteral("N"),
                     QStringLiteral("BENCH"), kStamp, QStringLiteral("A")});
        // Without employees there are no lines, just headers, and the check also keeps the
        // remainder below from dividing by zero.
        for (int line = 0; line < linesPerChain && employees > 0; ++line) {
            // Deals out this call's employees in turn. With 3 lines and 12 employees, chain 0
            // takes 0 to 2, chain 3 takes 9 to 11 and chain 4 starts again at 0.
            const int e = (c * linesPerChain + line) % employees;
            // The contract number is rebuilt with the formula used when the contracts were
            // inserted above, so the two formulas must stay the same.
            rows.insert({company, code, line, firstId + e,
                         QStringLiteral("%1").arg(e % 10000, 4, 10, QLatin1Char('0')), description,
                         QStringLiteral("N"), QStringLiteral("BENCH"), kStamp, QStringLiteral("A")});
        }
    }
    tx.commit();
}

} // namespace demo
