/*
 * Gives a SQLite connection versions of upper, lower and like that work on Unicode text.
 * Registration binds C callbacks to the built-in names; each callback reads its arguments as
 * UTF-8, lets Qt or sqliteLikeMatches() do the work and hands the result back to the engine. The
 * matcher itself needs no connection and compares case-folded code points.
 */
#include "suite/sql/SqliteUnicodeFunctions.h"

#include "platform/runtime/Errors.h"
#include "suite/sql/NativeHandle.h"

#include <QChar>
#include <QList>
#include <QSqlDatabase>
#include <QVariant>
#include <sqlite3.h>

namespace {

QString textArgument(sqlite3_value* value) {
    // The text must be fetched before its byte count: the fetch may convert the value to UTF-8,
    // and the count has to be that of the converted text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array dies on return.
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

template <QString (QString::*convert)() const&>
void convertCase(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    resultText(context, (textArgument(argv[0]).*convert)());
}

// like(pattern, text [, escape]) is what SQLite calls for "text LIKE pattern [ESCAPE escape]".
void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    // The engine's own limits, as its built-in like checks them: one call must end within the
    // statement's time bound, and its cost grows with the pattern's length times the text's.
    sqlite3* db = sqlite3_context_db_handle(context);
    // A new limit of -1 only reads the current one, so the check follows whatever limit the
    // connection has been given.
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    if (sqlite3_value_bytes(argv[1]) > sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(context);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        // Counting code points rather than UTF-16 units lets a character outside the basic plane
        // count as one; an empty ESCAPE is refused as well.
        const QList<uint> chars = textArgument(argv[2]).toUcs4();
        if (chars.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = chars.first();
    }
    sqlite3_result_int(context, sqliteLikeMatches(textArgument(argv[0]), textArgument(argv[1]), escape));
}

// Folds one code point to one code point, so lengths stay the same and "ß" does not match "ss".
QList<uint> folded(const QString& text) {
    QList<uint> chars = text.toUcs4();
    for (uint& c : chars)
        c = QChar::toCaseFolded(c);
    return chars;
}

} // namespace

// Pattern "a%c" on "abcc": after "a", starP is 2 and starS 1. "c" fails on "b", so the star takes
// it and matching resumes at 2; "c" matches there, but text is left over, so the star takes one
// more and the last "c" ends both.
bool sqliteLikeMatches(const QString& pattern, const QString& text, char32_t escape) {
    const QList<uint> p = folded(pattern);
    const QList<uint> s = folded(text);
    const qsizetype none = -1;
    qsizetype pi = 0, si = 0, starP = none, starS = 0;
    // One pass with a single back-up point: after a failed match the last `%` takes one more character.
    while (si < s.size()) {
        if (pi < p.size()) {
            const uint c = p[pi];
            // Tested before the wildcards, so an escaped % or _ stands for itself. When the next
            // character does not match, or there is none, control falls to the back-up step below.
            if (escape != 0 && c == escape) {
                if (pi + 1 < p.size() && p[pi + 1] == s[si]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if (c == u'%') {
                starP = ++pi;
                starS = si;
                continue;
            } else if (c == u'_' || c == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP == none)
            return false;
        pi = starP;
        si = ++starS;
    }
    // The text is used up: each % left over matches an empty run, unless % is the escape
    // character; anything else left means no match.
    while (pi < p.size() && p[pi] == u'%' && escape != u'%')
        ++pi;
    return pi == p.size();
}

void registerSqliteUnicodeFunctions(const QSqlDatabase& db) {
    auto* handle = static_cast<sqlite3*>(nativeHandle(db, {"sqlite3*"}));
    if (!handle)
        throw platform::DatabaseError(QStringLiteral("La conexión no es de SQLite"), db.connectionName());
    // SQLITE_DETERMINISTIC promises equal results for equal arguments; SQLITE_INNOCUOUS lets views
    // and triggers call the functions even where the schema is not trusted.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // SQLite tells functions apart by name and argument count, so LIKE with and without ESCAPE
    // each needs its own entry.
    const struct {
        const char* name;
        int argc;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {"upper", 1, convertCase<&QString::toUpper>},
        {"lower", 1, convertCase<&QString::toLower>},
        {"like", 2, like},
        {"like", 3, like},
    };
    for (const auto& f : functions)
        if (sqlite3_create_function_v2(handle, f.name, f.argc, flags, nullptr, f.function, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            throw platform::DatabaseError(
                QStringLiteral("No se pudieron registrar las funciones de texto: ") +
                    QString::fromUtf8(sqlite3_errmsg(handle)),
                db.connectionName());
}
