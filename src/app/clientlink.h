#pragma once

#include "dialogs.h"
#include "document/configdocument.h"
#include "rpc/hostjob.h"
#include "services.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSettings;
class QWidget;

namespace kestrova {

class CRpcActivity;
class IDialogs;

// The file commands for a configuration that lives in a BOINC client and
// is reached over GUI RPC: reading it into the pages ("From a client..."
// and the client entries of the recent list) and sending it back on Save,
// with the client's account of the re-read. The password of the loaded
// client is kept in memory only while it stays loaded; one from this
// computer's gui_rpc_auth.cfg is not kept but read again when needed.
class CClientLink : public QObject
{
    Q_OBJECT

public:
    // `kept` is what the loaded configuration holds that no page edits: a
    // client's file read into the pages replaces it, and a save sends it.
    CClientLink(QWidget& owner, PageList pages, CKeptContent& kept, IDialogs& dialogs,
                const ClientServices& services, CRpcActivity& activity, QSettings& settings);
    ~CClientLink() override;

    // Asks for a client and reads its file.
    void OnOpenClient();
    // Reads the file of a client of the recent list, asking for the
    // password unless it is this computer's client.
    void Reopen(const RpcEndpoint& endpoint);
    // Sends what the pages hold to the loaded client and shows what it made
    // of it.
    void Send();
    // The loaded configuration no longer comes from a client.
    void Forget();
    // What a save without edits would change in what the client reads
    // from the client's configuration, as the load found it.
    const std::vector<ReadingChange>& LoadChanges() const { return m_loadChanges; }
    // The loaded client's file as last read or sent.
    const QByteArray& ClientText() const { return m_clientText; }
    // The loaded client's password, for another connection to it (the
    // Projects dialog): the one kept, this computer's read again, or else
    // asked. None when no client is loaded or the user gave none.
    std::optional<QString> LoadedPassword();

signals:
    // The pages show the file of `endpoint`, which is now the loaded one.
    void loaded(const kestrova::RpcEndpoint& endpoint);
    // A file came but did not parse: nothing is loaded (as after a file that fails).
    void loadFailed();
    // The loaded client took `text` as its file.
    void sent(const QByteArray& text);

private:
    struct Password
    {
        QString text;
        bool local = false;   // this computer's gui_rpc_auth.cfg: read again when needed
    };

    std::optional<QString> LocalPassword() const;
    // Whether `endpoint` is this computer's client, whose password is in
    // its data folder: a loopback address and that client's port.
    bool IsThisComputersClient(const RpcEndpoint& endpoint) const;
    // The password for `endpoint`: this computer's for a loopback client
    // when `preferLocal` and it can be read, otherwise asked.
    std::optional<Password> PasswordFor(const RpcEndpoint& endpoint, bool preferLocal);
    void Read(const RpcEndpoint& endpoint, Password password);
    void OnRead(const HostResult& result, const Password& password);
    void OnSent(const HostResult& result, const QByteArray& text);
    void Error(const QString& text, const QString& caption);
    MessageOwner Owner();

    QWidget& m_owner;
    PageList m_pages;
    CKeptContent& m_kept;
    std::vector<ReadingChange> m_loadChanges;
    IDialogs& m_dialogs;
    const ClientServices& m_services;
    CRpcActivity& m_activity;
    QSettings& m_settings;

    ClientLogin m_lastLogin;                  // what the dialog starts with next time
    std::optional<RpcEndpoint> m_client;      // the loaded client
    std::optional<Password> m_password;       // its password; none: ask on the next Send
    QByteArray m_clientText;                  // its file as last read or sent
};

} // namespace kestrova
