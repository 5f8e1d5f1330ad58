#pragma once
// Report engine, the data it reads: MemoryDataSource.

#include "platform/report/data/DataSource.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace report {

/// A data source over a table of rows held in memory. It can follow a master source: on first()
/// it keeps only the rows whose `detailField` equals the master's current `masterField`.
class WX_EXPORT MemoryDataSource : public DataSource {
public:
    MemoryDataSource(QString name, QStringList fields);

    /// Asked by a detail's first() when it holds no row for the master's current key: it may replace the
    /// rows held (clearRows, addRow) by those of that key and its neighbours, so that a detail holds one
    /// packet of rows at a time. Dropped by reset().
    using PacketLoader = std::function<void(const QVariant& masterKey)>;

    /// Drops every row, the master and the packet loader, and takes `fields` as the columns of the rows
    /// to come.
    void reset(QStringList fields);
    /// Drops every row and keeps the rest.
    void clearRows();
    void setPacketLoader(PacketLoader loader) { loader_ = std::move(loader); }
    /// Appends a row; it must hold one value per field.
    void addRow(QVariantList row);
    void reserve(std::size_t rows) { rows_.reserve(rows); }
    std::size_t rowCount() const noexcept { return rows_.size(); }

    /// Makes this source list only the rows matching the master's current row. `master` must
    /// outlive this source.
    void setMaster(const DataSource* master, const QString& masterField, const QString& detailField);

    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;

protected:
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int index) const override;

private:
    const std::vector<std::size_t>& rowsOf(const QVariant& masterKey) const;
    std::size_t rowAt(std::size_t position) const;
    std::size_t visibleCount() const;

    QStringList fields_;
    std::vector<QVariantList> rows_;
    std::size_t position_ = 0;
    const DataSource* master_ = nullptr;
    QString masterField_;
    int detailKeyIndex_ = -1;
    // Rows by master key, built on first use so a detail keeps pace with thousands of masters.
    mutable QHash<QString, std::vector<std::size_t>> byKey_;
    mutable bool indexed_ = false;
    const std::vector<std::size_t>* visible_ = nullptr;
    PacketLoader loader_;
};

} // namespace report
