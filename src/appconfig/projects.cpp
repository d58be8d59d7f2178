#include "projects.h"

#include "document/clientvalue.h"
#include "document/xmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tinyxml.h>

#include <algorithm>

namespace kestrova {

namespace {

std::string ChildText(const TiXmlElement& element, const char* name)
{
    const TiXmlElement* child = element.FirstChildElement(name);
    if (!child)
        return {};
    const ElementValue value = ReadElementValue(*child);
    return value.shape == ElementValue::Shape::Text ? std::string(TrimBlanks(value.text)) : std::string();
}

// A URL as a user may type it: without the scheme and the last '/'.
QString Bare(QString url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        url = url.mid(scheme + 3);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url.toLower();
}

} // namespace

bool ClientProject::HasApp(const std::string& app) const
{
    return std::find(apps.begin(), apps.end(), app) != apps.end();
}

bool ClientProject::HasVersion(const std::string& app, const std::string& planClass) const
{
    return std::find(versions.begin(), versions.end(), ProjectVersion{app, planClass}) != versions.end();
}

QString ProjectFolderName(const QString& url)
{
    QByteArray in = url.toUtf8();
    const qsizetype scheme = in.indexOf("://");
    if (scheme >= 0)
        in = in.mid(scheme + 3);
    QByteArray out;
    out.reserve(in.size());
    for (const char c : std::as_const(in)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                       || c == '-' || c == '_';
        out += kept ? c : '_';
    }
    if (out.endsWith('_'))
        out.chop(1);
    return QString::fromLatin1(out);
}

std::optional<std::vector<ClientProject>> ReadClientState(const std::string& text, const QString& dataDir,
                                                          QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("client_state.xml: ") + why;
        return std::nullopt;
    };
    if (qint64(text.size()) > kMaxClientStateBytes)
        return fail(QStringLiteral("larger than %1 MB").arg(kMaxClientStateBytes / (1024 * 1024)));
    TiXmlDocument document;
    std::string refusal;
    if (!ParseText(document, text, false, refusal))
        return fail(refusal.empty() ? QStringLiteral("not well-formed XML") : QString::fromStdString(refusal));
    const TiXmlElement* root = FirstTopLevelElement(document);
    if (!root || root->ValueStr() != "client_state")
        return fail(QStringLiteral("no <client_state> element"));

    std::vector<ClientProject> projects;
    const QDir projectsDir(QDir(dataDir).filePath(QStringLiteral("projects")));
    // The client gives an app and an app version to the project before it.
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string& name = e->ValueStr();
        if (name == "project") {
            ClientProject project;
            project.url = QString::fromStdString(ChildText(*e, "master_url"));
            project.name = QString::fromStdString(ChildText(*e, "project_name"));
            project.folder = projectsDir.filePath(ProjectFolderName(project.url));
            projects.push_back(std::move(project));
        } else if (name == "app" && !projects.empty()) {
            std::string app = ChildText(*e, "name");
            if (!app.empty() && !projects.back().HasApp(app))
                projects.back().apps.push_back(std::move(app));
        } else if (name == "app_version" && !projects.empty()) {
            ProjectVersion version{ChildText(*e, "app_name"), ChildText(*e, "plan_class")};
            if (!version.app.empty() && !projects.back().HasVersion(version.app, version.planClass))
                projects.back().versions.push_back(std::move(version));
        }
    }
    return projects;
}

std::vector<ClientProject> ListProjects(const QString& dataDir, QString* error)
{
    QFile file(QDir(dataDir).filePath(QStringLiteral("client_state.xml")));
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > kMaxClientStateBytes) {
            if (error)
                *error = QStringLiteral("client_state.xml: larger than %1 MB").arg(kMaxClientStateBytes / (1024 * 1024));
            return {};
        }
        const QByteArray bytes = file.readAll();
        if (auto projects = ReadClientState(bytes.toStdString(), dataDir, error))
            return std::move(*projects);
        return {};
    }
    // No state to read: the project folders alone.
    std::vector<ClientProject> projects;
    const QDir projectsDir(QDir(dataDir).filePath(QStringLiteral("projects")));
    for (const QFileInfo& info : projectsDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        ClientProject project;
        project.folder = info.absoluteFilePath();
        project.name = info.fileName();
        projects.push_back(std::move(project));
    }
    if (projects.empty() && error)
        *error = QStringLiteral("no client_state.xml and no project folders in ") + dataDir;
    return projects;
}

const ClientProject* FindProject(const std::vector<ClientProject>& projects, const QString& urlOrName, QString* error)
{
    const QString wanted = urlOrName.trimmed();
    std::vector<const ClientProject*> found;
    for (const ClientProject& p : projects) {
        const bool byUrl = !p.url.isEmpty() && Bare(p.url) == Bare(wanted);
        const bool byName = !p.name.isEmpty() && p.name.compare(wanted, Qt::CaseInsensitive) == 0;
        const bool byFolder = QFileInfo(p.folder).fileName() == wanted;
        if (byUrl || byName || byFolder)
            found.push_back(&p);
    }
    if (found.size() == 1)
        return found.front();
    if (error) {
        QStringList known;
        for (const ClientProject& p : projects)
            known << (p.url.isEmpty() ? p.name : p.url);
        *error = found.empty() ? QStringLiteral("no project %1; the client has: %2")
                                     .arg(wanted, known.isEmpty() ? QStringLiteral("none") : known.join(QStringLiteral(", ")))
                               : QStringLiteral("%1 names more than one project").arg(wanted);
    }
    return nullptr;
}

} // namespace kestrova
