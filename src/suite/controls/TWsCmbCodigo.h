#pragma once
// Suite components: TWsCmbCodigo.

#include "platform/runtime/Export.h"

#include <QComboBox>
#include <QStringList>

/// A combo box that shows one text per entry and keeps, entry for entry, a code behind it in
/// `Codigos`. Keeping the two parallel is up to whoever fills them; `codigo` reads safely.
class WX_EXPORT TWsCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TWsCmbCodigo(QWidget* parent = nullptr);
    ~TWsCmbCodigo() override;

    /// Number of entries the open list shows before it scrolls.
    int dropDownCount() const { return maxVisibleItems(); }
    void setDropDownCount(int count) { setMaxVisibleItems(count); }

    /// The code of an entry; empty for an index outside `Codigos`.
    QString codigo(int index) const;
    /// The code of the selected entry; empty when none is selected.
    QString currentCode() const { return codigo(currentIndex()); }
    /// Empties both the visible entries and the codes.
    void clearAll();
    /// Appends a visible entry and its code.
    void addEntry(const QString& text, const QString& code);

    QStringList Codigos;
};
