#pragma once

#include "catalogue/check.h"
#include "installedversion.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QTableWidget;

namespace kestrova {

// The Check dialog: what a client of the chosen version will make of the
// text the window would save, each finding with its line in the loaded
// file (SetFile), and a line that says whether that text holds edits not
// saved yet. The version list holds the versions the
// check knows and the installed client's; it starts at the installed
// client's version, else the newest known, and every change checks again.
class CCheckDlg : public QDialog
{
    Q_OBJECT

public:
    static const QString kCaption;

    // `text` gives the file as the window would save it now. The installed
    // version is asked for once, on another thread, when the dialog is
    // first refreshed; the dialog goes on with the newest version till then.
    CCheckDlg(std::function<std::string()> text, CInstalledVersion::Lookup installedVersion,
              QWidget* parent = nullptr);

    struct Parts
    {
        QComboBox* version = nullptr;
        QLabel* installed = nullptr;   // what is known of the installed client
        QLabel* summary = nullptr;
        QLabel* source = nullptr;      // what was checked: the file, or edits not saved
        QTableWidget* findings = nullptr;
        QDialogButtonBox* buttons = nullptr;
    };
    const Parts& Widgets() const { return m_parts; }

    // Findings the check itself cannot see, taken with the text and listed
    // with the check's: what the load found a save would change.
    void SetLoadFindings(std::function<std::vector<Finding>()> findings) { m_loadFindings = std::move(findings); }

    // Where the text comes from: `file` gives the loaded file's text as it
    // is (none loaded: empty), whose lines the findings give, and
    // `unsaved` whether the checked text holds edits the file does not.
    void SetFile(std::function<std::string()> file, std::function<bool()> unsaved)
    {
        m_file = std::move(file);
        m_unsaved = std::move(unsaved);
    }

    // Takes the text anew and checks it; the window calls it before each showing.
    void Refresh();
    ClientVersion Version() const;
    // As the table lists them: the worst first, each kind in file order.
    const std::vector<Finding>& Findings() const { return m_findings; }

    // The table's columns.
    enum Column { SeverityColumn, LineColumn, ElementColumn, MessageColumn, ColumnCount };

private:
    void FillVersions();
    void OnInstalledKnown();
    void ShowInstalled();
    void Check();
    std::function<std::vector<Finding>()> m_loadFindings;
    std::vector<Finding> m_loaded;

    std::function<std::string()> m_text;
    std::function<std::string()> m_file;
    std::function<bool()> m_unsaved;
    std::string m_fileText;          // the file's text at the last refresh
    bool m_checkedUnsaved = false;
    CInstalledVersion m_installed;
    Parts m_parts;
    std::vector<ClientVersion> m_versions;   // one per item of the version list
    bool m_versionChosen = false;            // by the user: the installed one no longer moves it
    std::string m_checked;                   // the text the findings are about
    std::vector<Finding> m_findings;
};

} // namespace kestrova
