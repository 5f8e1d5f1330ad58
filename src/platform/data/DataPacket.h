#pragma once
// Platform data-set layer: ColumnInfo, DataPacket, Param, RowUpdate, Delta.

#include "platform/data/FieldType.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace platform {

/// A column of a provider's result, with the client type it maps to.
struct ColumnInfo {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // width of a text column, 0 where it does not apply
};

/// The position of the column called `name` among `columns`, case aside as in the database; -1 when
/// there is none.
inline int columnIndex(const QVector<ColumnInfo>& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

/// The rows a provider returns for a command text: what a client data set loads when it opens.
struct DataPacket {
    QVector<ColumnInfo> columns;
    std::vector<QVector<QVariant>> rows;

    /// The position of the column called `name`, case aside as in the database; -1 when there is none.
    int columnIndex(const QString& name) const { return platform::columnIndex(columns, name); }
};

/// A parameter of a command text (":name"), set by name or by position.
struct Param {
    QString name;
    FieldType type = FieldType::String;
    QVariant value; // null until set
};
using ParamList = QVector<Param>;

/// One changed row of a client data set, as it goes to the provider on save. Values are in the order
/// of Delta::columns; `original` holds what the row was read with (empty for an insert).
struct RowUpdate {
    enum class Kind { Insert, Modify, Delete };
    Kind kind = Kind::Insert;
    QVector<QVariant> original;
    QVector<QVariant> current;
};

/// Everything a client data set saves at once: its data columns and the changed rows in the order the
/// user made them.
struct Delta {
    QVector<ColumnInfo> columns;
    std::vector<RowUpdate> rows;
    bool isEmpty() const { return rows.empty(); }
};

} // namespace platform
