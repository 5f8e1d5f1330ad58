#pragma once
// data: the stored lines of a set of chains with their employees' names, as the line data set shows them.

#include <QList>
#include <QVariantList>
#include <vector>

class SClientDataSet;

/// Reads the stored lines of some chains of one company as `lines` (the chain window's line data set)
/// shows them: one row per line, a value per field of `lines` in its order, data fields converted to
/// their types and the two employee names as the lines' calculated fields give them (none without an
/// employee, an empty text for an employee without a row in BI_EMPLE). Rows come in key order, by
/// chain and line. One statement for the lines and their names together, whatever the chains' number.
/// Throws what the provider of `lines` throws, and platform::DatabaseError when `lines` has no
/// connection.
std::vector<QVariantList> readStoredChainLines(const SClientDataSet& lines, int company,
                                               const QList<double>& chains);
/// Sends that read with the connection's next read, in its round trip: the readStoredChainLines() of the
/// same chains that follows takes its answer. Nothing without a connection.
void readStoredChainLinesAhead(const SClientDataSet& lines, int company, const QList<double>& chains);
