#include "suite/form/TfrmFormaMaestro.h"

#include "platform/controls/DBEdit.h"

#include "platform/data/DataSource.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "platform/runtime/MessageBox.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/form/CompanySelector.h"
#include "suite/form/DataSetSilencer.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/form/RecordNumbering.h"
#include "suite/form/SaveFailure.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionGlobals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

using platform::DataSet;
using platform::DataSetState;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

namespace {

const QString companyParam = QStringLiteral("FRM_EMPRESA");

QString caption() {
    return platform::application().title;
}

bool hasDeclaredDataFields(const DataSet& dataSet) {
    return std::any_of(dataSet.fields().begin(), dataSet.fields().end(),
                       [](const platform::Field* f) { return f->fieldKind() == platform::FieldKind::Data; });
}

QString stateWord(const QString& code) {
    if (code == u"A")
        return QStringLiteral("Adición");
    if (code == u"M")
        return QStringLiteral("Modificación");
    return code;
}

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent)
    : QWidget(parent)
    , saver_(std::make_unique<MasterDetailSaver>()) {
    buildComponents();
    updateStatus();
}

TfrmFormaMaestro::~TfrmFormaMaestro() = default;

// ---------------------------------------------------------------- start-up

void TfrmFormaMaestro::FormCreate(QObject* /*sender*/) {
    DCOMCnction->open(SessionValues{gStProtocolo, gStParSrv, gStAliasCnx, gStParUsu, gStParPas});
    platform::application().tag = company_selector::fill(*CdsGnEmpre, *cmbEmpresa, gStParUsu, gStParEmp);
    if (!created_) {
        bindMaster();
        bindNotes();
        created_ = true;
    }
    openMaster();
    updateStatus();
    updateAudit();
}

SClientDataSet* TfrmFormaMaestro::masterDataSet() const {
    return qobject_cast<SClientDataSet*>(dtsFrm->dataSet());
}

void TfrmFormaMaestro::bindMaster() {
    SClientDataSet* master = masterDataSet();
    saver_->setMaster(master);
    if (!master)
        return;
    if (!DBQbe1->dataSet())
        DBQbe1->SetDataset(master);
    hookMaster(*master);
}

void TfrmFormaMaestro::hookMaster(DataSet& master) {
    // Moving to another row reloads the details: what is pending is saved first, or the move fails.
    master.beforeScroll = [this, previous = master.beforeScroll](DataSet& ds) {
        if (deleting_)
            deleting_ = false;
        else if (!saving_ && saver_->hasPendingChanges())
            saveOrThrow();
        if (previous)
            previous(ds);
    };
    // A master row goes with its detail rows, and the delete is saved at once.
    master.beforeDelete = [this, previous = master.beforeDelete](DataSet& ds) {
        if (previous)
            previous(ds);
        if (saver_->hasPendingChanges())
            saveOrThrow();
        deleteDetailRows();
        deleting_ = true;
    };
    master.afterDelete = [this, previous = master.afterDelete](DataSet& ds) {
        if (previous)
            previous(ds);
        saveOrThrow();
    };
}

void TfrmFormaMaestro::bindNotes() {
    for (TWNotas* notes : findChildren<TWNotas*>())
        if (!notes->remoteServer())
            notes->setRemoteServer(DCOMCnction);
    if (!NotasWendax->dataSet())
        NotasWendax->setDataSet(dtsFrm->dataSet());
    if (NotasWendax->CodigoUsuario.isEmpty())
        NotasWendax->CodigoUsuario = gStCodiUsua;
    if (NotasWendax->CampoLlave.isEmpty())
        NotasWendax->CampoLlave = gStCampoLlave;
    if (!saver_->numberedColumn().isEmpty() && NotasWendax->keyFields().isEmpty())
        NotasWendax->setCamposClave({saver_->numberedColumn()});
}

QString TfrmFormaMaestro::keyField() const {
    const QString name = gStCampoLlave.trimmed();
    SClientDataSet* master = masterDataSet();
    if (name.isEmpty() || !master)
        return name;
    // The name goes into the query text: it must be a plain identifier and one of the master's fields.
    if (!isSqlIdentifier(name) || (hasDeclaredDataFields(*master) && !master->findField(name)))
        throw platform::DatabaseError(
            QStringLiteral("El campo llave «%1» no es un campo de «%2»").arg(name, master->objectName()));
    return name;
}

void TfrmFormaMaestro::openMaster() {
    SClientDataSet* master = masterDataSet();
    if (!master)
        return;
    const QString key = keyField();
    const int company = platform::application().tag;
    saver_->setScope(key, company);
    if (key.isEmpty()) {
        DBQbe1->setFixedCondition({});
    } else {
        const platform::Field* declared = master->findField(key);
        const platform::FieldType type = declared ? declared->dataType() : platform::FieldType::Integer;
        DBQbe1->setFixedCondition(key + QStringLiteral(" = :") + companyParam,
                                  {{companyParam, type, company}});
    }
    DBQbe1->Kquery({});
    if (!key.isEmpty() && !master->findField(key)) {
        master->close();
        throw platform::DatabaseError(
            QStringLiteral("El campo llave «%1» no es un campo de «%2»").arg(key, master->objectName()));
    }
}

void TfrmFormaMaestro::OwAsignarRptPreview(const QList<QObject*>& components, int high) {
    rptComponents_.clear();
    for (int i = 0; i <= high && i < components.size(); ++i)
        rptComponents_.append(components[i]);
}

// ---------------------------------------------------------------- company

void TfrmFormaMaestro::cmbEmpresaChange(QObject* /*sender*/) {
    bool ok = false;
    const int company = cmbEmpresa->currentCode().toInt(&ok);
    const int previous = platform::application().tag;
    if (!ok || company == previous)
        return;
    if (!resolvePendingChanges(
            QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cambiar de empresa?"))) {
        company_selector::select(*cmbEmpresa, previous);
        return;
    }
    platform::application().tag = company;
    openMaster();
    updateStatus();
}

bool TfrmFormaMaestro::resolvePendingChanges(const QString& question) {
    if (!hasPendingChanges())
        return true;
    switch (platform::messageBox(question, caption(), MessageButtons::YesNoCancel, MessageIcon::Question)) {
    case MessageResult::Yes:
        return save();
    case MessageResult::No:
        discardChanges();
        return true;
    default:
        return false;
    }
}

void TfrmFormaMaestro::discardChanges() {
    // Reading the rows again drops the change log; the details first, so the master's reload finds
    // nothing pending.
    for (const MasterDetailSaver::Detail& d : saver_->details())
        if (d.dataSet && d.dataSet->active()) {
            d.dataSet->cancel();
            DataSetSilencer quiet(*d.dataSet);
            d.dataSet->close();
            d.dataSet->open();
        }
    if (SClientDataSet* master = masterDataSet(); master && master->active()) {
        master->cancel();
        master->close();
    }
}

// ---------------------------------------------------------------- saving

void TfrmFormaMaestro::setNumberedColumn(const QString& column, const QString& renumberedText,
                                         const QString& table) {
    saver_->setNumberedColumn(column, table);
    renumberedText_ = renumberedText;
}

void TfrmFormaMaestro::addDetailDataSet(SClientDataSet* detail) {
    addDetailDataSet(detail, {}, {});
}

void TfrmFormaMaestro::addDetailDataSet(SClientDataSet* detail, const QString& numberedColumn,
                                        const QString& table) {
    if (detail)
        saver_->addDetail({detail, numberedColumn, table});
}

bool TfrmFormaMaestro::hasPendingChanges() const {
    return saver_->hasPendingChanges();
}

void TfrmFormaMaestro::saveOrThrow() {
    if (saving_)
        return;
    saving_ = true;
    QList<MasterDetailSaver::Renumbered> renumbered;
    try {
        renumbered = saver_->save();
    } catch (const std::exception& error) {
        saving_ = false;
        updateStatus();
        throw platform::DatabaseError(saveFailureText(error), objectName());
    }
    saving_ = false;
    updateStatus();
    QList<int> numbers;
    for (const MasterDetailSaver::Renumbered& r : std::as_const(renumbered))
        numbers.append(r.to);
    tellRenumbered(numbers);
}

void TfrmFormaMaestro::tellRenumbered(const QList<int>& numbers) const {
    const QString text = renumberedText_.isEmpty()
                             ? QStringLiteral("El registro quedó grabado con el número %1")
                             : renumberedText_;
    for (int number : numbers)
        platform::messageBox(text.arg(number), caption(), MessageButtons::Ok, MessageIcon::Information);
}

void TfrmFormaMaestro::finishPendingEdit() {
    // Commands must see what was typed. The form's own focus widget is known even while the window is
    // not active, when moving the focus sends no events.
    QWidget* focus = focusWidget();
    if (!focus || focus == this || !isAncestorOf(focus))
        return;
    if (auto* edit = qobject_cast<platform::DBEdit*>(focus)) {
        edit->commit();
        return;
    }
    // Other editors (a grid's cell) write their text when they lose the focus.
    setFocus(Qt::OtherFocusReason);
    focus->setFocus(Qt::OtherFocusReason);
}

bool TfrmFormaMaestro::save() {
    finishPendingEdit();
    try {
        saveOrThrow();
        return true;
    } catch (const platform::Error& error) {
        platform::messageBox(error.message(), caption(), MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
}

void TfrmFormaMaestro::deleteDetailRows() {
    for (const MasterDetailSaver::Detail& d : saver_->details()) {
        if (!d.dataSet || !d.dataSet->active())
            continue;
        DataSetSilencer quiet(*d.dataSet);
        d.dataSet->cancel();
        while (!d.dataSet->isEmpty())
            d.dataSet->remove();
    }
}

// ---------------------------------------------------------------- views and commands

void TfrmFormaMaestro::showListView() {
    PnlGrdFrm->setCurrentWidget(DBGFrm);
    spbVista->setChecked(false);
    DBGFrm->setFocus();
}

void TfrmFormaMaestro::showRecordView() {
    PnlGrdFrm->setCurrentWidget(ScBFrm);
    spbVista->setChecked(true);
    focusRecordArea();
}

void TfrmFormaMaestro::focusRecordArea() {
    QWidget* area = ScBFrm->widget();
    if (!area || area->isAncestorOf(QApplication::focusWidget()))
        return;
    const QList<QWidget*> children = area->findChildren<QWidget*>();
    const auto first = std::find_if(children.begin(), children.end(), [](const QWidget* w) {
        return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden();
    });
    if (first != children.end())
        (*first)->setFocus();
}

bool TfrmFormaMaestro::isRecordView() const {
    return PnlGrdFrm->currentWidget() == ScBFrm;
}

void TfrmFormaMaestro::insertRecord() {
    DataSet* master = dtsFrm->dataSet();
    if (!master || !master->active())
        return;
    showRecordView();
    master->insert();
}

void TfrmFormaMaestro::editRecord() {
    DataSet* master = dtsFrm->dataSet();
    if (!master || !master->active() || master->isEmpty())
        return;
    showRecordView();
    master->edit();
}

void TfrmFormaMaestro::deleteRecord() {
    DataSet* master = dtsFrm->dataSet();
    if (!master || !master->active() || master->isEmpty())
        return;
    if (master->state() == DataSetState::Insert) {
        master->cancel();
        return;
    }
    if (platform::messageBox(QStringLiteral("¿Borrar el registro?"), QStringLiteral("Confirmación"),
                             MessageButtons::OkCancel, MessageIcon::Question) != MessageResult::Ok)
        return;
    master->remove();
}

void TfrmFormaMaestro::cancelRecord() {
    DataSet* master = dtsFrm->dataSet();
    if (master && (master->state() == DataSetState::Edit || master->state() == DataSetState::Insert))
        master->cancel();
    else if (isRecordView())
        showListView();
}

bool TfrmFormaMaestro::handleKey(QKeyEvent* event, bool fromList) {
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
        save();
        return true;
    }
    if (!plain)
        return false;
    static const QList<int> commands{Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F2, Qt::Key_F3};
    if (commands.contains(event->key()))
        finishPendingEdit();
    switch (event->key()) {
    case Qt::Key_Insert:
        insertRecord();
        return true;
    case Qt::Key_Delete:
        deleteRecord();
        return true;
    case Qt::Key_F2:
        editRecord();
        return true;
    case Qt::Key_F3:
        isRecordView() ? showListView() : showRecordView();
        return true;
    case Qt::Key_Escape:
        cancelRecord();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!fromList)
            return false;
        showRecordView();
        return true;
    default:
        return false;
    }
}

bool TfrmFormaMaestro::eventFilter(QObject* watched, QEvent* event) {
    // The list grid only browses: its record keys act on the master through the frame.
    if (watched == DBGFrm && event->type() == QEvent::KeyPress) {
        bool handled = false;
        platform::guarded([&] { handled = handleKey(static_cast<QKeyEvent*>(event), true); });
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmFormaMaestro::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    platform::guarded([&] { handled = handleKey(event, false); });
    if (!handled)
        QWidget::keyPressEvent(event);
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event) {
    bool close = true;
    platform::guarded([&] {
        close = resolvePendingChanges(
            QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cerrar?"));
    });
    close ? event->accept() : event->ignore();
}

// ---------------------------------------------------------------- panels

void TfrmFormaMaestro::updateStatus() {
    const DataSet* master = dtsFrm->dataSet();
    QString mode = QStringLiteral("Consulta");
    if (master && master->state() == DataSetState::Edit)
        mode = QStringLiteral("Edición");
    else if (master && master->state() == DataSetState::Insert)
        mode = QStringLiteral("Inserción");
    LblModo->setText(mode);
    const bool rows = master && master->active() && master->recordCount() > 0;
    LblRegistro->setText(
        rows ? QStringLiteral("Registro %1 de %2").arg(master->recNo()).arg(master->recordCount())
             : QString());
}

void TfrmFormaMaestro::updateAudit() {
    const DataSet* master = dtsFrm->dataSet();
    const platform::Field* state = master ? master->findField(QStringLiteral("ACT_ESTA")) : nullptr;
    LblEstado->setText(state ? stateWord(state->asString().trimmed()) : QString());
}

void TfrmFormaMaestro::CambiarAltura(int value) {
    resize(width(), value);
}

void TfrmFormaMaestro::CambiarTamano(int width, int height) {
    resize(width, height);
}
