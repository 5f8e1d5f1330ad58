#pragma once
// Platform data-set layer: Field.

#include "platform/data/FieldType.h"
#include "platform/runtime/Export.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

class DataSet;

/// One field of a data set: a column of its rows (data), a value looked up in another data set by a key
/// (lookup), or a value the data set's calculate-fields event computes (calculated). A field reads and
/// writes the data set's active record buffer; its object name is the field component's name.
class WX_EXPORT Field : public QObject {
    Q_OBJECT
public:
    using ChangeEvent = std::function<void(Field&)>;

    /// Creates a field owned by `dataSet` and appends it to its fields. `size` is the width of a text field.
    Field(DataSet* dataSet, const QString& fieldName, FieldType type, int size = 0,
          FieldKind kind = FieldKind::Data);
    ~Field() override;

    DataSet* dataSet() const { return dataSet_; }
    const QString& fieldName() const { return fieldName_; }
    FieldType dataType() const { return type_; }
    FieldKind fieldKind() const { return kind_; }
    int size() const { return size_; }
    /// Position among the data set's fields (0-based).
    int index() const;

    /// The label grids and reports show; the field name when none is set.
    QString displayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    /// Column width in characters that a grid gives this field; 0 lets the grid choose.
    int displayWidth() const { return displayWidth_; }
    void setDisplayWidth(int width) { displayWidth_ = width; }

    // Lookup definition: keyFields of this set matched against lookupKeyFields of lookupDataSet.
    void setLookup(const QString& keyFields, DataSet* lookupDataSet, const QString& lookupKeyFields,
                   const QString& lookupResultField);
    const QString& keyFields() const { return keyFields_; }
    DataSet* lookupDataSet() const { return lookupDataSet_; }
    void setLookupDataSet(DataSet* dataSet) { lookupDataSet_ = dataSet; }
    const QString& lookupKeyFields() const { return lookupKeyFields_; }
    const QString& lookupResultField() const { return lookupResultField_; }

    /// The value in the active record; null when there is no record.
    QVariant value() const;
    /// Writes the value into the active record (edit or insert state, or while fields are calculated),
    /// converted to the field's type, then raises the change event. Raises ConversionError for a value
    /// that does not convert or a text longer than the field's size (never cut), and DatabaseError when
    /// the data set is not being edited.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }
    bool isNull() const { return value().isNull(); }

    /// Null reads as 0 or empty.
    int asInteger() const;
    double asFloat() const;
    QString asString() const;
    QDateTime asDateTime() const;
    void setAsInteger(int v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    /// Text value: sets from text converted by the field's own type (empty text is null on non-text
    /// fields); raises ConversionError for a text that does not convert.
    void setAsString(const QString& text);
    QString text() const { return asString(); }
    void setText(const QString& text) { setAsString(text); }

    /// Converts `value` to this field's type, as a write would; raises ConversionError.
    QVariant convert(const QVariant& value) const;
    /// Raises ConversionError, naming the field, for a converted text longer than the field's size.
    void requireFits(const QVariant& converted) const;
    /// Text of a value of this field's type, as asString shows it.
    QString textOf(const QVariant& value) const;
    bool isTextual() const { return type_ == FieldType::String || type_ == FieldType::FixedChar; }

    /// Raised after a new value has been written (data fields only, not while calculating).
    ChangeEvent onChange;

private:
    friend class DataSet;
    void detachFromDataSet() { dataSet_ = nullptr; }

    DataSet* dataSet_;
    QString fieldName_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    QString displayLabel_;
    int tag_ = 0;
    bool visible_ = true;
    int displayWidth_ = 0;
    QString keyFields_;
    DataSet* lookupDataSet_ = nullptr;
    QString lookupKeyFields_;
    QString lookupResultField_;
};

} // namespace platform
