#pragma once

// The Projects dialog: the projects of a client and, for the one chosen,
// its app_config.xml in the controls of CAppConfigEditor. A dialog of its
// own rather than more tabs: each project has its own file with its own
// load, save and re-read, which the main window's one Save (of
// cc_config.xml) must not stand for.
//
// The client is either the local one, through its data folder, or one
// opened over GUI RPC ("From a client...").
//
// From a data folder, load and save follow cc_config.xml's rules: values
// as the client reads them, what no control edits kept
// (CAppConfigDocument), the safe save with the owner kept; then the local
// client is asked over GUI RPC to re-read its files, and what it said
// about the file is shown, problem lines first.
//
// Over GUI RPC, the projects come from the client's state, the file from
// get_app_config, and a save is set_app_config: the client writes the file
// with its own writer, which keeps no comment and no element it does not
// know. The dialog says so before the first save and sends nothing unless
// the user goes on; then the client re-reads its files, its answer is
// shown, and the file is read back as the client wrote it. Every request
// runs in the background; the list and the buttons wait meanwhile.

#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"
#include "rpc/endpoint.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kestrova {

class CAppConfigEditor;
class CClientProjects;
class CRpcClient;
class IDialogs;
struct AppConfigAnswer;

class CProjectsDlg : public QDialog
{
    Q_OBJECT

public:
    // The projects of the data folder `dataDir`; `rpcPassword` reads the
    // client's GUI RPC password from it, `dialogs` asks before a save
    // replaces a file that changed on disk since it was loaded.
    CProjectsDlg(IDialogs& dialogs, const QString& dataDir,
                 std::function<std::optional<QString>(const QString&)> rpcPassword, QWidget* parent = nullptr);
    // The projects of the client at `client` over GUI RPC; `password`
    // gives its password each time a connection is authorised (none: the
    // user gave none), `dialogs` asks before the client first rewrites a
    // file.
    CProjectsDlg(IDialogs& dialogs, const RpcEndpoint& client, std::function<std::optional<QString>()> password,
                 QWidget* parent = nullptr);
    ~CProjectsDlg() override;

    // For tests and tools.
    QListWidget* ProjectList() const { return m_projectList; }
    QTableWidget* Table(std::string_view table) const;
    QPlainTextEdit* Answer() const { return m_answer; }
    QLineEdit* ProjectField(const std::string& path) const;
    // Whether a request to the client runs.
    bool IsBusy() const { return m_busy; }
    // Saves the chosen project's file (over GUI RPC: starts sending it);
    // false after saying why in the answer, or when the user chose not to
    // send it.
    bool Save();
    // The file of the chosen project in the data folder; empty when none
    // is chosen or the client is reached over GUI RPC.
    QString FilePath() const;
    // The client asked to re-read its files after a save to the data
    // folder: the local one on the default port unless told otherwise.
    void SetClientEndpoint(const RpcEndpoint& endpoint) { m_endpoint = endpoint; }

signals:
    // The client's answer to a save is shown (or why there is none).
    void answered();
    // A request to the client ended and what came of it is shown.
    void idle();

private:
    void Build();
    void ShowProjects(const QString& source, const QString& error);
    void ChooseProject(int row);
    void LoadFile();
    void LoadFromClient(bool keepAnswer);
    void AskClient();
    void ShowAnswer(const AppConfigAnswer& answer);
    // Writes the project's file in the data folder; false when nothing was written.
    bool SaveFile();
    void SetBusy(const QString& what);
    void SetIdle();
    bool Remote() const { return m_client != nullptr; }

    QString m_dataDir;
    std::function<std::optional<QString>(const QString&)> m_rpcPassword;
    IDialogs* m_dialogs = nullptr;
    CClientProjects* m_client = nullptr;   // over GUI RPC
    bool m_rewriteAgreed = false;          // the user went on after the question about the client's writer
    bool m_busy = false;
    std::vector<ClientProject> m_projects;
    const ClientProject* m_project = nullptr;
    // The project's file as LoadFile found it (none inside: there was
    // none) or as the last save wrote it; a save asks before it replaces
    // something else.
    std::optional<std::optional<QByteArray>> m_loaded;

    QLabel* m_dataLabel = nullptr;
    QLabel* m_status = nullptr;
    QListWidget* m_projectList = nullptr;
    CAppConfigEditor* m_editor = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_reload = nullptr;
    QPlainTextEdit* m_answer = nullptr;
    CRpcClient* m_rpc = nullptr;
    RpcEndpoint m_endpoint{QStringLiteral("127.0.0.1"), 31416};
};

} // namespace kestrova
