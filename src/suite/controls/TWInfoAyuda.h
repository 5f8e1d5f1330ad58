#pragma once
// Suite components: TWInfoAyuda.

#include "platform/runtime/Export.h"

#include <QObject>

/// The suite's help-information component. Forms place it; nothing is asked of it.
class WX_EXPORT TWInfoAyuda : public QObject {
    Q_OBJECT
public:
    explicit TWInfoAyuda(QObject* parent = nullptr);
    ~TWInfoAyuda() override;
};
