#pragma once
// suite/sql: what one connection has sent to its database, counted where it is sent.

#include <QtGlobal>

/// Statements sent and round trips waited for. A statement pipelined with others shares their round
/// trip; on SQLite, which has no link, each statement counts as one. The login itself is not counted.
struct SqlTraffic {
    qint64 statements = 0;
    qint64 roundTrips = 0;

    void note(int sentStatements, int waitedRoundTrips) {
        statements += sentStatements;
        roundTrips += waitedRoundTrips;
    }
};
