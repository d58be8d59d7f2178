#pragma once

// The controls of one app_config.xml: the project's values, one control
// each, a table of applications (app) and a table of plan-class versions
// (app_version), with the application and plan-class names of the
// project offered from the client's state. Every control comes from the
// field catalogue (AppConfigFields); the model (CAppConfigDocument) keeps
// what no control edits.

#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"

#include <QStringList>
#include <QWidget>

#include <map>
#include <string>
#include <string_view>

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace kestrova {

class CAppConfigEditor : public QWidget
{
    Q_OBJECT

public:
    explicit CAppConfigEditor(QWidget* parent = nullptr);

    // Shows `document`, offering the names of `project` (none: no names).
    void Show(const CAppConfigDocument& document, const ClientProject* project);
    // The document with what the controls hold; false with the refusals
    // listed (the refused values are left as they were).
    bool Read(QStringList& refusals);
    const CAppConfigDocument& Document() const { return m_document; }

    QTableWidget* Table(std::string_view table) const;
    QLineEdit* ProjectField(const std::string& path) const;

private:
    void FillTable(std::string_view table);
    void AddRow(std::string_view table);
    void RemoveRow(std::string_view table);
    QStringList Offered(std::string_view table, const std::string& field) const;

    CAppConfigDocument m_document;
    const ClientProject* m_project = nullptr;
    std::map<std::string, QLineEdit*> m_projectFields;
    std::map<std::string, QCheckBox*> m_projectFlags;
    QTableWidget* m_apps = nullptr;
    QTableWidget* m_versions = nullptr;
};

} // namespace kestrova
