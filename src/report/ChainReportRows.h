#pragma once
// report: the chain list and its lines as the clerk sees them, copied for one run of the chain report.

class ReportDataSet;
class SClientDataSet;
namespace platform {
class DataSet;
} // namespace platform

/// Fills `headerRows` with the chain headers that `headers` shows (its order and filter, pending edits
/// and a chain being inserted included) and `lineRows` with each listed chain's lines, as a detail of
/// `headerRows`. The chain whose lines `loadedLines` holds lists them as shown there, pending changes
/// included; every other listed chain lists its lines as stored, with its employees' names. Neither data
/// set moves, posts or saves. The stored lines and their names cost two statements for each company
/// of the listed chains, whatever their number; none when only the loaded chain is listed. A null
/// `loadedLines` lists no lines. Throws what the connection of `loadedLines` throws.
void copyChainRows(platform::DataSet& headers, SClientDataSet* loadedLines, ReportDataSet& headerRows,
                   ReportDataSet& lineRows);

/// Sends the reads of the stored lines and names that copyChainRows() makes with the connection's next
/// read, so that they share its round trip.
void readChainRowsAhead(platform::DataSet& headers, SClientDataSet* loadedLines);
