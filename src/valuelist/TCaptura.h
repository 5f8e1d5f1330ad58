#pragma once

#include "platform/Application.h"

#include <QDialog>

/// The value-list dialog.
class TCaptura : public QDialog, public platform::Creatable {
    Q_OBJECT
public:
    explicit TCaptura(QWidget* parent = nullptr);
    void create() override;
};
