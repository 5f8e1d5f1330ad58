#pragma once
// data: the chains the chain window's list has not read yet, a packet at a time.

#include <QPointer>
#include <QVariantList>
#include <vector>

class SClientDataSet;

/// The rows `headers` (the chain window's list) has still to read from the database, in the list's
/// order, a packet at a time and never kept here: each row as the list would show it, a value per
/// field of `headers` in its order (data fields converted to their types, lookup fields looked up as
/// the list looks them up; a calculated field is null, the list has none). For a walk over every
/// chain of a company that must not hold them all. Throws what the provider of `headers` throws.
class UnreadChainHeaders {
public:
    explicit UnreadChainHeaders(SClientDataSet& headers);

    /// Starts after the rows the list holds now: those it reads later are read here too.
    void start();
    /// Sends the first packet that start() and next() would read now with the connection's next read,
    /// in its round trip.
    void readFirstAhead() const;
    /// The next packet after start(); empty at the end.
    std::vector<QVariantList> next();

private:
    QPointer<SClientDataSet> headers_;
    QVector<QVariant> after_;
    bool done_ = true;
};
