/*
 * Sends a list of statements through one libpq pipeline and gathers an outcome for each, in their
 * order. Values are checked before anything is queued, and a single sync closes the batch before
 * the first result is read. A server refusal comes back inside its outcome, while a lost link
 * throws.
 */
#include "suite/sql/PgWriter.h"

#include "suite/sql/PgProtocol.h"
#include "suite/sql/PgReader.h"

#include <cstdlib>

namespace {

PgOutcome outcomeOf(PGconn* conn) {
    PgOutcome outcome;
    // PQgetResult returns null at the end of each statement's results, so one call of this
    // function consumes exactly one statement while the link holds.
    while (PGresult* raw = PQgetResult(conn)) {
        PgResult r(raw);
        switch (PQresultStatus(raw)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
            // PQcmdTuples gives an empty string for a command without a row count, which atoi
            // turns into 0.
            outcome.affected = std::atoi(PQcmdTuples(raw));
            if (PQntuples(raw) > 0 && PQnfields(raw) > 0)
                outcome.value = QString::fromUtf8(PQgetvalue(raw, 0, 0));
            break;
        case PGRES_PIPELINE_ABORTED:
            outcome.skipped = true;
            break;
        default:
            if (!outcome.refusal)
                outcome.refusal = pgError(conn, raw);
            break;
        }
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    return outcome;
}

} // namespace

std::vector<PgOutcome> writePostgres(const QSqlDatabase& db, const std::vector<PgStatement>& statements) {
    for (const PgStatement& s : statements)
        pgRequireSendable(s.values);
    PGconn* conn = pgConnectionOf(db);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        pgFail(conn, nullptr);
    if (PQenterPipelineMode(conn) != 1)
        pgFail(conn, nullptr);
    bool sent = true;
    for (const PgStatement& s : statements)
        sent = sent && pgSend(conn, s.text.toUtf8(), s.values);
    sent = sent && PQpipelineSync(conn) == 1;
    std::vector<PgOutcome> outcomes;
    if (sent) {
        for (size_t i = 0; i < statements.size() && PQstatus(conn) != CONNECTION_BAD; ++i)
            outcomes.push_back(outcomeOf(conn));
        // The marker has to be read before leaving: PQexitPipelineMode fails while results are
        // pending.
        PgResult sync(PQgetResult(conn)); // the pipeline's sync marker
    }
    PQexitPipelineMode(conn);
    if (!sent || PQstatus(conn) == CONNECTION_BAD || outcomes.size() != statements.size())
        pgFail(conn, nullptr);
    return outcomes;
}
