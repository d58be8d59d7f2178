#pragma once

// The projects a client is attached to, from its data folder: their URLs,
// names and folders, and from client_state.xml the applications and the
// plan classes of their versions, which an app_config.xml names.

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace kestrova {

struct ProjectVersion
{
    std::string app;
    std::string planClass;   // empty for a version without one
    friend bool operator==(const ProjectVersion&, const ProjectVersion&) = default;
};

struct ClientProject
{
    QString url;        // master_url as the client keeps it
    QString name;       // project_name; may be empty
    QString folder;     // the project's folder in the data folder; empty when its URL gives none (folderProblem)
    QString folderProblem;   // why the URL gives no folder of projects/ the client would use
    std::vector<std::string> apps;
    std::vector<ProjectVersion> versions;   // each app and plan class once
    bool HasApp(const std::string& app) const;
    bool HasVersion(const std::string& app, const std::string& planClass) const;
};

// The folder name the client gives a project (escape_project_url): the
// URL after its "://", every byte other than an ASCII letter or digit,
// '.', '-' and '_' made '_', and a last '_' dropped.
QString ProjectFolderName(const QString& url);

// Why `name` (from ProjectFolderName) names no folder in projects/: empty,
// "." or "..", longer than a file name may be. Empty when it is one.
QString ProjectFolderProblem(const QString& name);

// The projects of client_state.xml's text, in its order, with folders
// below `dataDir`. None with `error` set when it is not read (no XML,
// nested too deeply, larger than the limit, no client_state root).
std::optional<std::vector<ClientProject>> ReadClientState(const std::string& text, const QString& dataDir,
                                                          QString* error);

// The projects of the data folder `dataDir`: those of its
// client_state.xml; without one, the folders in its projects/ folder
// (named by folder, no URL, no applications known).
std::vector<ClientProject> ListProjects(const QString& dataDir, QString* error);

// The project a user means by `urlOrName`: its URL (with or without the
// scheme and the last '/'), its name (without regard to case) or its
// folder name; failing those, a part of one project's name or URL alone
// ("einstein"). Null when none or more than one matches.
const ClientProject* FindProject(const std::vector<ClientProject>& projects, const QString& urlOrName,
                                 QString* error);

// The largest client_state.xml read: a client of many projects writes a
// few megabytes.
inline constexpr qint64 kMaxClientStateBytes = 64 * 1024 * 1024;

} // namespace kestrova
