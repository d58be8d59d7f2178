/*
 * Runs show, get, check, set and unset on one project's app_config.xml, either a file on this
 * machine or the one a client holds, reached over GUI RPC. A runner parses the arguments, then
 * finds the project and the file, and only then starts the command, since the commands rely on the
 * state that search leaves behind. Reading goes through one path for both places; writing splits
 * into a locked local save and a write done by the client. Results go to the output stream, notes
 * and errors to the error stream, and the exit status is the return value throughout.
 */
#include "appconfigcommand.h"

#include "appconfignames.h"
#include "clientoptions.h"
#include "filecommand.h"
#include "network.h"

#include "appconfig/appconfigcheck.h"
#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"
#include "document/configdocument.h"
#include "document/visibletext.h"
#include "files/configfile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace kestrova::cli {

namespace {

// These options are defined once, as the parser below and ProjectOptions, which lists them for
// other callers, have to agree on them.
const QCommandLineOption kProjectOption(QStringLiteral("project"),
                                        QStringLiteral("The project, by URL, name or folder name."),
                                        QStringLiteral("URL_OR_NAME"));
const QCommandLineOption kFileOption(QStringLiteral("file"),
                                     QStringLiteral("The app_config.xml to use (default: the project's in the data folder)."),
                                     QStringLiteral("FILE"));
const QCommandLineOption kDataDirOption(QStringLiteral("data-dir"),
                                        QStringLiteral("The client's data folder (default: the local client's)."),
                                        QStringLiteral("DIR"));
const QCommandLineOption kApplyOption(QStringLiteral("apply"),
                                      QStringLiteral("Then have the client (the local one, or the one of --host) re-read "
                                                     "its files and print its answer."));
const QCommandLineOption kVerboseOption({QStringLiteral("v"), QStringLiteral("verbose")},
                                        QStringLiteral("Print NAME=VALUE."));
const QCommandLineOption kAsSavedOption(QStringLiteral("as-saved"),
                                        QStringLiteral("Check the text a save would write instead of the file."));

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Serves a single command: FindFile or FindOnClient fills the members once, and the command
// methods then read them. It keeps a reference to the context, which must outlive it.
class CRunner
{
public:
    CRunner(const QString& command, CommandContext& context) : m_command(command), m_context(context) {}

    // The order matters: help is answered without a project, a password option is refused before
    // any file or host is touched, and the command starts only when its file is known.
    int Run(const QStringList& arguments)
    {
        QCommandLineParser parser;
        // Makes "-verbose" mean --verbose rather than a row of one-letter options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // The empty command name brings in --apply as well, so one parser serves every command.
        parser.addOptions(ProjectOptions(QString()) + QList<QCommandLineOption>{JsonOption(), kVerboseOption, kAsSavedOption});
        parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
        // The parser takes the first word for the program's name.
        if (!parser.parse(QStringList{kProgramName} + arguments)) {
            Err() << parser.errorText() << u'\n';
            return kExitBadInput;
        }
        if (parser.isSet(QStringLiteral("help"))) {
            Out() << Help();
            return kExitDone;
        }
        m_json = parser.isSet(JsonOption());
        if (!RefusePasswordOption(parser, Err()))
            return kExitBadInput;
        // With --host the finder returns its own status, as a client may be unreachable; the local
        // search can only fail as bad input.
        if (const int status = parser.isSet(HostOption()) ? FindOnClient(parser) : FindFile(parser) ? kExitDone : kExitBadInput;
            status != kExitDone)
            return status;
        if (m_command == u"show")
            return Show();
        // Without operands get prints every value, which would mean nothing without the names, so
        // they are printed even without --verbose.
        if (m_command == u"get")
            return Get(parser.positionalArguments(), parser.isSet(kVerboseOption) || parser.positionalArguments().isEmpty());
        if (m_command == u"check")
            return Check(parser.isSet(kAsSavedOption));
        if (m_command == u"set" || m_command == u"unset")
            return Edit(parser.positionalArguments(), m_command == u"set", parser.isSet(kApplyOption));
        // Reached by a command that is not one of the five, after its project was found.
        Err() << QStringLiteral("%1 does not take --project.\n").arg(m_command);
        return kExitBadInput;
    }

private:
    QTextStream& Out() { return m_context.out; }
    QTextStream& Err() { return m_context.err; }

    QString Help() const
    {
        return QStringLiteral(
                   "Usage: %1 %2 --project URL_OR_NAME [--file FILE] [--data-dir DIR] [--json] [operands]\n"
                   "       %1 %2 --project URL_OR_NAME --host HOST[:PORT] [--password-file FILE] [--json] [operands]\n\n"
                   "The command on a project's app_config.xml instead of cc_config.xml. With --host, the\n"
                   "project and its file are the client's, over GUI RPC: set and unset have the client\n"
                   "write the file with its own writer, which keeps no comment and no element it does\n"
                   "not know.\n"
                   "Names: project_max_concurrent, report_results_immediately,\n"
                   "app[NAME].FIELD (name, max_concurrent, gpu_versions.gpu_usage, gpu_versions.cpu_usage,\n"
                   "fraction_done_exact, report_results_immediately) and\n"
                   "app_version[APP/PLAN_CLASS].FIELD (app_name, plan_class, cmdline, avg_ncpus, ngpus);\n"
                   "unset app[NAME] or app_version[APP/PLAN_CLASS] removes the row. set adds a row it\n"
                   "does not find. get without NAME prints every value, NAME=VALUE.\n"
                   "set and unset --apply have the client re-read its files (read_cc_config), the file\n"
                   "changed or not, and print what it said about the project's file: \"HOST:PORT: The\n"
                   "client re-read app_config.xml: N problems\", its problem lines indented below; with\n"
                   "--json \"applied\" and \"apply\": {\"host\", \"result\", \"summary\", \"problems\"}.\n"
                   "Without --host the client is the local one (localhost), which reads the project's\n"
                   "file in its own data folder only. Exit status 1 when the client reported problems\n"
                   "or did not report re-reading the file, 3 when it could not be reached.\n\n")
                   .arg(kProgramName, m_command)
            + PasswordDetails();
    }

    // Sets m_path, and m_project if the project is found. --file wins over the project's folder,
    // and --data-dir over the local client's. False means that the reason has been printed.
    bool FindFile(const QCommandLineParser& parser)
    {
        // The context may come without this function; the folder then counts as unknown, like an
        // empty one.
        const QString localDir = m_context.dataDirectory ? m_context.dataDirectory() : QString();
        const QString dataDir = parser.isSet(kDataDirOption) ? parser.value(kDataDirOption) : localDir;
        // Whether the local client reads this folder: unknown when the
        // local client's folder is.
        m_localFolder = localDir.isEmpty() || ResolvedPath(dataDir) == ResolvedPath(localDir);
        QString error;
        // The projects are looked up even with --file, as check, the report and --apply use what
        // is known of the project.
        if (!dataDir.isEmpty()) {
            m_projects = ListProjects(dataDir, &error);
            m_project = FindProject(m_projects, parser.value(kProjectOption), &error);
        } else {
            error = QStringLiteral("the local client's data folder is not known; give --data-dir or --file");
        }
        // With an explicit file, a project that was not found is no error: the reason in `error`
        // is dropped and m_project stays null, which the later methods have to allow for.
        if (parser.isSet(kFileOption)) {
            m_path = parser.value(kFileOption);
            return true;
        }
        if (!m_project) {
            Err() << error << u'\n';
            return false;
        }
        // A project can be known and still have no usable folder; its own explanation is printed,
        // and --file remains the way to name a file.
        if (m_project->folder.isEmpty()) {
            Err() << QStringLiteral("The project %1 has no folder Kestrova may use: %2.\n")
                         .arg(VisibleText(m_project->url), m_project->folderProblem);
            return false;
        }
        m_path = QDir(m_project->folder).filePath(kAppConfigFileName);
        return true;
    }

    // Why the local client cannot tell about the file, or nothing when it
    // can: it reads the project's file in its own data folder, and its
    // answer is known by the project's name.
    QString LocalApplyRefusal() const
    {
        // Has to come first, as the path comparison below reads the project's folder.
        if (!m_project)
            return QStringLiteral("--apply without --host tells the local client about a project of its data "
                                  "folder; none was found for %1.")
                .arg(QDir::toNativeSeparators(m_path));
        // m_localFolder is false only if FindFile got a folder from dataDirectory, so the function
        // can be called here.
        if (!m_localFolder)
            return QStringLiteral("--apply without --host tells the local client, whose data folder is %1, not "
                                  "the one of --data-dir.")
                .arg(QDir::toNativeSeparators(m_context.dataDirectory()));
        // Compares resolved paths, so --file may name the project's own file in another spelling.
        // A copy elsewhere is refused, because the client would re-read its own file and not the
        // one just edited.
        const QString own = QDir(m_project->folder).filePath(kAppConfigFileName);
        if (ResolvedPath(m_path) != ResolvedPath(own))
            return QStringLiteral("--apply without --host tells the local client, which reads %1, not %2.")
                .arg(QDir::toNativeSeparators(own), QDir::toNativeSeparators(m_path));
        return {};
    }

    // --host: the project of the client's state and its file there.
    int FindOnClient(const QCommandLineParser& parser)
    {
        // Both options name places on this machine, while the file wanted is the client's.
        if (parser.isSet(kFileOption) || parser.isSet(kDataDirOption)) {
            Err() << QStringLiteral("--host reads the project's file from the client: it takes neither --file nor "
                                    "--data-dir.\n");
            return kExitBadInput;
        }
        // A context without a network function gets the message below; a function that returns
        // null gets just the status here.
        m_network = m_context.network ? m_context.network(m_context) : nullptr;
        if (!m_network) {
            if (!m_context.network)
                Err() << QStringLiteral("This build of %1 has no GUI RPC.\n").arg(kProgramName);
            return kExitProblems;
        }
        if (!m_network->Read(parser))
            return kExitBadInput;
        // One project's file is read and written, and Host() names a single client, so several
        // hosts are refused.
        if (m_network->Hosts() != 1) {
            Err() << QStringLiteral("--project takes one --host.\n");
            return kExitBadInput;
        }
        // Opens the connection which the later read and write of the file use again.
        if (const int status = m_network->ReadProjects(m_projects); status != kExitDone)
            return status;
        QString error;
        m_project = FindProject(m_projects, parser.value(kProjectOption), &error);
        if (!m_project) {
            Err() << m_network->Host() << QStringLiteral(": ") << VisibleText(error) << u'\n';
            return kExitBadInput;
        }
        // Not a path but a description for messages and the report. Nothing may open it, which is
        // why Bytes and Edit look at m_remote first.
        m_path = QStringLiteral("app_config.xml of %1 on %2").arg(m_project->url, m_network->Host());
        // Set last, once both the project and the network are there: code that finds m_remote true
        // uses the two without a null check.
        m_remote = true;
        return kExitDone;
    }

    // The file's bytes, or none for a file that does not exist yet.
    int Bytes(std::optional<QByteArray>& bytes)
    {
        // The client finds the file by the project's URL; no folder is involved.
        if (m_remote)
            return m_network->ReadAppConfig(m_project->url, bytes);
        return FileBytes(ReadConfigFile(m_path), bytes);
    }

    // What a read of the file found, as Bytes gives it.
    int FileBytes(const FileContent& content, std::optional<QByteArray>& bytes)
    {
        bytes = content.Bytes();
        // A missing file is a success with no bytes, so that set can create it. A file that exists
        // but cannot be read is an error, or an edit would start from nothing and replace it.
        if (content.IsRead() || content.IsMissing())
            return kExitDone;
        Err() << QStringLiteral("Failed to load %1: %2\n").arg(m_path, content.error);
        return kExitBadInput;
    }

    // A file that does not exist yet is an empty one.
    int Load(CAppConfigDocument& document, std::optional<QByteArray>* original = nullptr,
             const FileContent* read = nullptr)
    {
        // With `read` given, as from a save under its lock, those bytes are used and the file is
        // not read a second time: the edit then applies to exactly what the save found.
        std::optional<QByteArray> bytes;
        if (const int status = read ? FileBytes(*read, bytes) : Bytes(bytes); status != kExitDone)
            return status;
        // Handed out before parsing, and left empty for a missing file, which is how EditOnClient
        // tells that the file is new.
        if (original)
            *original = bytes;
        if (!bytes)
            return kExitDone;
        QString error;
        if (!document.Parse(std::string_view(bytes->constData(), std::size_t(bytes->size())), &error)) {
            Err() << QStringLiteral("Failed to load %1: %2\n").arg(m_path, error);
            return kExitBadInput;
        }
        // Tells what a save would alter beyond the user's edit. The notes go to the error stream
        // so that the XML or JSON on the output stream stays whole.
        for (const QString& note : document.ChangesOnSave(std::string_view(bytes->constData(), std::size_t(bytes->size()))))
            Err() << QStringLiteral("note: ") << VisibleText(note) << u'\n';
        return kExitDone;
    }

    // The JSON object of a command's result: the file, and with --host
    // the client and the project.
    QJsonObject Report() const
    {
        QJsonObject report{{QStringLiteral("file"), m_path}};
        if (m_remote)
            report.insert(QStringLiteral("host"), m_network->Host());
        // With --file there may be no project, and a project may have no known URL; the key is
        // then left out rather than written empty.
        if (m_project && !m_project->url.isEmpty())
            report.insert(QStringLiteral("project"), m_project->url);
        return report;
    }

    // Prints the document as it would be saved, not the file's own bytes, so the layout can differ
    // from the file. A file that does not exist shows as an empty document.
    int Show()
    {
        CAppConfigDocument document;
        if (const int status = Load(document); status != kExitDone)
            return status;
        Out() << Q(document.Render());
        return kExitDone;
    }

    // All names are parsed before the file is loaded, so one bad name ends the command with no
    // value printed.
    int Get(const QStringList& names, bool verbose)
    {
        QList<QPair<QString, QString>> wanted;
        CAppConfigDocument document;
        std::vector<AppConfigName> parsed;
        for (const QString& text : names) {
            QString error;
            const auto name = ParseAppConfigName(text, error);
            // A name may stand for a whole row, which unset can remove but which has no single
            // value: "get app[x]" is answered with "get takes a field: app[x].FIELD".
            if (!name || name->field.empty()) {
                Err() << (name ? QStringLiteral("get takes a field: %1.FIELD").arg(text) : error) << u'\n';
                return kExitBadInput;
            }
            parsed.push_back(*name);
        }
        if (const int status = Load(document); status != kExitDone)
            return status;
        if (names.isEmpty()) {
            wanted = AllAppConfigValues(document);
        } else {
            // parsed[i] belongs to names[i], since a name that fails to parse has already ended
            // the command. The values come out in the order asked for, under the names as typed.
            for (qsizetype i = 0; i < names.size(); ++i)
                wanted.append({names[i], AppConfigValue(document, parsed[std::size_t(i)])});
        }
        QJsonArray list;
        for (const auto& [name, value] : wanted) {
            // The JSON carries the value unchanged; the text output passes it through VisibleText
            // first.
            list.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
            // For a value of 4, plain output is "4" and verbose output "project_max_concurrent=4".
            if (!m_json)
                Out() << (verbose ? name + u'=' : QString()) << VisibleText(value) << u'\n';
        }
        if (m_json) {
            QJsonObject report = Report();
            report.insert(QStringLiteral("options"), list);
            Out() << JsonLine(report);
        }
        return kExitDone;
    }

    // Checks either the file's own text or, with --as-saved, the text a save would write. The
    // first goes to the checker without being parsed here, so a malformed file can be reported as
    // findings; the second needs a document, so such a file already fails in Load.
    int Check(bool asSaved)
    {
        std::string text;
        if (asSaved) {
            CAppConfigDocument document;
            if (const int status = Load(document); status != kExitDone)
                return status;
            text = document.Render();
        } else {
            std::optional<QByteArray> bytes;
            if (const int status = Bytes(bytes); status != kExitDone)
                return status;
            // Unlike in Load, a missing file is an error here, as there is no text to check. With
            // --as-saved it is an empty document instead.
            if (!bytes) {
                Err() << QStringLiteral("Failed to load %1: %2\n")
                             .arg(m_path, m_remote ? QStringLiteral("the client has none") : QStringLiteral("cannot read it"));
                return kExitBadInput;
            }
            text = bytes->toStdString();
        }
        // m_project may be null after --file; the file is then checked without the client's
        // applications.
        const std::vector<Finding> findings = CheckAppConfig(text, m_project);
        const bool problems = HasProblems(findings);
        QJsonArray list;
        for (const Finding& f : findings) {
            list.append(QJsonObject{{QStringLiteral("line"), f.line},
                                    {QStringLiteral("element"), f.element},
                                    {QStringLiteral("severity"), SeverityName(f.severity)},
                                    {QStringLiteral("message"), f.message}});
            // The last three texts are filled in by one call, so a "%1" inside an element or a
            // message is printed as it stands and not taken for a placeholder.
            if (!m_json)
                Out() << QStringLiteral("line %1: %2: %3: %4\n")
                             .arg(f.line)
                             .arg(VisibleText(f.element), SeverityName(f.severity), VisibleText(f.message));
        }
        if (m_json) {
            QJsonObject report = Report();
            // Tells a reader of the JSON whether the client's applications were there to check
            // against; the text output says the same in its closing line.
            report.insert(QStringLiteral("state_known"), m_project && !m_project->url.isEmpty());
            report.insert(QStringLiteral("problems"), problems);
            report.insert(QStringLiteral("findings"), list);
            Out() << JsonLine(report);
        } else {
            // The closing line goes to the error stream, leaving the output stream to the
            // findings.
            Err() << (findings.empty() ? QStringLiteral("Nothing to report.")
                                       : QStringLiteral("%1 finding(s)").arg(findings.size()))
                  << (m_project && !m_project->url.isEmpty()
                          ? QString()
                          : QStringLiteral(" (the client's applications are not known: not checked against them)"))
                  << u'\n';
        }
        // Findings alone do not make the command fail: those that HasProblems does not count are
        // listed, and the status is still kExitDone.
        return problems ? kExitProblems : kExitDone;
    }

    // Handles set and unset: refuse what cannot work, edit and save, then tell the client if
    // asked. A failed edit returns before anything is reported as saved or sent on to be applied.
    int Edit(const QStringList& operands, bool set, bool apply)
    {
        if (operands.isEmpty()) {
            Err() << QStringLiteral("%1 needs %2.\n").arg(m_command, set ? QStringLiteral("NAME=VALUE") : QStringLiteral("NAME"));
            return kExitBadInput;
        }
        // Settled before the edit, so that an --apply which cannot work leaves the file as it was.
        // With --host the network is there already.
        if (apply && !m_remote) {
            if (const QString why = LocalApplyRefusal(); !why.isEmpty()) {
                Err() << why << u'\n';
                return kExitBadInput;
            }
            m_network = m_context.network ? m_context.network(m_context) : nullptr;
            if (!m_network) {
                if (!m_context.network)
                    Err() << QStringLiteral("This build of %1 has no GUI RPC.\n").arg(kProgramName);
                return kExitProblems;
            }
            // No --host was given, so the address has to be set to the local client before
            // ApplyAppConfig connects.
            m_network->UseLocalClient();
        }
        bool changed = false;
        // Both ways return kExitDone for an edit that changed nothing; `changed` tells the two
        // cases apart.
        if (const int status = m_remote ? EditOnClient(operands, set, changed) : EditFile(operands, set, changed);
            status != kExitDone)
            return status;
        QJsonObject report = Report();
        report.insert(QStringLiteral("changed"), changed);
        if (!m_json)
            Out() << (changed ? QStringLiteral("saved: ") : QStringLiteral("unchanged: ")) << m_path << u'\n';
        int status = kExitDone;
        // m_project is not null here: LocalApplyRefusal has turned that case away, and
        // FindOnClient does not succeed without a project.
        if (apply)
            // Unchanged too: a rerun after a failed apply tells the client.
            status = m_network->ApplyAppConfig(m_project->name, m_json, report);
        // Printed after the apply, so that a single object holds both the save and the client's
        // answer. The status is then the apply's: a saved file the client has problems with still
        // ends in kExitProblems.
        if (m_json)
            Out() << JsonLine(report);
        return status;
    }

    // The file as it is now (as `read` found it, else read here), and the
    // document with every operand applied.
    int LoadAndEdit(CAppConfigDocument& document, std::optional<QByteArray>& original, const QStringList& operands,
                    bool set, const FileContent* read = nullptr)
    {
        if (const int status = Load(document, &original, read); status != kExitDone)
            return status;
        // Operands are applied in the order given, each to the result of those before it. The
        // first that fails ends the edit and the callers write nothing, so a list of three with a
        // bad third changes nothing.
        for (const QString& operand : operands) {
            if (QString error; !EditAppConfig(document, operand, set, error)) {
                Err() << error << u'\n';
                return kExitBadInput;
            }
        }
        return kExitDone;
    }

    // The editing happens inside the callback that SaveConfigFile is given. The callback keeps its
    // own status in a local, because all it can return to the save is a text or nothing.
    int EditFile(const QStringList& operands, bool set, bool& changed)
    {
        // The file is read, edited and replaced under its save lock, as for
        // cc_config.xml; a failure on the way has its own status.
        int status = kExitDone;
        SaveRequest request;
        // Gets the file as the save found it. Returning nothing gives up the save, after the
        // reason was printed and put in `status`.
        request.text = [&](const FileContent& now) -> std::optional<std::string> {
            CAppConfigDocument document;
            std::optional<QByteArray> original;
            status = LoadAndEdit(document, original, operands, set, &now);
            if (status != kExitDone)
                return std::nullopt;
            return document.Render();
        };
        const FileResult saved = SaveConfigFile(m_path, request);
        // Looked at before the save's result: an edit that failed has printed its message, and a
        // second one about the save would hide the cause.
        if (status != kExitDone)
            return status;
        if (!saved) {
            Err() << saved.Message(QStringLiteral("save"), m_path) << u'\n';
            return saved.ExitStatus();
        }
        // A save that succeeds with any other outcome is reported as "unchanged".
        changed = saved.outcome == FileOutcome::Written;
        return kExitDone;
    }

    // The client's file, edited here and written by the client. The client
    // writes its own form of whatever it is sent, so the file counts as
    // changed when the client reads the edited text otherwise than its
    // file, not when the texts differ.
    int EditOnClient(const QStringList& operands, bool set, bool& changed)
    {
        CAppConfigDocument document;
        std::optional<QByteArray> original;
        if (const int status = LoadAndEdit(document, original, operands, set); status != kExitDone)
            return status;
        // A file the client does not have yet counts as changed even if the edit leaves the
        // document empty. The test for it comes first, as the comparison reads the original bytes.
        changed = !original || !document.ChangesOnSave(std::string_view(original->constData(), std::size_t(original->size()))).empty();
        if (!changed)
            return kExitDone;
        // Said only when a write follows, and before it, so the user learns of the losses even if
        // the write then fails.
        Err() << QStringLiteral("note: %1 writes app_config.xml with its own writer: comments and elements it does not "
                                "know are not kept, and an application without GPU shares gets gpu_usage 0, which "
                                "it reports as a problem.\n")
                     .arg(m_network->Host());
        return m_network->WriteAppConfig(m_project->url, QByteArray::fromStdString(document.Render()));
    }

    QString m_command;
    // Held by reference: the output streams and the functions for the data folder and the network
    // belong to the caller.
    CommandContext& m_context;
    bool m_json = false;
    std::vector<ClientProject> m_projects;
    // Points into m_projects, so that vector must not change once the project is found. Null when
    // --file is used and no project matched.
    const ClientProject* m_project = nullptr;
    QString m_path;               // the file, or with --host what names it in messages
    bool m_remote = false;        // --host: the client's file over GUI RPC
    bool m_localFolder = false;   // the data folder is the local client's, or that one is not known
    // Set with --host, or by Edit for --apply on the local client; null otherwise.
    std::unique_ptr<INetwork> m_network;
};

} // namespace

// The same five commands that Run carries out. A command added to one place has to be added to the
// other.
bool TakesProject(const QString& command)
{
    return QStringList{QStringLiteral("show"), QStringLiteral("get"), QStringLiteral("set"), QStringLiteral("unset"),
                       QStringLiteral("check")}
        .contains(command);
}

QList<QCommandLineOption> ProjectOptions(const QString& command)
{
    QList<QCommandLineOption> options{kProjectOption, kFileOption, kDataDirOption};
    // An empty name stands for all commands, as Run uses it; otherwise --apply is listed for the
    // two commands that write.
    if (command.isEmpty() || command == u"set" || command == u"unset")
        options << kApplyOption;
    return options + ClientOptions();
}

// Looks at the raw arguments, before any parser has run, to tell whether a command is about a
// project's file. Both "--project NAME" and "--project=NAME" count.
bool WantsProject(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // What follows "--" is an operand, so a "--project" after it does not choose this form of
        // the command.
        if (argument == u"--")
            return false;
        if (argument == u"--project" || argument.startsWith(u"--project="))
            return true;
    }
    return false;
}

// The runner lives for this one call, and an RPC connection it opened ends with it.
int RunAppConfigCommand(const QString& command, const QStringList& arguments, CommandContext& context)
{
    return CRunner(command, context).Run(arguments);
}

} // namespace kestrova::cli
