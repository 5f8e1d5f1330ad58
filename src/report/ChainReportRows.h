#pragma once
// report: the chain list and its lines as the clerk sees them, for one run of the chain report.

class ReportDataSet;
class SClientDataSet;
namespace platform {
class DataSet;
} // namespace platform

/// Lists in `headerRows` the chain headers that `headers` shows (its order and filter, pending edits
/// and a chain being inserted included), read from `headers` as the report walks them rather than
/// copied, then those `headers` has not read yet from the database, a packet at a time in the list's
/// order as the report reaches them (the list does not read them in); and in `lineRows` each listed
/// chain's lines, as a detail of `headerRows`. The chain whose lines `loadedLines` holds lists them as
/// shown there, pending changes included; every other listed chain lists its lines as stored, with its
/// employees' names, as the data module reads them. Neither data set moves, posts or saves. The stored
/// lines are read while the report walks the chains, a packet of up to a thousand listed chains of one
/// company at a time (one statement each, names included), so that `lineRows` never holds more than one
/// packet; none when only the loaded chain is listed. A null `loadedLines` lists no lines. Throws what the
/// connection of `loadedLines` throws, here or while the report reads the lines.
void copyChainRows(platform::DataSet& headers, SClientDataSet* loadedLines, ReportDataSet& headerRows,
                   ReportDataSet& lineRows);
