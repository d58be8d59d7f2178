#pragma once

// A project's app_config.xml as an editable model: the project-wide
// values, a table of applications (app) and one of plan-class versions
// (app_version), each value as the client reads it. What no field edits
// (unknown elements, comments, attributes, text) is kept where it stood: a
// comment or other node before a row's element goes with that row, the
// rest of the root after the rows, and each row keeps its own. A save
// writes the fields in the catalogue's order, in the same fixed form as
// cc_config.xml (four blanks per level, the platform's line ends).

#include "appconfigfields.h"

#include "files/configfile.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

namespace kestrova {

inline const QString kAppConfigFileName = QStringLiteral("app_config.xml");

// One row: its values by field path, what else the element held, and
// the nodes that stood before it in the root.
struct AppConfigRow
{
    FieldValues values;
    // A copy of the element less the children a field reads; null when
    // nothing is left. A structure (gpu_versions) stays in it when it
    // holds more than its fields.
    std::shared_ptr<TiXmlElement> kept;
    std::vector<std::shared_ptr<TiXmlNode>> before;
};

class CAppConfigDocument
{
public:
    CAppConfigDocument();
    ~CAppConfigDocument();
    CAppConfigDocument(const CAppConfigDocument&);
    CAppConfigDocument& operator=(const CAppConfigDocument&);

    // An empty file: no values, no rows.
    void Clear();

    // Reads a file's bytes. False with `error` set when it is no XML (or
    // nests too deeply) or its first element is not app_config; the model
    // is then unchanged.
    bool Parse(std::string_view bytes, QString* error);
    // The same for a file; a missing file is an error too.
    bool Load(const QString& path, QString* error);

    // The project-wide values (section "").
    FieldValues& Project() { return m_project; }
    const FieldValues& Project() const { return m_project; }
    // The rows of "app" or "app_version".
    std::vector<AppConfigRow>& Rows(std::string_view table);
    const std::vector<AppConfigRow>& Rows(std::string_view table) const;

    // The whole file as a save writes it.
    std::string Render() const;
    // Whether Parse takes `content`: a file it does not is kept as a backup
    // before a save replaces it (SaveRequest::loadable).
    static bool IsLoadable(const QByteArray& content);

    // What the client would read differently from the rendered file than
    // from `original` (the text the model was loaded from): one line each,
    // "line 3: app[1].gpu_versions.gpu_usage: the client reads ... now;
    // after a save it reads ...". Empty when a save changes nothing.
    std::vector<QString> ChangesOnSave(std::string_view original) const;

private:
    std::unique_ptr<TiXmlDocument> m_kept;   // the document less the rows and values
    FieldValues m_project;
    std::vector<AppConfigRow> m_apps;
    std::vector<AppConfigRow> m_versions;
};

} // namespace kestrova
