/*
 * Runs the apply dialog as a small state machine: Idle, Remembering, Gathering, Applying. Apply()
 * takes a snapshot of the text and the hosts, gathers the passwords through callbacks and hands
 * the targets to CMultiHostApply, whose signals fill the model row by row until OnFinished()
 * returns to Idle. Edits go through EditRow(), Commit() and Place(), which saves the list. Hosts
 * are matched to rows by index alone, so the list must not change while the dialog is busy;
 * SetState() and the IsBusy() checks see to that.
 */
#include "applydialog.h"

#include "applyhostsmodel.h"
#include "dialogs.h"
#include "hosteditdlg.h"
#include "document/visibletext.h"
#include "rpc/multiapply.h"
#include "secrets/secretstore.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include <algorithm>

namespace kestrova {

namespace {
// Starts in lower case and ends with a full stop because ShowStoreState() puts it in the middle of
// a longer text.
const QString kNoSecretStore = QStringLiteral("no secret store on this desktop.");
} // namespace

const QString CApplyDialog::kTitle = QStringLiteral("Apply to Clients");

namespace {

// The project goes in front in brackets when there is one; the prefix and the body pass through
// VisibleText() together.
QString MessageLine(const RpcMessage& message)
{
    return VisibleText(message.project.isEmpty() ? message.body : "[" + message.project + "] " + message.body);
}

// What the details pane says of a finished host: the result, the problem
// lines, then every message the client logged from its re-read on.
QString DetailsOf(const HostResult& result)
{
    QStringList lines{VisibleText(result.Text())};
    const RereadSummary& summary = result.summary;
    if (!summary.problems.isEmpty()) {
        lines << QString() << QStringLiteral("Problems:");
        for (const RpcMessage& message : summary.problems)
            lines << "    " + MessageLine(message);
    }
    // Problems appear a second time here, in their place among the other messages. Problems
    // numbered 5 and 9 with others numbered 3 and 7 come out as 3, 5, 7, 9; the stable sort puts a
    // problem first where numbers are equal.
    QList<RpcMessage> all = summary.problems + summary.others;
    if (!all.isEmpty()) {
        std::stable_sort(all.begin(), all.end(),
                         [](const RpcMessage& a, const RpcMessage& b) { return a.seqno < b.seqno; });
        lines << QString() << QStringLiteral("All messages of the re-read:");
        for (const RpcMessage& message : all)
            lines << "    " + MessageLine(message);
    }
    return lines.join('\n');
}

// "4 hosts: 2 applied, 1 wrong password, 1 unreachable."
QString Tally(const QList<HostResult>& results)
{
    // QHash keeps no order, so this list remembers when each outcome was first seen. Unreachable,
    // applied, applied gives "3 hosts: 1 unreachable, 2 applied."
    QStringList order;
    QHash<QString, int> counts;
    for (const HostResult& result : results) {
        const QString name = OutcomeName(result.outcome);
        if (!counts.contains(name))
            order << name;
        ++counts[name];
    }
    QStringList parts;
    for (const QString& name : order)
        parts << QString::number(counts[name]) + " " + name;
    return QStringLiteral("%1 %2: %3.")
        .arg(results.size())
        .arg(results.size() == 1 ? QStringLiteral("host") : QStringLiteral("hosts"), parts.join(QStringLiteral(", ")));
}

} // namespace

// The order of the steps matters: the model has to exist before BuildWindow(), which attaches the
// view and connects to its selection model, and the widgets have to exist before the store is
// probed, because the answer writes to them.
CApplyDialog::CApplyDialog(IDialogs& dialogs, QSettings& settings, std::unique_ptr<ISecretStore> store,
                           ApplyDialogHooks hooks, HostJobOptions options, QWidget* parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
    , m_settings(settings)
    , m_store(std::move(store))
    , m_hooks(std::move(hooks))
{
    setWindowTitle(kTitle);
    m_model = new CApplyHostsModel([this](const ApplyHost& host) { return DescribePassword(host); }, this);
    m_apply = new CMultiHostApply(options, this);
    BuildWindow();

    m_model->SetHosts(LoadApplyHosts(m_settings));
    if (m_model->rowCount() > 0)
        m_parts.hosts->selectRow(0);

    connect(m_apply, &CMultiHostApply::hostStarted, this,
            [this](int index) { m_model->SetStep(index, QStringLiteral("starting")); });
    connect(m_apply, &CMultiHostApply::hostStepChanged, m_model, &CApplyHostsModel::SetStep);
    // The index is used as the row number. The details pane is refreshed only if that row is the
    // selected one, so other hosts finishing do not disturb what the user is reading.
    connect(m_apply, &CMultiHostApply::hostFinished, this, [this](int index, const HostResult& result) {
        m_model->SetResult(index, result);
        if (index == CurrentRow())
            ShowDetails();
    });
    connect(m_apply, &CMultiHostApply::progress, this, [this](int done, int total) {
        m_parts.progress->setRange(0, total);
        m_parts.progress->setValue(done);
        m_parts.status->setText(QStringLiteral("Applying: %1 of %2 hosts done.").arg(done).arg(total));
    });
    connect(m_apply, &CMultiHostApply::finished, this, &CApplyDialog::OnFinished);

    if (m_store) {
        // Until this answer comes m_canRemember has no value, which is different from false: rows
        // say "remembered" without a remark, but the edit dialog is not told that remembering
        // works.
        m_store->Probe(this, [this](const SecretResult& result) {
            m_canRemember = result.status == SecretStatus::Ok;
            // Without a secret service the store's own words are D-Bus's
            // (a dbus-launch that found no X display): the user's word is
            // that the desktop has none.
            const bool none = result.status == SecretStatus::Unavailable
                              || result.error.contains(QStringLiteral("dbus"), Qt::CaseInsensitive);
            m_storeProblem = none ? kNoSecretStore : result.error;
            ShowStoreState();
        });
    } else {
        m_canRemember = false;
        m_storeProblem = kNoSecretStore;
        ShowStoreState();
    }
    SetState(State::Idle);
}

CApplyDialog::~CApplyDialog()
{
    // Rows of a running apply must not reach a dialog that is going.
    m_apply->disconnect(this);
    // Disconnected first because Abort() leads to finished() at once, which would otherwise run
    // OnFinished() on a dialog being destroyed.
    m_apply->Abort();
}

void CApplyDialog::BuildWindow()
{
    m_parts.hosts = new QTableView(this);
    m_parts.hosts->setModel(m_model);
    m_parts.hosts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_parts.hosts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_parts.hosts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_parts.hosts->verticalHeader()->hide();
    m_parts.hosts->setWordWrap(false);
    m_parts.hosts->setTextElideMode(Qt::ElideMiddle);
    m_parts.hosts->horizontalHeader()->setSectionResizeMode(CApplyHostsModel::PasswordColumn,
                                                            QHeaderView::Stretch);
    m_parts.hosts->horizontalHeader()->setSectionResizeMode(CApplyHostsModel::ResultColumn, QHeaderView::Stretch);
    m_parts.add = new QPushButton(QStringLiteral("&Add..."), this);
    m_parts.edit = new QPushButton(QStringLiteral("&Edit..."), this);
    m_parts.remove = new QPushButton(QStringLiteral("&Remove"), this);
    m_parts.storeNote = new QLabel(this);
    m_parts.storeNote->setWordWrap(true);
    m_parts.storeNote->hide();
    m_parts.progress = new QProgressBar(this);
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so an idle bar has a
    // range of 1.
    m_parts.progress->setRange(0, 1);
    m_parts.progress->setValue(0);
    // Shown from the first Apply on: before it there is nothing to measure.
    m_parts.progress->hide();
    m_parts.status = new QLabel(this);
    m_parts.details = new QPlainTextEdit(this);
    m_parts.details->setReadOnly(true);
    // A client's problem line whole, however long: lines wrap at the box's width.
    m_parts.details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_parts.details->setPlaceholderText(QStringLiteral("Select a host to see what its client made of the file."));
    m_parts.apply = new QPushButton(QStringLiteral("A&pply"), this);
    m_parts.apply->setToolTip(QStringLiteral("Send the current configuration to every client in the list."));
    m_parts.stop = new QPushButton(QStringLiteral("&Stop"), this);
    m_parts.close = new QPushButton(QStringLiteral("&Close"), this);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press one of
    // them, Apply included.
    for (QPushButton* button : {m_parts.add, m_parts.edit, m_parts.remove, m_parts.apply, m_parts.stop, m_parts.close})
        button->setAutoDefault(false);

    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(m_parts.add);
    listButtons->addWidget(m_parts.edit);
    listButtons->addWidget(m_parts.remove);
    listButtons->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(m_parts.hosts, 1);
    list->addLayout(listButtons);
    auto* progress = new QHBoxLayout;
    progress->addWidget(m_parts.progress);
    progress->addWidget(m_parts.status, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_parts.apply);
    buttons->addWidget(m_parts.stop);
    buttons->addStretch(1);
    buttons->addWidget(m_parts.close);
    auto* column = new QVBoxLayout(this);
    column->addLayout(list, 3);
    column->addWidget(m_parts.storeNote);
    column->addLayout(progress);
    column->addWidget(m_parts.details, 2);
    column->addLayout(buttons);
    resize(760, 520);

    connect(m_parts.add, &QPushButton::clicked, this, &CApplyDialog::AddHost);
    connect(m_parts.edit, &QPushButton::clicked, this, &CApplyDialog::EditHost);
    connect(m_parts.remove, &QPushButton::clicked, this, &CApplyDialog::RemoveHost);
    connect(m_parts.apply, &QPushButton::clicked, this, &CApplyDialog::Apply);
    connect(m_parts.stop, &QPushButton::clicked, this, &CApplyDialog::Stop);
    connect(m_parts.close, &QPushButton::clicked, this, &CApplyDialog::reject);
    connect(m_parts.hosts, &QTableView::doubleClicked, this, &CApplyDialog::EditHost);
    // Edit and Remove depend on the selection as well as the state, so SetState() is run again
    // with the same state to work them out anew.
    connect(m_parts.hosts->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        ShowDetails();
        SetState(m_state);
    });
    // Apply depends on the list having rows, so each change in their number also runs SetState()
    // again.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { SetState(m_state); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { SetState(m_state); });
}

// The one place that enables the buttons, from the state, the selection and the row count. Stop
// works only while gathering or applying: a password being stored cannot be stopped, and until it
// is done the list buttons and Apply stay off. Close is never disabled.
void CApplyDialog::SetState(State state)
{
    m_state = state;
    const bool idle = state == State::Idle;
    const bool selected = CurrentRow() >= 0;
    m_parts.add->setEnabled(idle);
    m_parts.edit->setEnabled(idle && selected);
    m_parts.remove->setEnabled(idle && selected);
    m_parts.apply->setEnabled(idle && m_model->rowCount() > 0);
    m_parts.stop->setEnabled(state == State::Gathering || state == State::Applying);
}

int CApplyDialog::CurrentRow() const
{
    const QModelIndex current = m_parts.hosts->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Called back by the model for the password column and by ShowDetails(). The words depend on
// m_session and m_canRemember, which the model does not watch, so a change to either needs
// RefreshPasswords().
QString CApplyDialog::DescribePassword(const ApplyHost& host) const
{
    switch (host.source) {
    case PasswordSource::Typed:
        return m_session.Has(host.endpoint) ? QStringLiteral("typed for this session")
                                            : QStringLiteral("typed for this session (not typed yet)");
    case PasswordSource::File:
        return QStringLiteral("file ") + host.passwordFile;
    case PasswordSource::Remembered:
        // Comparing the optional with false is true only for a known "no"; while the store has not
        // answered, the plain word is shown.
        return m_canRemember == false ? QStringLiteral("remembered (no secret store)") : QStringLiteral("remembered");
    case PasswordSource::None:
        return QStringLiteral("none");
    }
    return {};
}

void CApplyDialog::ShowStoreState()
{
    if (m_canRemember == false) {
        m_parts.storeNote->setText(QStringLiteral("Passwords cannot be remembered: %1 Type them for this session "
                                                  "or name a password file.")
                                       .arg(m_storeProblem));
        m_parts.storeNote->show();
    } else {
        m_parts.storeNote->hide();
    }
    // The rows are described again because the store's answer changes what remembered passwords
    // say.
    m_model->RefreshPasswords();
    emit storeChecked();
}

void CApplyDialog::ShowDetails()
{
    const int row = CurrentRow();
    if (row < 0) {
        m_parts.details->clear();
        return;
    }
    if (!m_model->HasResult(row)) {
        const ApplyHost& host = m_model->Host(row);
        m_parts.details->setPlainText(host.endpoint.ToString() + QStringLiteral(": password ")
                                      + DescribePassword(host) + QStringLiteral("; not applied yet."));
        return;
    }
    m_parts.details->setPlainText(DetailsOf(m_model->Result(row)));
}

void CApplyDialog::AddHost()
{
    EditRow(-1);
}

void CApplyDialog::EditHost()
{
    if (const int row = CurrentRow(); row >= 0)
        EditRow(row);
}

void CApplyDialog::EditRow(int row)
{
    // A double click on a row also leads here and is not held back by the disabled Edit button, so
    // the state is checked again.
    if (IsBusy())
        return;
    CHostEditDlg::Setup setup;
    if (row >= 0) {
        setup.existing = m_model->Host(row);
        setup.typedKnown = m_session.Has(setup.existing->endpoint);
    }
    // An unanswered store counts as "no" here: remembering is offered only once it is known to
    // work.
    setup.canRemember = m_canRemember == true;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        // The edited row is left out, or a host whose address was not changed would clash with
        // itself.
        if (i != row)
            setup.takenKeys << SecretKey(m_model->Host(i).endpoint);
    }
    CHostEditDlg edit(m_dialogs, setup, this);
    m_dialogs.Run(edit);
    if (edit.result() != QDialog::Accepted)
        return;
    Commit(row, setup.existing, edit.Host(), edit.Password());
}

// Clears what the old entry no longer needs, then keeps the new password. A typed or remembered
// password is dropped when its source changes or when the host's key does: moving a typed host
// from A to B forgets A's password. An empty password means nothing new was entered, so for the
// same host and source the known one stays.
void CApplyDialog::Commit(int row, std::optional<ApplyHost> old, ApplyHost host, QString password)
{
    if (old) {
        const bool sameHost = SecretKey(old->endpoint) == SecretKey(host.endpoint);
        if (old->source == PasswordSource::Typed && (host.source != PasswordSource::Typed || !sameHost))
            m_session.Forget(old->endpoint);
        if (old->source == PasswordSource::Remembered && (host.source != PasswordSource::Remembered || !sameHost))
            ForgetRemembered(*old);
    }
    if (host.source == PasswordSource::Typed && !password.isEmpty())
        m_session.Set(host.endpoint, password);
    // With no new password to store, the row can be placed at once. A remembered host edited
    // without retyping takes this way and its stored password is left alone.
    if (host.source != PasswordSource::Remembered || password.isEmpty() || !m_store) {
        password.fill(QChar(0));
        Place(row, host);
        return;
    }

    // Placed once the store has answered; the list waits meanwhile.
    SetState(State::Remembering);
    m_parts.status->setText(QStringLiteral("Remembering the password for %1...").arg(host.endpoint.ToString()));
    // Shared by this function and the callback; the deleter overwrites the text with null
    // characters when the last of them lets go. The copy shares its buffer with password at first,
    // but fill() detaches before writing, so clearing password below leaves this text intact.
    auto held = std::shared_ptr<QString>(new QString(password), [](QString* text) {
        text->fill(QChar(0));
        delete text;
    });
    password.fill(QChar(0));
    // The row number is still right when the answer comes, because Remembering has kept the list
    // locked. Idle is set before Place(), which applies the current state to the buttons again.
    m_store->Store(host.endpoint, *held, this, [this, row, host, held](const SecretResult& result) mutable {
        SetState(State::Idle);
        m_parts.status->clear();
        if (result.status != SecretStatus::Ok) {
            m_dialogs.Message(this,
                              QStringLiteral("The password for %1 could not be remembered: %2\nIt is kept for "
                                             "this session only.")
                                  .arg(host.endpoint.ToString(), result.error),
                              kTitle, MessageKind::Error);
            // The host becomes a typed one before Place() saves it, so the saved list does not
            // claim a remembered password that was never stored.
            host.source = PasswordSource::Typed;
            m_session.Set(host.endpoint, *held);
        }
        Place(row, host);
    });
}

// A negative row appends, any other replaces. The details are refreshed explicitly because
// selecting a row that is already current sends no currentRowChanged.
void CApplyDialog::Place(int row, const ApplyHost& host)
{
    if (row < 0) {
        m_model->Add(host);
        row = m_model->rowCount() - 1;
    } else {
        m_model->Replace(row, host);
    }
    SaveApplyHosts(m_settings, m_model->Hosts());
    m_parts.hosts->selectRow(row);
    m_model->RefreshPasswords();
    ShowDetails();
    SetState(m_state);
    emit hostsChanged();
}

// Nothing waits for the answer: the row is changed or removed meanwhile, and only a failure is
// reported. The callback holds its own copy of the host, since the row may be gone by then.
void CApplyDialog::ForgetRemembered(const ApplyHost& host)
{
    if (!m_store)
        return;
    m_store->Remove(host.endpoint, this, [this, host](const SecretResult& result) {
        if (result.status != SecretStatus::Ok)
            m_parts.status->setText(QStringLiteral("The remembered password of %1 could not be deleted: %2")
                                        .arg(host.endpoint.ToString(), result.error));
    });
}

void CApplyDialog::RemoveHost()
{
    const int row = CurrentRow();
    if (IsBusy() || row < 0)
        return;
    const ApplyHost host = m_model->Host(row);
    if (host.source == PasswordSource::Typed)
        m_session.Forget(host.endpoint);
    if (host.source == PasswordSource::Remembered)
        ForgetRemembered(host);
    m_model->Remove(row);
    SaveApplyHosts(m_settings, m_model->Hosts());
    // The selection may now be empty or on another host, so both the details and the buttons are
    // worked out again.
    ShowDetails();
    SetState(m_state);
    emit hostsChanged();
}

// Whatever can end the apply early comes first: the busy check, the check of the text and the
// user's confirmation. Only then are the rows marked as waiting, so a refused apply leaves the
// earlier results in view.
void CApplyDialog::Apply()
{
    if (IsBusy() || m_model->rowCount() == 0)
        return;
    // Without a hook the text is empty and still has to pass CheckConfigText(). The same bytes are
    // checked, confirmed and sent, even if the configuration changes while passwords are gathered.
    QByteArray text = m_hooks.configText ? m_hooks.configText() : QByteArray();
    if (const QString why = CRpcClient::CheckConfigText(text); !why.isEmpty()) {
        m_dialogs.Message(this, QStringLiteral("The configuration cannot be sent: ") + why, kTitle,
                          MessageKind::Error);
        return;
    }
    const QList<ApplyHost> hosts = m_model->Hosts();
    QList<RpcEndpoint> endpoints;
    for (const ApplyHost& host : hosts)
        endpoints << host.endpoint;
    if (m_hooks.confirmCleartextSend && !m_hooks.confirmCleartextSend(this, endpoints, text))
        return;

    m_model->MarkWaiting();
    ShowDetails();
    m_parts.progress->setRange(0, int(hosts.size()));
    m_parts.progress->setValue(0);
    m_parts.progress->show();
    m_parts.status->setText(QStringLiteral("Collecting the passwords..."));
    SetState(State::Gathering);
    const int run = ++m_run;
    // While a store asks the user to unlock it, Stop still works: the
    // passwords of a stopped apply are dropped when they come.
    const SecretStoreState secrets{m_canRemember == false ? nullptr : m_store.get(), m_storeProblem};
    GatherTargets(hosts, m_session, secrets, this, [this, run, text](QList<ApplyTarget> targets) {
        // The state alone is not enough. Apply takes run 1, Stop makes it 2 and the next Apply
        // takes 3: a late answer to run 1 finds Gathering again, but 1 is not 3, so its passwords
        // are overwritten and dropped.
        if (run != m_run || m_state != State::Gathering) {
            for (ApplyTarget& target : targets)
                target.password.fill(QChar(0));
            return;
        }
        SetState(State::Applying);
        m_parts.status->setText(QStringLiteral("Applying..."));
        m_apply->Start(std::move(targets), text);
    });
}

// While applying, CMultiHostApply ends the work and reports it. While gathering it has not been
// started, so the cancelled results are made here, one for each row, and given to the same
// OnFinished(). When idle or remembering this does nothing.
void CApplyDialog::Stop()
{
    if (m_state == State::Applying) {
        m_apply->Abort();   // finished() follows at once
        return;
    }
    if (m_state != State::Gathering)
        return;
    // Makes the pending GatherTargets() answer out of date.
    ++m_run;
    QList<HostResult> results;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        HostResult result;
        result.endpoint = m_model->Host(i).endpoint;
        result.outcome = HostOutcome::Cancelled;
        result.failure = {RpcError::Cancelled, result.endpoint.ToString() + QStringLiteral(": cancelled.")};
        results << result;
    }
    OnFinished(results);
}

// Reached from the finished() signal and directly from Stop(). The results are written to the rows
// again from the full list; for an apply stopped while gathering, this is the first time they are
// set.
void CApplyDialog::OnFinished(const QList<HostResult>& results)
{
    for (int i = 0; i < results.size() && i < m_model->rowCount(); ++i)
        m_model->SetResult(i, results[i]);
    SetState(State::Idle);
    // At least 1, so that an empty list of results does not give the 0 to 0 range of the busy
    // indicator.
    m_parts.progress->setRange(0, std::max(1, int(results.size())));
    m_parts.progress->setValue(int(results.size()));
    m_parts.status->setText(Tally(results));
    ShowDetails();
    emit applyFinished();
}

void CApplyDialog::reject()
{
    // Stopped before closing, so the rows and the tally are final and applyFinished() is sent
    // before the dialog's own rejected().
    Stop();
    QDialog::reject();
}

} // namespace kestrova
