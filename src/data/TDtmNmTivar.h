#pragma once

#include "platform/Application.h"

#include <QObject>

/// The chain data module: master and detail data sets of the chains.
class TDtmNmTivar : public QObject, public platform::Creatable {
    Q_OBJECT
public:
    explicit TDtmNmTivar(QObject* parent = nullptr);
    void create() override;
};
