#pragma once

#include "platform/Application.h"

#include <QWidget>

/// The chain window that the host embeds in its frame.
class TFrmNmTivar : public QWidget, public platform::Creatable {
    Q_OBJECT
public:
    explicit TFrmNmTivar(QWidget* parent = nullptr);
    void create() override;

    /// Sizes the host asks for, in pixels.
    void CambiarAltura(int value);
    void CambiarTamano(int first, int second);
};
