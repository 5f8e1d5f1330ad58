#pragma once

#include "platform/DBNavigator.h"
#include "platform/DataSet.h"
#include "platform/DataSource.h"
#include "platform/Export.h"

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
