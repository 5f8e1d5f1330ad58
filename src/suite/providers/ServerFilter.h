#pragma once
// Suite, provider level: the part of a data set's client filter that the server can apply.

#include "platform/data/DataPacket.h"
#include "platform/runtime/Export.h"

#include <QString>
#include <QStringList>

namespace platform {
class DataSet;
class Field;
} // namespace platform

/// A condition on the columns of a command's result, with its values as parameters, that leaves on
/// the server only rows the data set's client filter would hide.
struct ServerFilter {
    QString condition; // empty: nothing can be sent
    platform::ParamList params;
    QStringList heldEqual; // fields the condition holds equal to a value: every row it leaves has that value

    bool operator==(const ServerFilter& other) const;
};

/// The client filter's required tests that the server decides as the client does: a numeric data
/// field against a number, or any data field tested for null. Only for a command that is one SELECT.
ServerFilter serverFilterOf(const platform::DataSet& dataSet, const QString& commandText);

/// The data field `name` of `dataSet` when a condition or an order on the server may name it: a column
/// of the command's result under a plain identifier. Null otherwise.
const platform::Field* serverColumn(const platform::DataSet& dataSet, const QString& name);

/// The result columns that every row of the command holds at one value: the conditions "COLUMN = :param"
/// and "COLUMN = 42" of its top-level WHERE, for a column its select list gives as it is (by "*" or by
/// name, under no other item's alias). Empty when the command is no such single SELECT.
WX_EXPORT QStringList columnsHeldEqual(const QString& commandText);

/// True for a command that is one SELECT, which may then stand as a sub-query.
bool isSingleSelect(const QString& commandText);

/// The command narrowed by conditions on its result's columns, in an order and to a number of rows (0:
/// all): the command as a sub-query, so that its own clauses keep their meaning. The command itself
/// when there is nothing to add.
QString narrowedCommand(const QString& commandText, const QStringList& conditions, const QStringList& orderBy,
                        int limit);
