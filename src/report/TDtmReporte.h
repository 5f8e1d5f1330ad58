#pragma once

#include "platform/Application.h"

#include <QObject>

/// The report data module: runs the chain report.
class TDtmReporte : public QObject, public platform::Creatable {
    Q_OBJECT
public:
    explicit TDtmReporte(QObject* parent = nullptr);
    void create() override;
};
