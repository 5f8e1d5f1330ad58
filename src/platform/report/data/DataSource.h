#pragma once
// Report engine, the data it reads: DataSource.

#include "platform/runtime/Export.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace report {

/// A cursor over the rows a report band lists. The engine knows no SQL: it moves the cursor and
/// reads field values by name. Field names are matched without regard to letter case, first
/// through the aliases (alias -> field), then as they stand. A detail source follows its master
/// by itself; the engine only calls first()/next() on it after moving the master.
class WX_EXPORT DataSource {
public:
    explicit DataSource(QString name);
    virtual ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const QString& name() const noexcept { return name_; }

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool isEmpty() const = 0;

    /// Value of `field` (or of the field an alias names) in the current row: a null QVariant past
    /// the last row. Throws platform::Error when the source has no such field.
    QVariant value(const QString& field) const;

    /// Lets `alias` stand for `field`; both are matched without regard to case.
    void setAlias(const QString& alias, const QString& field);

protected:
    /// Drops the names resolved so far; a subclass calls it when its fields change.
    void fieldsChanged() { resolved_.clear(); }
    /// Column of `field` (already resolved from aliases), or -1 when there is none. `field` may
    /// come in any letter case.
    virtual int fieldIndex(const QString& field) const = 0;
    /// Value of column `index` in the current row; only called with eof() false.
    virtual QVariant valueAt(int index) const = 0;

private:
    QString name_;
    QHash<QString, QString> aliases_; // lower-case alias -> field
    // Each name as asked (any case) -> its column: a report reads the same few names for every row.
    mutable QHash<QString, int> resolved_;
};

} // namespace report
