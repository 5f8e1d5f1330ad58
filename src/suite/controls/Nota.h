#pragma once
// Suite components: Nota.

#include <QDateTime>
#include <QString>

/// One note (or alert) kept for a record of a form.
struct Nota {
    int codigo = 0;
    QDateTime fecha;
    QString usuario;
    QString texto;
    bool alerta = false;
};
