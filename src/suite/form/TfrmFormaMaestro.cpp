#include "suite/form/TfrmFormaMaestro.h"

#include "platform/controls/DBEdit.h"
#include "platform/controls/DBGrid.h"

#include "platform/data/DataSource.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/EventGuard.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MessageBox.h"
#include "suite/controls/TWNavegador.h"
#include "suite/controls/TWNotas.h"
#include "suite/controls/TWSDBQbe.h"
#include "suite/controls/TWendaxDBgrid.h"
#include "suite/controls/TWsCmbCodigo.h"
#include "suite/form/CompanyChange.h"
#include "suite/form/CompanySelector.h"
#include "suite/form/DataSetSilencer.h"
#include "suite/form/MasterDetailSaver.h"
#include "suite/form/PendingChanges.h"
#include "suite/form/RecordCommands.h"
#include "suite/form/RecordNumbering.h"
#include "suite/form/RemoteChanges.h"
#include "suite/form/SaveFailure.h"
#include "suite/providers/SClientDataSet.h"
#include "suite/providers/SDCOMConnection.h"
#include "suite/session/SessionGlobals.h"
#include "suite/sql/SqlTextChecks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

using platform::DataSet;
using platform::DataSetState;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

const QString companyParam = QStringLiteral("FRM_EMPRESA");
const QString closeQuestion = QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de cerrar?");
const QString reloadQuestion =
    QStringLiteral("Hay cambios sin grabar. ¿Desea grabarlos antes de volver a leer los datos?");

QString caption() {
    return platform::application().title;
}

bool hasDeclaredDataFields(const DataSet& dataSet) {
    return std::any_of(dataSet.fields().begin(), dataSet.fields().end(),
                       [](const platform::Field* f) { return f->fieldKind() == platform::FieldKind::Data; });
}

// The key field goes into the query text: it must be a plain identifier and one of the master's
// fields, known once the master declares or has read its fields.
void checkKeyField(const DataSet& master, const QString& name) {
    const bool fieldsKnown = master.active() || hasDeclaredDataFields(master);
    if (!isSqlIdentifier(name) || (fieldsKnown && !master.findField(name)))
        throw platform::DatabaseError(
            QStringLiteral("El campo llave «%1» no es un campo de «%2»").arg(name, master.objectName()));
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
    , saver_(std::make_unique<MasterDetailSaver>())
    , pending_(std::make_unique<PendingChanges>(*saver_, [this] { return save(); }))
    , commands_(std::make_unique<RecordCommands>(*this)) {
    buildComponents();
    companyChange_ = std::make_unique<CompanyChange>(*cmbEmpresa, *pending_, [this] {
        openMaster();
        updateStatus();
    });
    // The navigator's refresh reads the master again: what is pending is settled first.
    WNvgdrFrm->beforeAction = [this](platform::DBNavigator::Button button) {
        if (button == platform::DBNavigator::Refresh &&
            !pending_->resolve(reloadQuestion, PendingChanges::Close::Refusable))
            throw platform::Abort();
    };
    remote_ = new RemoteChanges(*saver_,
                                {[this] { return saving_ || deleting_ || pending_->asking(); },
                                 [this] { return isVisible() && !isMinimized(); },
                                 [this](const QString& text) { tellRemote(text); }},
                                this);
    WNvgdrFrm->deleteQuestion = [this] { return deleteQuestion(); };
    WNvgdrFrm->cancelQuestion = [this] { return cancelQuestion(); };
    updateStatus();
}

TfrmFormaMaestro::~TfrmFormaMaestro() = default;

void TfrmFormaMaestro::deleteCurrent() {
    commands_->deleteRecord();
}

QString TfrmFormaMaestro::deleteQuestion() const {
    return QStringLiteral("¿Borrar el registro?");
}

QString TfrmFormaMaestro::cancelQuestion() const {
    return {};
}

// ---------------------------------------------------------------- start-up

void TfrmFormaMaestro::FormCreate(QObject* /*sender*/) {
    const SessionValues session{gStProtocolo, gStParSrv, gStAliasCnx, gStParUsu, gStParPas};
    // The listener of the company the session names logs in while the connection does.
    if (const std::optional<int> company = namedCompany(); company && isSqlIdentifier(keyField()))
        remote_->prepare(session, *company);
    DCOMCnction->open(session);
    checkReadOnly();
    readFirstScreenAhead();
    platform::application().tag = company_selector::fill(*CdsGnEmpre, *cmbEmpresa, gStParUsu, gStParEmp);
    if (!created_) {
        bindMaster();
        bindNotes();
        for (platform::DBGrid* grid : findChildren<platform::DBGrid*>())
            if (!grid->onStatusHint)
                grid->onStatusHint = [this](const QString& hint) { showStatusMessage(hint); };
        created_ = true;
    }
    openMaster();
    updateStatus();
    updateAudit();
    // The clerk starts on the list, whatever comes first in the tab order.
    if (!isRecordView())
        DBGFrm->setFocus(Qt::OtherFocusReason);
}

// A database that takes no changes says so when the window opens, not at the first save after an hour
// of typing: in the title (the host shows the application's) and in the status line.
void TfrmFormaMaestro::checkReadOnly() {
    static const QString mark = QStringLiteral(" (base de datos de solo lectura)");
    readOnly_ = DCOMCnction->refusesWrites();
    for (QString* title : {&platform::application().title, &titleBase_}) {
        if (title->endsWith(mark))
            title->chop(mark.size());
    }
    if (titleBase_.isEmpty())
        titleBase_ = windowTitle();
    setWindowTitle(readOnly_ ? titleBase_ + mark : titleBase_);
    if (!readOnly_)
        return;
    platform::application().title += mark;
    showStatusMessage(
        QStringLiteral("La base de datos es de solo lectura: puede consultar, pero no se grabará "
                       "ningún cambio"));
}

SClientDataSet* TfrmFormaMaestro::masterDataSet() const {
    return qobject_cast<SClientDataSet*>(dtsFrm->dataSet());
}

platform::DataSet* TfrmFormaMaestro::recordDataSet() const {
    return dtsFrm->dataSet();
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
    // Whatever closes the master to read it again (the filter bar, a refresh) would drop what is
    // pending: the user answers first, and Cancel calls the close off.
    master.beforeClose = [this, previous = master.beforeClose](DataSet& ds) {
        if (!saving_)
            pending_->resolveBeforeMasterClose(reloadQuestion);
        if (previous)
            previous(ds);
    };
    // Closed, the master holds none of the rows a save whose answer was lost had sent.
    master.afterClose = [this, previous = master.afterClose](DataSet& ds) {
        if (!saving_)
            saver_->forgetUnanswered();
        if (previous)
            previous(ds);
    };
    // Moving to another row reloads the details: what is pending is saved first, or the move fails.
    master.beforeScroll = [this, previous = master.beforeScroll](DataSet& ds) {
        if (deleting_)
            deleting_ = false;
        else if (!saving_ && saver_->hasPendingChanges())
            saveOrThrow();
        if (previous)
            previous(ds);
    };
    master.afterScroll = [this, previous = master.afterScroll](DataSet& ds) {
        remote_->recordLeft();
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
    if (SClientDataSet* master = masterDataSet(); master && !name.isEmpty())
        checkKeyField(*master, name);
    return name;
}

void TfrmFormaMaestro::openMaster() {
    SClientDataSet* master = masterDataSet();
    if (!master)
        return;
    const QString key = keyField();
    const int company = platform::application().tag;
    saver_->setScope(key, company);
    setCompanyCondition(*master, company);
    // Watched before the rows are read: nothing saved meanwhile goes untold (the listener the first
    // screen prepared checks, now that the list was read with its snapshot, what it may have missed).
    tellRemote({});
    if (key.isEmpty())
        remote_->stop();
    else
        remote_->watch(*DCOMCnction, company);
    const qint64 roundTrips = DCOMCnction->traffic().roundTrips;
    DBQbe1->Kquery({});
    // Rows read with the companies before the listening for theirs began: what was saved in between
    // comes as a notice would bring it.
    if (std::exchange(firstScreenAhead_, false) && heardAhead_ != company && !key.isEmpty() &&
        DCOMCnction->traffic().roundTrips == roundTrips)
        remote_->catchUp();
    if (key.isEmpty())
        return;
    try {
        checkKeyField(*master, key);
    } catch (const platform::DatabaseError&) {
        master->close();
        throw;
    }
}

void TfrmFormaMaestro::setCompanyCondition(const SClientDataSet& master, int company) {
    const QString key = keyField();
    if (key.isEmpty()) {
        DBQbe1->setFixedCondition({});
        return;
    }
    const platform::Field* declared = master.findField(key);
    const platform::FieldType type = declared ? declared->dataType() : platform::FieldType::Integer;
    DBQbe1->setFixedCondition(key + QStringLiteral(" = :") + companyParam, {{companyParam, type, company}});
}

std::optional<int> TfrmFormaMaestro::namedCompany() {
    bool named = false;
    const int company = gStParEmp.trimmed().toInt(&named);
    return named ? std::optional<int>(company) : std::nullopt;
}

// The first screen goes with the read of the user's companies, in its round trip: the list of the
// company the window will open on, with what its open reads. The server takes that company from the
// companies' read as company_selector::fill() takes it: the one the session names when the user was
// given it, else the first. The open takes the list when the company chosen is that one and the list
// reads what was sent; otherwise it reads again.
void TfrmFormaMaestro::readFirstScreenAhead() {
    SClientDataSet* master = masterDataSet();
    const std::optional<int> company = namedCompany();
    if (!master || !isSqlIdentifier(keyField()) || master->active() || !DBQbe1->dataSet())
        return;
    setCompanyCondition(*master, company.value_or(0));
    DBQbe1->prepareQuery({});
    // Watched before the rows are read, as openMaster() does: the listener's snapshot read goes before
    // the list's.
    if (company)
        remote_->watch(*DCOMCnction, *company);
    company_selector::prepare(*CdsGnEmpre, gStParUsu);
    const QString code = QStringLiteral("COD_EMPR");
    master->readFirstPacketAheadAfter(*CdsGnEmpre, {{companyParam, code}}, code,
                                      company ? QVariant(*company) : QVariant());
    firstScreenAhead_ = true;
    heardAhead_ = company;
}

void TfrmFormaMaestro::OwAsignarRptPreview(const QList<QObject*>& components, int high) {
    rptComponents_.clear();
    for (int i = 0; i <= high && i < components.size(); ++i)
        rptComponents_.append(components[i]);
}

// ---------------------------------------------------------------- company

void TfrmFormaMaestro::cmbEmpresaChange(QObject* /*sender*/) {
    companyChange_->run();
}

// ---------------------------------------------------------------- saving

void TfrmFormaMaestro::setNumberedColumn(const QString& column, const QString& renumberedText,
                                         const QString& table) {
    saver_->setNumberedColumn(column, table);
    renumberedText_ = renumberedText;
}

void TfrmFormaMaestro::setRefusalTexts(const QString& masterGone, const QString& masterReplaced,
                                       const QString& detailsAdded) {
    saver_->setRefusalTexts({masterGone, masterReplaced, detailsAdded});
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

bool TfrmFormaMaestro::finishPendingEdit() {
    // Commands must see what was typed. The form's own focus widget is known even while the window is
    // not active, when moving the focus sends no events.
    QWidget* focus = focusWidget();
    if (!focus || focus == this || !isAncestorOf(focus))
        return true;
    if (auto* edit = qobject_cast<platform::DBEdit*>(focus)) {
        edit->commit();
        return true;
    }
    // Other editors (a grid's cell) write their text when they lose the focus; a cell that refused it
    // keeps its editor open.
    platform::DBGrid* grid = nullptr;
    for (QWidget* w = focus; w && w != this && !grid; w = w->parentWidget())
        grid = qobject_cast<platform::DBGrid*>(w);
    const bool typing = grid && grid->cellEditor();
    setFocus(Qt::OtherFocusReason);
    focus->setFocus(Qt::OtherFocusReason);
    return !typing || !grid->cellEditor();
}

bool TfrmFormaMaestro::save() {
    // A cell that refused its text has said why: the save would only say it again.
    if (!finishPendingEdit()) {
        showStatusMessage(statusTexts_.notSaved);
        return false;
    }
    const bool pending = hasPendingChanges();
    try {
        saveOrThrow();
    } catch (const platform::Error& error) {
        showStatusMessage(statusTexts_.notSaved);
        platform::messageBox(error.message(), caption(), MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    const DataSet* master = dtsFrm->dataSet();
    const platform::Field* number =
        master && master->active() && !master->isEmpty() && !saver_->numberedColumn().isEmpty()
            ? master->findField(saver_->numberedColumn())
            : nullptr;
    if (!pending)
        showStatusMessage(statusTexts_.nothingToSave);
    else if (number && !number->isNull())
        showStatusMessage(statusTexts_.saved.arg(number->asString()));
    else
        showStatusMessage(statusTexts_.savedUnnumbered);
    return true;
}

void TfrmFormaMaestro::refresh() {
    finishPendingEdit();
    if (!pending_->resolve(reloadQuestion, PendingChanges::Close::Refusable))
        return;
    DataSet* master = dtsFrm->dataSet();
    const int row = master && master->active() ? master->currentRow() : 0;
    openMaster();
    if (master && master->active() && row > 0 && master->recordCount() > 0)
        master->moveTo(std::min(row, master->recordCount() - 1));
    updateStatus();
}

void TfrmFormaMaestro::filter() {
    // The criteria are a dialog of their own: the clerk comes back to the control they left.
    const QPointer<QWidget> back = focusWidget();
    finishPendingEdit();
    const auto restore = qScopeGuard([this, back] {
        if (back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        else if (!isRecordView())
            DBGFrm->setFocus(Qt::OtherFocusReason);
        updateStatus();
    });
    DBQbe1->Ejecutar();
}

void TfrmFormaMaestro::findInList() {
    showListView();
    showStatusMessage(QStringLiteral("Buscar: escriba el comienzo de lo que busca; la lista va a la primera "
                                     "fila que coincide en la columna actual"));
}

void TfrmFormaMaestro::showNotes() {
    NotasWendax->mostrar();
}

void TfrmFormaMaestro::showStatusMessage(const QString& text) {
    LblMensaje->setText(text);
    LblMensaje->setToolTip(text);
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
    // The first control in the tab order, as Tab would reach it.
    for (QWidget* w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain())
        if (area->isAncestorOf(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->isVisibleTo(area)) {
            w->setFocus();
            return;
        }
}

bool TfrmFormaMaestro::isRecordView() const {
    return PnlGrdFrm->currentWidget() == ScBFrm;
}

bool TfrmFormaMaestro::handleKey(QKeyEvent* event, bool fromList) {
    return commands_->handleKey(event, fromList);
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
        const auto kind = unloading_ ? PendingChanges::Close::Unrefusable : PendingChanges::Close::Refusable;
        close = pending_->resolve(closeQuestion, kind) || unloading_;
    });
    if (close)
        remote_->stop();
    close ? event->accept() : event->ignore();
}

void TfrmFormaMaestro::leave() {
    if (isWindow()) {
        close();
        return;
    }
    // Closing a child only hides it, leaving the host's frame empty: the frame is what the clerk leaves.
    if (pending_->resolve(closeQuestion, PendingChanges::Close::Refusable))
        window()->close();
}

void TfrmFormaMaestro::closeForUnload() {
    const QScopedValueRollback unloading(unloading_, true);
    close();
}

// ---------------------------------------------------------------- panels

void TfrmFormaMaestro::updateStatus() {
    const DataSet* master = dtsFrm->dataSet();
    QString mode = QStringLiteral("Consulta");
    if (master && master->state() == DataSetState::Edit)
        mode = QStringLiteral("Edición");
    else if (master && master->state() == DataSetState::Insert)
        mode = QStringLiteral("Inserción");
    else if (!saving_ && saver_->hasPendingChanges())
        mode = QStringLiteral("Cambios sin grabar");
    else if (readOnly_)
        mode = QStringLiteral("Consulta (solo lectura)");
    LblModo->setText(mode);
    updateFilterStatus();
    const bool active = master && master->active();
    // A row being inserted is one of the list, where the list shows it.
    const bool inserting = active && master->insertRow() >= 0;
    const int rows = active ? master->recordCount() + (inserting ? 1 : 0) : 0;
    const int position = inserting ? master->insertRow() + 1 : active ? master->recNo() : 0;
    QString count;
    if (rows > 0)
        count = QStringLiteral("Registro %1 de %2")
                    .arg(platform::groupedInt(position), platform::groupedInt(rows));
    else if (active)
        count = DBQbe1->criteria().isEmpty() ? statusTexts_.none : statusTexts_.noneInFilter;
    LblRegistro->setText(count);
}

void TfrmFormaMaestro::updateFilterStatus() {
    const QbeCriteria& criteria = DBQbe1->criteria();
    QStringList parts;
    const QList<QbeField> fields = DBQbe1->criteriaFields();
    const QStringList operators = qbeOperatorCaptions();
    for (const QbeCriterion& c : criteria) {
        QString label = c.fieldName;
        for (const QbeField& f : fields)
            if (f.name.compare(c.fieldName, Qt::CaseInsensitive) == 0)
                label = f.label;
        parts << QStringLiteral("%1 %2 «%3»").arg(label, operators.value(int(c.op)), c.valor.trimmed());
    }
    const QString text =
        parts.isEmpty() ? QString() : QStringLiteral("Filtro: ") + parts.join(QStringLiteral("; "));
    LblFiltro->setText(text);
    LblFiltro->setToolTip(text);
}

void TfrmFormaMaestro::tellRemote(const QString& text) {
    LblAviso->setText(text);
    LblAviso->setToolTip(text);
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
