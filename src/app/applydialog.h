#pragma once

// "Apply to clients": the current configuration sent to a list of BOINC
// clients at once over GUI RPC, with one row per host saying what became
// of it. The host list is kept in the profile, without passwords.

#include "applyhosts.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QTableView;

namespace kestrova {

class CApplyHostsModel;
class CMultiHostApply;
class IDialogs;
class ISecretStore;

struct ApplyDialogHooks
{
    // The configuration to send: the text the window would save now.
    std::function<QByteArray()> configText;
    // Called when Apply is pressed, before anything is read or sent, with
    // the hosts and the text; false stops the apply. GUI RPC is not
    // encrypted: this is where the user is warned before a proxy password
    // goes to another machine in clear. By default: go on.
    std::function<bool(QWidget* owner, const QList<RpcEndpoint>& hosts, const QByteArray& text)>
        confirmCleartextSend = [](QWidget*, const QList<RpcEndpoint>&, const QByteArray&) { return true; };
};

class CApplyDialog : public QDialog
{
    Q_OBJECT

public:
    static const QString kTitle;

    // `store` is the system's secret store, or null where there is none.
    CApplyDialog(IDialogs& dialogs, QSettings& settings, std::unique_ptr<ISecretStore> store, ApplyDialogHooks hooks,
                 HostJobOptions options = {}, QWidget* parent = nullptr);
    ~CApplyDialog() override;

    struct Parts
    {
        QTableView* hosts = nullptr;
        QPushButton* add = nullptr;
        QPushButton* edit = nullptr;
        QPushButton* remove = nullptr;
        QLabel* storeNote = nullptr;   // shown when passwords cannot be remembered
        QProgressBar* progress = nullptr;
        QLabel* status = nullptr;
        QPlainTextEdit* details = nullptr;   // the selected host's last result, its problem lines first
        QPushButton* apply = nullptr;
        QPushButton* stop = nullptr;
        QPushButton* close = nullptr;
    };
    const Parts& Widgets() const { return m_parts; }
    CApplyHostsModel& Model() const { return *m_model; }

    // Remembering a password, collecting the passwords or applying.
    bool IsBusy() const { return m_state != State::Idle; }
    // Whether passwords can be remembered; no value until the store has answered.
    std::optional<bool> CanRemember() const { return m_canRemember; }

    void AddHost();
    void EditHost();
    void RemoveHost();
    // Sends the configuration to every host.
    void Apply();
    // Ends a running apply: the rows not done say cancelled.
    void Stop();

    // Closing also stops a running apply.
    void reject() override;

signals:
    // The secret store has said whether it can be used.
    void storeChecked();
    // A change of the list is complete (a remembered password stored).
    void hostsChanged();
    // The apply has ended, every row done or cancelled.
    void applyFinished();

private:
    enum class State { Idle, Remembering, Gathering, Applying };

    void BuildWindow();
    void SetState(State state);
    void EditRow(int row);
    void Commit(int row, std::optional<ApplyHost> old, ApplyHost host, QString password);
    void Place(int row, const ApplyHost& host);
    void ForgetRemembered(const ApplyHost& host);
    QString DescribePassword(const ApplyHost& host) const;
    void ShowStoreState();
    void ShowDetails();
    void OnFinished(const QList<HostResult>& results);
    int CurrentRow() const;

    IDialogs& m_dialogs;
    QSettings& m_settings;
    std::unique_ptr<ISecretStore> m_store;
    ApplyDialogHooks m_hooks;
    std::optional<bool> m_canRemember;
    QString m_storeProblem;   // why passwords cannot be remembered
    CSessionPasswords m_session;
    CApplyHostsModel* m_model = nullptr;
    CMultiHostApply* m_apply = nullptr;
    Parts m_parts;
    State m_state = State::Idle;
    int m_run = 0;   // counts applies, so that a stopped one's passwords are dropped when they come
};

} // namespace kestrova
