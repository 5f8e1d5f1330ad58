#pragma once

#include "ModuleSession.h"

#include <QMap>
#include <QString>
#include <functional>

namespace e2e_faults {

/// Types text as key events, accents and quotes included (QTest's own typing knows only ASCII).
void type(QWidget* widget, const QString& text);
/// Processes events until `done` holds or `ms` pass.
void waitUntil(const std::function<bool()>& done, int ms = 10000);
/// Presses Ctrl+S on the chain description, as a clerk saves.
void pressSave(e2e::ModuleSession& session);

/// A new chain: Insert on the list, `description` typed, not saved. Returns the chain's number.
int startChain(e2e::ModuleSession& session, const QString& description);
/// The description of chain `number` of company 1 as stored, or a null variant.
QVariant storedDescription(const testsupport::TestDatabase& db, int number);
/// The same through another connection to the database.
QVariant storedDescription(const QSqlDatabase& db, int number);

/// Rows of every table of the schema, by table name.
QMap<QString, int> rowCounts(const testsupport::TestDatabase& db);

} // namespace e2e_faults
