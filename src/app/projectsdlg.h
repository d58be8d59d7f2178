#pragma once

// The Projects dialog: the projects of the local client's data folder and,
// for the one chosen, its app_config.xml: the project's values, a table of
// applications and a table of plan-class versions, the application and
// plan-class names offered from the client's state. A dialog of its own
// rather than more tabs: each project has its own file with its own load,
// save and re-read, which the main window's one Save (of cc_config.xml)
// must not stand for.
//
// Load and save follow cc_config.xml's rules: values as the client reads
// them, what no control edits kept (CAppConfigDocument), the safe save
// with the owner kept; then the local client is asked over GUI RPC to
// re-read its files, and what it said about the file is shown, problem
// lines first.

#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"
#include "rpc/endpoint.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kestrova {

class CRpcClient;

class CProjectsDlg : public QDialog
{
    Q_OBJECT

public:
    // `rpcPassword` reads the client's GUI RPC password from its data folder.
    CProjectsDlg(const QString& dataDir, std::function<std::optional<QString>(const QString&)> rpcPassword,
                 QWidget* parent = nullptr);
    ~CProjectsDlg() override;

    // For tests and tools.
    QListWidget* ProjectList() const { return m_projectList; }
    QTableWidget* Table(std::string_view table) const;
    QPlainTextEdit* Answer() const { return m_answer; }
    QLineEdit* ProjectField(const std::string& path) const;
    // Saves the chosen project's file; false after saying why in the answer.
    bool Save();
    // The file of the chosen project; empty when none is chosen.
    QString FilePath() const;
    // The client asked to re-read its files after a save: the local one
    // on the default port unless told otherwise.
    void SetClientEndpoint(const RpcEndpoint& endpoint) { m_endpoint = endpoint; }

signals:
    // The client's answer to a save is shown.
    void answered();

private:
    void ChooseProject(int row);
    void LoadFile();
    void FillTable(std::string_view table);
    void AddRow(std::string_view table);
    void RemoveRow(std::string_view table);
    // Reads the controls into m_document; false with the refusals listed.
    bool ReadControls(QStringList& refusals);
    void AskClient();
    QStringList Offered(std::string_view table, const std::string& field) const;

    QString m_dataDir;
    std::function<std::optional<QString>(const QString&)> m_rpcPassword;
    std::vector<ClientProject> m_projects;
    const ClientProject* m_project = nullptr;
    CAppConfigDocument m_document;

    QLabel* m_dataLabel = nullptr;
    QListWidget* m_projectList = nullptr;
    std::map<std::string, QLineEdit*> m_projectFields;
    std::map<std::string, QCheckBox*> m_projectFlags;
    QTableWidget* m_apps = nullptr;
    QTableWidget* m_versions = nullptr;
    QPushButton* m_save = nullptr;
    QPlainTextEdit* m_answer = nullptr;
    CRpcClient* m_rpc = nullptr;
    RpcEndpoint m_endpoint{QStringLiteral("127.0.0.1"), 31416};
};

} // namespace kestrova
