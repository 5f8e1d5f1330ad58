#pragma once
// Suite master form: MasterDetailSaver.

#include "suite/form/RecordNumbering.h"

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class SClientDataSet;
class SavePipeline;
class SaveTransaction;
class ServerNumbering;

/// Saves a master data set and its details through their providers in one transaction (SaveTransaction):
/// everything lands or nothing does. Inside it, under the lock of the numbering scope, it resolves the
/// collisions that numbering "largest + 1" on the client brings when two workstations save at once:
/// - a new master row whose number another workstation took gets the next free number, and the
///   unsaved detail rows that carry the old number follow it;
/// - unsaved detail rows whose consecutive number was taken are numbered again from the next free one.
/// Detail rows are stored only under the very master row the clerk read (or one the save itself writes),
/// and a deleted master row must leave no detail rows behind: otherwise the save is refused with
/// MasterRowRefused.
/// On PostgreSQL the whole save goes with its commit in one round trip: the server works the numbers
/// out (ServerNumbering) and each check fails there, naming its reason, so the lock is held only while
/// the server works.
/// Any refusal (a row changed or deleted by someone else, a lost connection, the server's refusal) is
/// raised as it came, with every row in the data sets exactly as before the save. A connection lost
/// during the commit raises SaveOutcomeUnknown; the next save first asks the server whether that save
/// landed (each save writes a token of its own in its transaction: the question is whether the token is
/// there, whatever other workstations did to the rows since) and, if it did, takes it as saved instead
/// of sending it again.
class WX_EXPORT MasterDetailSaver {
public:
    struct Detail {
        QPointer<SClientDataSet> dataSet;
        QString numberedColumn; // the consecutive the detail's rules give; empty: none
        QString table;          // where that number counts; empty: the set's main table, else the master's
    };
    /// A new master row that took another number than the one it was typed with.
    struct Renumbered {
        int from = 0;
        int to = 0;
    };

    /// What the clerk reads when a save is refused for its master row; "%1" is the master row's number.
    struct RefusalTexts {
        QString masterGone =
            QStringLiteral("El registro %1 fue borrado en otra estación de trabajo; no se grabó nada.");
        QString masterReplaced = QStringLiteral(
            "El registro %1 fue modificado o reemplazado en otra estación de trabajo después de que usted "
            "lo leyó; no se grabó nada. Refresque los datos y repita los cambios.");
        QString detailsAdded = QStringLiteral(
            "Otra estación de trabajo agregó líneas al registro %1 después de que usted lo leyó; no se "
            "borró nada. Refresque los datos para verlas.");
    };
    void setRefusalTexts(const RefusalTexts& texts) { texts_ = texts; }

    void setMaster(SClientDataSet* master) { master_ = master; }
    SClientDataSet* master() const { return master_; }
    /// The key field that scopes every number (the company) and its current value.
    void setScope(const QString& keyField, const QVariant& value);
    /// The column the master's rules number; empty turns the renumbering of the master off.
    void setNumberedColumn(const QString& column, const QString& table = {});
    const QString& numberedColumn() const { return numberedColumn_; }
    void addDetail(const Detail& detail);
    const QList<Detail>& details() const { return details_; }

    /// Whether the master or a detail holds a change not yet saved (a posted row or a typed edit).
    bool hasPendingChanges() const;
    /// Posts pending edits, then saves the master and the details. Returns the master rows renumbered.
    QList<Renumbered> save();
    /// The rows a save whose answer was lost had sent are gone (the master was read again): the next
    /// save has nothing it could store twice, and no earlier save to ask about.
    void forgetUnanswered() { inDoubt_.reset(); }

    /// A value the renumbering wrote into a row, with the one it replaced.
    struct Rewrite {
        QPointer<SClientDataSet> dataSet;
        int row = 0;
        QString column;
        QVariant before;
        QVariant after;
    };

private:
    /// A save whose commit lost its answer: what it sent, and the numbers it gave.
    struct InDoubt {
        QString token; // the save's identity, written in its transaction
        std::vector<std::pair<QPointer<SClientDataSet>, platform::Delta>> sent;
        QList<Rewrite> rewrites;
        QList<Renumbered> renumbered;
        std::shared_ptr<ServerNumbering> numbering; // PostgreSQL: the numbers are the server's record
    };

    QList<SClientDataSet*> dataSets() const;
    QList<Renumbered> saveOnce(QList<Rewrite>& rewrites);
    QList<Renumbered> saveInOneTrip(SaveTransaction& transaction, SavePipeline& pipeline,
                                    const QList<SClientDataSet*>& sets, QList<Rewrite>& rewrites);
    /// Writes the numbers the server gave into the rows; returns the master rows renumbered.
    QList<Renumbered> takeNumbers(const ServerNumbering& numbering, const QStringList& values,
                                  QList<Rewrite>& rewrites);
    /// Points the details' parameter of the numbered column at the master rows' new numbers.
    void followRenumbered(const QList<Renumbered>& renumbered) const;
    [[noreturn]] void outcomeUnknown(InDoubt doubt, const QString& where);
    bool resolveInDoubt(QList<Renumbered>& told);
    QList<Renumbered> renumberMaster(SaveTransaction& transaction, QList<Rewrite>& rewrites);
    void renumberDetail(SaveTransaction& transaction, const Detail& detail, QList<Rewrite>& rewrites);
    // With a pipeline the checks go with the commit, and fail there.
    void checkMastersAsRead(const platform::Delta& masterDelta, SavePipeline* pipeline);
    void checkMasterAsRead(const platform::Delta& masterDelta, int number, SavePipeline* pipeline);
    void checkNoDetailsLeft(SaveTransaction& transaction, const platform::Delta& masterDelta);
    QList<NumberScope> keyScope() const;
    QString tableOf(const SClientDataSet& dataSet, const QString& table) const;
    QString detailTable(const Detail& detail) const;

    QPointer<SClientDataSet> master_;
    QString keyField_;
    QVariant keyValue_;
    QString numberedColumn_;
    QString numberedTable_;
    QList<Detail> details_;
    std::optional<InDoubt> inDoubt_;
    RefusalTexts texts_;
};
