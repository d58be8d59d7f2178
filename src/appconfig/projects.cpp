/*
 * Builds the list of projects from the client's state file, or from the folders in projects/ when
 * that file is missing, and picks from such a list the one a user means. ListProjects loads the
 * file and hands its text to ReadClientState, which walks it token by token, hangs each app and
 * version on the project read last and derives each folder from the URL. FindProject searches a
 * finished list and returns a pointer into it, so the vector must outlive the result. Failures
 * come back as an empty result with the reason in `error`, which may be null.
 */
#include "projects.h"

#include "catalogue/clientxml.h"
#include "document/clientvalue.h"
#include "document/xmlnesting.h"
#include "document/xmltext.h"
#include "files/configfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kestrova {

namespace {

// A URL as a user may type it: without the scheme and the last '/'.
QString Bare(QString url)
{
    // FindProject puts both sides of its comparison through this, so "Host/A/" as typed and
    // "host/a" as stored meet as "host/a".
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        url = url.mid(scheme + 3);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    // The path is lowered along with the host, so two URLs that differ only in case count as the
    // same project.
    return url.toLower();
}

} // namespace

bool ClientProject::HasApp(const std::string& app) const
{
    return std::find(apps.begin(), apps.end(), app) != apps.end();
}

bool ClientProject::HasVersion(const std::string& app, const std::string& planClass) const
{
    // An empty planClass is compared like any other, so it finds just the version stored without
    // one.
    return std::find(versions.begin(), versions.end(), ProjectVersion{app, planClass}) != versions.end();
}

QString ProjectFolderName(const QString& url)
{
    // The rule works on bytes, not characters: a letter that takes two bytes in UTF-8 becomes two
    // '_'.
    QByteArray in = url.toUtf8();
    const qsizetype scheme = in.indexOf("://");
    if (scheme >= 0)
        in = in.mid(scheme + 3);
    QByteArray out;
    out.reserve(in.size());
    // as_const keeps the loop from detaching the byte array, which a range-for over a non-const Qt
    // container may do.
    for (const char c : std::as_const(in)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                       || c == '-' || c == '_';
        out += kept ? c : '_';
    }
    // One '_' goes, not all: "host/a/" becomes "host_a_" and then "host_a", while "host/a//" ends
    // as "host_a_".
    if (out.endsWith('_'))
        out.chop(1);
    return QString::fromLatin1(out);
}

QString ProjectFolderProblem(const QString& name)
{
    // Only letters, digits, '.', '-' and '_' are left: no separator, but
    // the names of the folder itself and of the one above it.
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("its URL gives the folder name \"%1\", which is no folder in projects/").arg(name);
    // The name is pure ASCII by now, so its length in characters is also its length in bytes.
    if (name.size() > 255)
        return QStringLiteral("its URL gives a folder name longer than 255 characters");
    return {};
}

std::optional<std::vector<ClientProject>> ReadClientState(const std::string& text, const QString& dataDir,
                                                          QString* error)
{
    // Returns nullopt so that each check below can report and leave in one statement.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("client_state.xml: ") + why;
        return std::nullopt;
    };
    // Tested before the text is copied and scanned, so an oversized state costs no second buffer.
    if (qint64(text.size()) > kMaxClientStateBytes)
        return fail(QStringLiteral("larger than %1 MB").arg(kMaxClientStateBytes / (1024 * 1024)));
    // The nesting limit of every file the editor reads; the walk below
    // needs no tree, so it reads the text as the client reads its own
    // state file, one token at a time.
    std::string padded = text;
    padded.append(5, '\0');
    if (const std::size_t deep = FindDeepNesting(padded.c_str(), false, kMaxNesting); deep != std::string::npos)
        return fail(QStringLiteral("nested too deeply at line %1")
                        .arg(std::count(text.begin(), text.begin() + std::ptrdiff_t(deep), '\n') + 1));
    CClientXmlReader xml(text);
    if (!xml.ParseStart("client_state"))
        return fail(QStringLiteral("no <client_state> element"));

    std::vector<ClientProject> projects;
    const QDir projectsDir(QDir(dataDir).filePath(QStringLiteral("projects")));
    // Reads the children of the current element named in `wanted` up to
    // its end tag, skipping the others.
    const auto readChildren = [&](std::string_view end, std::initializer_list<std::pair<const char*, std::string*>> wanted) {
        // Text that runs out here returns without the end tag; the outer loop must still meet
        // </client_state> before any project is handed out.
        while (xml.NextTag()) {
            if (!xml.IsTag())
                continue;
            if (xml.Tag() == end)
                return;
            bool taken = false;
            // Each wanted name is tried on the current tag. An element that occurs twice leaves
            // its last value, as every successful read overwrites the string.
            for (const auto& [name, out] : wanted) {
                const CClientXmlReader::Value value = xml.ParseText(name);
                if (value.outcome == CClientXmlReader::Outcome::Read) {
                    *out = std::string(TrimBlanks(value.text));
                    taken = true;
                    break;
                }
            }
            // Passing over the whole element keeps a nested child with a wanted name from being
            // taken for a child of this one.
            if (!taken)
                xml.SkipElement();
        }
    };
    // The client gives an app and an app version to the project before it.
    bool whole = false;
    while (xml.NextTag()) {
        if (!xml.IsTag())
            continue;
        const std::string tag = xml.Tag();
        if (tag == "/client_state") {
            whole = true;
            break;
        }
        if (tag == "project") {
            std::string url, name;
            readChildren("/project", {{"master_url", &url}, {"project_name", &name}});
            ClientProject project;
            project.url = QString::fromStdString(url);
            project.name = QString::fromStdString(name);
            const QString folder = ProjectFolderName(project.url);
            project.folderProblem = ProjectFolderProblem(folder);
            // A project whose URL gives no usable folder is still listed, with an empty folder and
            // the reason, since the apps that follow must have it as back() and not fall to the
            // project before.
            if (project.folderProblem.isEmpty())
                project.folder = projectsDir.filePath(folder);
            projects.push_back(std::move(project));
        } else if (tag == "app") {
            std::string app;
            readChildren("/app", {{"name", &app}});
            // Apps that come before any project, have no name or repeat one already held are
            // dropped.
            if (!projects.empty() && !app.empty() && !projects.back().HasApp(app))
                projects.back().apps.push_back(std::move(app));
        } else if (tag == "app_version") {
            ProjectVersion version;
            readChildren("/app_version", {{"app_name", &version.app}, {"plan_class", &version.planClass}});
            // Versions that differ only in elements not read here, such as two releases with the
            // same app and plan class, collapse into one.
            if (!projects.empty() && !version.app.empty() && !projects.back().HasVersion(version.app, version.planClass))
                projects.back().versions.push_back(std::move(version));
        } else {
            xml.SkipElement();
        }
    }
    // A state cut short (the client writing it, a full disk) is not
    // trusted for names.
    if (!whole)
        return fail(QStringLiteral("ends before </client_state>"));
    return projects;
}

std::vector<ClientProject> ListProjects(const QString& dataDir, QString* error)
{
    const FileContent state = ReadConfigFile(QDir(dataDir).filePath(QStringLiteral("client_state.xml")), kMaxClientStateBytes);
    // Only a missing state file leads to the folder listing. One that exists but cannot be read or
    // parsed gives no projects and an error, rather than a list without URLs and apps.
    if (state.IsRead()) {
        if (auto projects = ReadClientState(state.bytes.toStdString(), dataDir, error))
            return std::move(*projects);
        return {};
    }
    if (!state.IsMissing()) {
        if (error)
            *error = state.error;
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
        // Projects listed from folders alone have no URL, hence the test before comparing. The
        // folder name below is matched with its case, unlike URL and name.
        const bool byUrl = !p.url.isEmpty() && Bare(p.url) == Bare(wanted);
        const bool byName = !p.name.isEmpty() && p.name.compare(wanted, Qt::CaseInsensitive) == 0;
        const bool byFolder = QFileInfo(p.folder).fileName() == wanted;
        // One entry per project however many ways it matched, so the size of `found` counts
        // projects.
        if (byUrl || byName || byFolder)
            found.push_back(&p);
    }
    // Parts are tried only when nothing matched in full: with projects "Alpha" and "Alpha Test",
    // "alpha" picks the first instead of being ambiguous.
    if (found.empty()) {
        // Else a part of one name or URL, where only one has it.
        for (const ClientProject& p : projects) {
            if ((!p.name.isEmpty() && p.name.contains(wanted, Qt::CaseInsensitive))
                || (!p.url.isEmpty() && p.url.contains(wanted, Qt::CaseInsensitive)))
                found.push_back(&p);
        }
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
