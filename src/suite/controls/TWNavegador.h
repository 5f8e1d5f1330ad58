#pragma once
// Suite components: TWNavegador.

#include "platform/controls/DBNavigator.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/runtime/Export.h"

/// The suite's record navigator: the platform navigator, flat by default, with its settings under the
/// names the forms give them.
class WX_EXPORT TWNavegador : public platform::DBNavigator {
    Q_OBJECT
    Q_PROPERTY(bool Flat READ flat WRITE setFlat)
    Q_PROPERTY(QStringList Hints READ hints WRITE setHints)
public:
    explicit TWNavegador(QWidget* parent = nullptr);
    ~TWNavegador() override;
};
