/*
 * Tests how a provider turns a delta of inserted, changed and deleted rows into writes on
 * NM_TIVAR, and which saves it refuses. A test reads the chains into a packet, builds a delta on
 * that packet's columns and hands it to applyUpdates. The outcome is then checked by counting rows
 * through the test database or by reading them again through the provider. The rows of the packet
 * double as the original values that a change or delete is matched by, so the packet has to be
 * read before the write it is meant to compete with or build on.
 */
#include "ProviderFixture.h"

using platform::DataPacket;
using platform::Delta;
using platform::RowUpdate;
using platform::UpdateConflictError;

namespace {

// Builders for deltas. They take a packet as the source of column order, so a row built from one
// packet belongs in a delta built from the same one.
class ProviderSave : public ProviderFixture {
protected:
    // The delta takes over the packet's column list, which keeps values placed by packet index
    // lined up with the delta's columns. It starts with no rows.
    Delta deltaFor(const DataPacket& packet) const { return Delta{packet.columns, {}}; }

    /// A line of chain `chain` as a full row in the packet's column order.
    QVector<QVariant> line(const DataPacket& packet, int chain, int cons, const QString& contract) const {
        // An element that is not assigned stays an invalid QVariant, which is a null. The packet
        // must hold the ten names used below, because column() answers -1 for a missing one.
        QVector<QVariant> row(packet.columns.size());
        row[column(packet, "COD_EMPR")] = 1;
        row[column(packet, "COD_CADE")] = chain;
        row[column(packet, "COD_CONS")] = cons;
        row[column(packet, "COD_EMPL")] = 345.0;
        row[column(packet, "NRO_CONT")] = contract;
        row[column(packet, "DES_CADE")] = QStringLiteral("Cadena");
        row[column(packet, "EJE_CUTA")] = QStringLiteral("N");
        row[column(packet, "ACT_USUA")] = QStringLiteral("CLERK1");
        // The 789 milliseconds are deliberate: a save or read that dropped the fraction would make
        // the comparison with the row read back fail.
        row[column(packet, "ACT_HORA")] = QDateTime(QDate(2024, 5, 2), QTime(14, 5, 6, 789));
        row[column(packet, "ACT_ESTA")] = QStringLiteral("A");
        return row;
    }

    // Original and current start as equal copies and then one column of current is replaced. Pass
    // a row just as it was read, since the save looks for the stored row by these original values.
    static RowUpdate changed(const DataPacket& packet, const QVector<QVariant>& original, const char* name,
                             const QVariant& value) {
        RowUpdate update{RowUpdate::Kind::Modify, original, original};
        update.current[column(packet, name)] = value;
        return update;
    }
};

// Makes three saves through one provider. Each later delta is built on a new read, because the
// save before it changed the rows that the originals must match.
TEST_F(ProviderSave, WritesInsertsChangesAndDeletesAndReadsThemBack) {
    seedHeader(7);
    Provider& p = provider("DtsPDetNmTivar");
    // The seeded header is in this packet; only its columns are used.
    const DataPacket empty = readChains(p);
    Delta insert = deltaFor(empty);
    insert.rows.push_back({RowUpdate::Kind::Insert, {}, line(empty, 7, 0, QStringLiteral("0042"))});
    insert.rows.push_back({RowUpdate::Kind::Insert, {}, line(empty, 7, 1, QStringLiteral("C-2019-17"))});
    p.applyUpdates(insert);
    EXPECT_EQ(count(QStringLiteral("COD_CADE = 7 AND COD_CONS > -1")), 2);

    // What was saved reads back equal, milliseconds included, so a change of it finds the row as read.
    const DataPacket saved = readChains(p);
    ASSERT_EQ(saved.rows.size(), 3u);
    EXPECT_EQ(saved.rows[1], line(saved, 7, 0, QStringLiteral("0042")));
    const QVector<QVariant> header = saved.rows[0];
    // One save mixes two changes and a delete. A delete carries only the original row, as an
    // insert carries only the current one.
    Delta edit = deltaFor(saved);
    edit.rows.push_back(changed(saved, header, "DES_CADE", QStringLiteral("Cadena renombrada")));
    edit.rows.push_back(changed(saved, saved.rows[1], "ACT_ESTA", QStringLiteral("M")));
    edit.rows.push_back({RowUpdate::Kind::Delete, saved.rows[2], {}});
    p.applyUpdates(edit);
    EXPECT_EQ(count(QStringLiteral("COD_CONS = -1 AND DES_CADE = 'Cadena renombrada'")), 1);
    EXPECT_EQ(count(QStringLiteral("COD_CONS = 0 AND ACT_ESTA = 'M'")), 1);
    EXPECT_EQ(count(QStringLiteral("COD_CONS = 1")), 0);

    // A key column may change too: the row is found by the key it was read with.
    const DataPacket again = readChains(p);
    Delta renumber = deltaFor(again);
    // Index 1 is the line with COD_CONS 0. Its original still says 0 while current says 5, so the
    // search must use the original: no row has 5 yet.
    renumber.rows.push_back(changed(again, again.rows[1], "COD_CONS", 5));
    p.applyUpdates(renumber);
    EXPECT_EQ(count(QStringLiteral("COD_CONS = 5 AND NRO_CONT = '0042'")), 1);
    EXPECT_EQ(count(QStringLiteral("COD_CONS = 0")), 0);
}

TEST_F(ProviderSave, NullsAndHostileTextsAreStoredAsValues) {
    Provider& p = provider("DtsPNmTivar");
    const DataPacket empty = readChains(p);
    // The quotes in these two texts would end a literal if the values were pasted into the
    // statement. Bound as values, they come back unchanged.
    QVector<QVariant> row = line(empty, 9, -1, QStringLiteral("x' OR '1'='1"));
    row[column(empty, "DES_CADE")] = QStringLiteral("'); DELETE FROM NM_TIVAR; --");
    row[column(empty, "COD_EMPL")] = QVariant();
    Delta insert = deltaFor(empty);
    insert.rows.push_back({RowUpdate::Kind::Insert, {}, row});
    p.applyUpdates(insert);
    const DataPacket saved = readChains(p);
    // The table began empty, so exactly one row means the insert worked and the DELETE inside
    // DES_CADE stayed text.
    ASSERT_EQ(saved.rows.size(), 1u);
    EXPECT_EQ(saved.rows[0].at(column(saved, "NRO_CONT")), QVariant(QStringLiteral("x' OR '1'='1")));
    EXPECT_TRUE(saved.rows[0].at(column(saved, "COD_EMPL")).isNull());
    // A null read compares equal to a null still there.
    Delta edit = deltaFor(saved);
    // COD_EMPL is null in the original. In SQL a comparison with = NULL is not true even for a
    // null, so a plain equality test would miss this row and report a conflict.
    edit.rows.push_back(changed(saved, saved.rows[0], "EJE_CUTA", QStringLiteral("S")));
    p.applyUpdates(edit);
    EXPECT_EQ(count(QStringLiteral("EJE_CUTA = 'S' AND COD_EMPL IS NULL")), 1);
}

// Each case saves a good row followed by the row with the text under test. A refusal must keep
// both out, and the accepted text must read back the same.
TEST_F(ProviderSave, TextsBothEnginesCannotReadBackAlikeAreRefusedBeforeSendingAndTheRestIsStored) {
    // U+1F600 is stored as the two UTF-16 units D83D DE00, the same units that the cases below use
    // alone or in reverse order.
    const char16_t emoji[] = u"Cadena \U0001F600";
    struct Case {
        const char* name;
        QString text;
        const char* problem; // null: stored as it is
    };
    const Case cases[] = {
        {"NUL", QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("después"),
         "contiene un carácter nulo"},
        {"lone high surrogate at the end", QStringLiteral("Cadena ") + QChar(0xD83D),
         "contiene un carácter no válido (medio par sustituto UTF-16)"},
        {"lone low surrogate", QChar(0xDE00) + QStringLiteral("x"),
         "contiene un carácter no válido (medio par sustituto UTF-16)"},
        {"pair in the wrong order", QString(QChar(0xDE00)) + QChar(0xD83D),
         "contiene un carácter no válido (medio par sustituto UTF-16)"},
        {"a whole pair and accents", QString::fromUtf16(emoji) + QStringLiteral(" ñáÜ"), nullptr},
    };
    Provider& p = provider("DtsPNmTivar");
    const DataPacket empty = readChains(p);
    int chain = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting up before use gives chains 21 to 25, with companions 121 to 125, so the cases
        // never share a key and each count sees its own rows.
        ++chain;
        QVector<QVariant> bad = line(empty, chain, -1, QStringLiteral("-1"));
        bad[column(empty, "DES_CADE")] = c.text;
        Delta insert = deltaFor(empty);
        // The good row goes first, so it would be the one left behind if the bad text were noticed
        // only after writing had begun.
        insert.rows.push_back(
            {RowUpdate::Kind::Insert, {}, line(empty, 100 + chain, -1, QStringLiteral("-1"))});
        insert.rows.push_back({RowUpdate::Kind::Insert, {}, bad});
        if (c.problem) {
            try {
                p.applyUpdates(insert);
                ADD_FAILURE() << "stored";
            } catch (const platform::DatabaseError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("El campo «DES_CADE» %1, que la base de datos no puede "
                                                      "guardar. Corríjalo; no se guardó ningún cambio.")
                                           .arg(QString::fromUtf8(c.problem)));
            }
            EXPECT_EQ(count(QStringLiteral("COD_CADE IN (%1, %2)").arg(chain).arg(100 + chain)), 0);
        } else {
            p.applyUpdates(insert);
            const DataPacket saved =
                p.open(QStringLiteral("SELECT DES_CADE FROM NM_TIVAR WHERE COD_CADE = %1").arg(chain));
            ASSERT_EQ(saved.rows.size(), 1u);
            EXPECT_EQ(saved.rows[0].at(0).toString(), c.text);
        }
    }
}

TEST_F(ProviderSave, RefusesColumnsTheTableDoesNotHave) {
    Provider& p = provider("DtsPNmTivar");
    const DataPacket empty = readChains(p);
    Delta insert = deltaFor(empty);
    // A column name cannot be bound like a value; it has to stand in the statement itself. An
    // unknown name must therefore be refused. The extra value added to the row below keeps its
    // length equal to the column count.
    insert.columns.push_back(
        {QStringLiteral("COD_EMPR\"; DROP TABLE NM_TIVAR; --"), platform::FieldType::String, 0});
    QVector<QVariant> row = line(empty, 9, -1, QStringLiteral("-1"));
    row << QStringLiteral("x");
    insert.rows.push_back({RowUpdate::Kind::Insert, {}, row});
    EXPECT_THROW(p.applyUpdates(insert), platform::DatabaseError);
    // The condition is true for every row, so this counts the whole table.
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 0);
}

// Two workstations: this one read the chain, the other saved first. Each collision rolls back
// everything of this save, including the rows that came before the collision.
TEST_F(ProviderSave, CollisionsWithAnotherWorkstationRollBackTheWholeSave) {
    struct Case {
        const char* name;
        UpdateConflictError::Reason reason;
        // What the other workstation does first; then what this one saves after an unrelated insert.
        const char* other;
        RowUpdate::Kind mine;
    };
    // For a change or delete, the reason follows from what the other station did, not from what
    // this one attempts: changing a deleted row and deleting a deleted row both give RowDeleted.
    const Case cases[] = {
        {"key taken", UpdateConflictError::Reason::KeyTaken, "insert", RowUpdate::Kind::Insert},
        {"row changed", UpdateConflictError::Reason::RowChanged, "modify", RowUpdate::Kind::Modify},
        {"row deleted", UpdateConflictError::Reason::RowDeleted, "delete", RowUpdate::Kind::Modify},
        {"changed, then deleted here", UpdateConflictError::Reason::RowChanged, "modify",
         RowUpdate::Kind::Delete},
        {"deleted, then deleted here", UpdateConflictError::Reason::RowDeleted, "delete",
         RowUpdate::Kind::Delete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases alter or delete the header, so each one starts again from a single fresh row.
        db.exec(QStringLiteral("DELETE FROM NM_TIVAR"));
        seedHeader(7);
        std::unique_ptr<SDCOMConnection> otherStation = connect();
        Provider& mine = provider("DtsPNmTivar");
        Provider& theirs = otherStation->provider(QStringLiteral("DtsPNmTivar"));
        // Both deltas are built from this one read. Once the other station has saved, its
        // originals are out of date for this station, which is what provokes the collision.
        const DataPacket read = readChains(mine);
        const QVector<QVariant> header = read.rows.at(0);

        Delta first = deltaFor(read);
        if (QLatin1String(c.other) == QLatin1String("insert"))
            first.rows.push_back({RowUpdate::Kind::Insert, {}, line(read, 7, 0, QStringLiteral("OTRA"))});
        else if (QLatin1String(c.other) == QLatin1String("modify"))
            first.rows.push_back(changed(read, header, "DES_CADE", QStringLiteral("Cambiada por otro")));
        else
            first.rows.push_back({RowUpdate::Kind::Delete, header, {}});
        theirs.applyUpdates(first);

        Delta save = deltaFor(read);
        // Chain 8 is free and would be stored without trouble, so its absence later shows that the
        // rollback reached back past the colliding row.
        save.rows.push_back({RowUpdate::Kind::Insert, {}, line(read, 8, -1, QStringLiteral("-1"))});
        if (c.mine == RowUpdate::Kind::Insert)
            save.rows.push_back({RowUpdate::Kind::Insert, {}, line(read, 7, 0, QStringLiteral("MIA"))});
        else if (c.mine == RowUpdate::Kind::Modify)
            save.rows.push_back(changed(read, header, "DES_CADE", QStringLiteral("Cambiada aquí")));
        else
            save.rows.push_back({RowUpdate::Kind::Delete, header, {}});
        try {
            mine.applyUpdates(save);
            ADD_FAILURE() << "no collision";
        } catch (const UpdateConflictError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_TRUE(e.message().contains(QStringLiteral("No se guardó ningún cambio"))) << e.what();
            // The collision is on chain 7 in every case, so the message must name that key and not
            // the chain 8 row saved along with it.
            EXPECT_TRUE(e.message().contains(QLatin1String("COD_CADE = 7"))) << e.what();
        }
        EXPECT_EQ(count(QStringLiteral("COD_CADE = 8")), 0)
            << "the insert before the collision was rolled back";
        // The first half looks for this station's change, the second for its insert, whose
        // contract 'MIA' tells it from the other station's 'OTRA' under the same key.
        EXPECT_EQ(count(QStringLiteral("DES_CADE = 'Cambiada aquí' OR NRO_CONT = 'MIA'")), 0);
        // Both stations go on working after the collision.
        EXPECT_NO_THROW(readChains(mine));
        EXPECT_NO_THROW(readChains(theirs));
    }
}

} // namespace
