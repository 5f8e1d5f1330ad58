#pragma once
// Suite components: TWDatasetLog.

#include "platform/runtime/Export.h"

#include <QObject>

/// The suite's data-set log component. Forms place it; nothing is asked of it.
class WX_EXPORT TWDatasetLog : public QObject {
    Q_OBJECT
public:
    explicit TWDatasetLog(QObject* parent = nullptr);
    ~TWDatasetLog() override;
};
