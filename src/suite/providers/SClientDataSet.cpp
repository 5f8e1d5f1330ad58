#include "suite/providers/SClientDataSet.h"

#include "platform/runtime/Errors.h"
#include "suite/providers/Provider.h"
#include "suite/providers/SDCOMConnection.h"

SClientDataSet::SClientDataSet(QObject* parent, const QString& name)
    : platform::DataSet(parent) {
    setObjectName(name);
}

SClientDataSet::~SClientDataSet() = default;

void SClientDataSet::setCommandText(const QString& text) {
    if (active())
        throw platform::DatabaseError(
            QStringLiteral("No se puede cambiar la consulta de un conjunto de datos abierto"), objectName());
    commandText_ = text;
    sql_ = text.split(QLatin1Char('\n'));
    if (!sql_.isEmpty() && sql_.last().isEmpty() && text.endsWith(QLatin1Char('\n')))
        sql_.removeLast();
    for (QString& line : sql_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    params().parse(text);
}

void SClientDataSet::setSql(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    setCommandText(text);
    sql_ = lines;
}

SDCOMConnection& SClientDataSet::connection() const {
    if (!remoteServer_)
        throw platform::DatabaseError(QStringLiteral("No hay conexión asignada al conjunto de datos"),
                                      objectName());
    return *remoteServer_;
}

platform::DataPacket SClientDataSet::fetchPacket() {
    if (providerName_.isEmpty())
        return DataSet::fetchPacket();
    return connection().provider(providerName_).open(commandText_, params().list());
}

void SClientDataSet::applyUpdates() {
    checkBrowseMode();
    if (changeCount() == 0)
        return;
    connection().provider(providerName_).applyUpdates(delta());
    mergeChangeLog();
}

void SClientDataSet::sendUpdates() {
    checkBrowseMode();
    if (changeCount() > 0)
        connection().provider(providerName_).applyUpdates(delta());
}

bool SClientDataSet::databaseHolds(const platform::Delta& delta) {
    return connection().provider(providerName_).holds(delta);
}

void SClientDataSet::refresh() {
    if (!active()) {
        open();
        return;
    }
    checkBrowseMode();
    // Stay on the row with the same values, where it is still there after reading again.
    QVector<QPair<QString, QVariant>> keys;
    for (platform::Field* f : fields())
        if (f->fieldKind() == platform::FieldKind::Data && !f->isNull())
            keys.append({f->fieldName(), f->value()});
    const int position = recNo();
    close();
    open();
    if (keys.isEmpty() || isEmpty())
        return;
    for (int row = 0; row < recordCount(); ++row) {
        bool same = true;
        for (const auto& [name, value] : keys)
            if (valueAt(row, findField(name)) != value) {
                same = false;
                break;
            }
        if (same) {
            moveTo(row);
            return;
        }
    }
    moveTo(std::min(position, recordCount()) - 1);
}
