/*
 * Checks one configuration file against one client version and reports the findings as text or
 * JSON. The version is settled first, then the text: the file's raw bytes, or with --as-saved what
 * the editor would write, along with the changes that saving makes. Both texts go through the same
 * check, and the findings for a rendered text are then placed on the file's own lines. Findings go
 * to stdout and the summary to stderr, while the exit status depends on whether any finding counts
 * as a problem.
 */
#include "checkcommand.h"

#include "files/configfile.h"

#include "catalogue/check.h"
#include "document/visibletext.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>

#include <utility>

namespace kestrova::cli {

namespace {

const QCommandLineOption kVersionOption(QStringLiteral("client-version"),
                                        QStringLiteral("The client version to check for (default: the installed "
                                                       "client's, else the newest known)."),
                                        QStringLiteral("VERSION"));
const QCommandLineOption kAsSavedOption(QStringLiteral("as-saved"),
                                        QStringLiteral("Check the file as the editor would save it, not as it is."));

// "7.20.5"; a series alone ("8.2") means the last release of it the
// check knows, else its first.
std::optional<ClientVersion> ReadVersion(const QString& text)
{
    std::optional<ClientVersion> version = ClientVersion::Parse(text.toStdString());
    // One dot means a series. The loop runs on after a match, so the last known release of the
    // series wins, which relies on KnownVersions being in ascending order. A text with two dots,
    // such as 7.20.5, is taken as it is.
    if (version && text.count(u'.') == 1) {
        for (const ClientVersion& known : KnownVersions()) {
            if (known.major == version->major && known.minor == version->minor)
                version = known;
        }
    }
    return version;
}

} // namespace

QString CCheckCommand::Description() const
{
    return QStringLiteral("Report what a BOINC client of a given version will make of the file.");
}

QString CCheckCommand::Details() const
{
    // Built from the versions the check knows, so the help text follows that list without an edit
    // here.
    QStringList versions;
    for (const ClientVersion& version : KnownVersions())
        versions << version.ToString();
    return QString::fromUtf8(
               "Prints one line per finding, in the order of the file:\n"
               "  line N: ELEMENT: SEVERITY: MESSAGE\n"
               "N is 0 where no line applies. SEVERITY is one of:\n"
               "  harmful         the client acts against the intent, loses more, or may crash\n"
               "  ignored         the client will not read it or will not act on it\n"
               "  restart needed  read, but applied only when the client starts\n"
               "  info            worth knowing; nothing is lost\n"
               "and a summary line goes to stderr. The exit status is 1 when something is\n"
               "harmful or ignored, 0 otherwise: options that need a restart and notes\n"
               "are not problems.\n"
               "The file is checked as it is on disk, byte for byte as the client reads it,\n"
               "even when the editor cannot load it. With --as-saved it is loaded into the\n"
               "editor's pages and the text they would save is checked instead; its lines\n"
               "are still given as the file's, of the element or, where the file lacks it,\n"
               "of the nearest element around it.\n"
               "A file that is no well-formed XML is a harmful finding, at TinyXML's line.\n"
               "VERSION is written 7.20.5; a series alone, as 8.2, means the last release\n"
               "of it the check knows. Versions it knows: %1.\n"
               "With --json: {\"file\": FILE, \"client_version\": VERSION, \"problems\": BOOL,\n"
               "\"findings\": [{\"line\", \"element\", \"severity\", \"message\"}...]}.\n")
        .arg(versions.join(QStringLiteral(", ")));
}

QList<QCommandLineOption> CCheckCommand::Options() const
{
    return CFileCommand::Options() << kVersionOption << kAsSavedOption;
}

int CCheckCommand::Run(const QCommandLineParser& parser)
{
    std::optional<ClientVersion> version;
    if (parser.isSet(kVersionOption)) {
        const QString text = parser.value(kVersionOption);
        version = ReadVersion(text);
        if (!version) {
            Err() << QStringLiteral("Not a client version: %1 (write it as 7.20.5 or 8.2)\n").arg(text);
            return kExitBadInput;
        }
    } else {
        // The callback may be unset, or may find no client; in both cases the newest known version
        // is used. From here on version holds a value, as the dereferences below need.
        if (Context().installedClientVersion)
            version = Context().installedClientVersion();
        if (!version)
            version = NewestKnownVersion();
    }

    const QString path = FilePath(parser);
    if (path.isEmpty())
        return kExitBadInput;
    std::string text;
    std::vector<Finding> changes;
    if (parser.isSet(kAsSavedOption)) {
        // No rendered text means there is nothing to check, so the command ends as bad input
        // rather than with a finding.
        std::optional<Rendered> rendered = Render(path, false);
        if (!rendered)
            return kExitBadInput;
        text = std::move(rendered->text);
        // What saving would change is reported as findings of its own, next to those about the
        // resulting text.
        for (const ReadingChange& change : rendered->changes)
            changes.push_back(SaveChangeFinding(change));
    } else {
        // The bytes are not parsed here. A file that is not well-formed XML therefore still
        // reaches the check and becomes a finding; only one that cannot be read ends the command.
        const FileContent file = ReadConfigFile(path);
        if (!file.IsRead()) {
            Err() << QStringLiteral("Cannot read %1: %2\n")
                         .arg(path, file.IsMissing() ? QStringLiteral("There is no such file.") : file.error);
            return kExitBadInput;
        }
        text = file.bytes.toStdString();
    }

    // What the save changes comes first.
    std::vector<Finding> findings = std::move(changes);
    // With --as-saved the line numbers found here count in the rendered text, which can differ
    // from the file in length and order.
    std::vector<Finding> checked = CheckConfiguration(text, *version);
    // Lines are the file's, also for the text a save would write.
    if (parser.isSet(kAsSavedOption)) {
        const QByteArray file = ReadConfigFile(path).bytes;
        // Only the findings of the check are moved, not the save changes. The view points into the
        // byte array, which has to live until the call returns.
        PlaceFindingsIn(std::string_view(file.constData(), std::size_t(file.size())), checked);
    }
    for (Finding& finding : checked)
        findings.push_back(std::move(finding));
    // Taken over both kinds of finding, so a change made by saving can by itself lead to exit
    // status 1.
    const bool problems = HasProblems(findings);
    if (Json(parser)) {
        QJsonArray list;
        for (const Finding& finding : findings) {
            // Element and message go in unescaped, as the JSON writer escapes control characters
            // itself.
            list.append(QJsonObject{{QStringLiteral("line"), finding.line},
                                    {QStringLiteral("element"), finding.element},
                                    {QStringLiteral("severity"), SeverityName(finding.severity)},
                                    {QStringLiteral("message"), finding.message}});
        }
        PrintJson({{QStringLiteral("file"), path},
                   {QStringLiteral("client_version"), version->ToString()},
                   {QStringLiteral("problems"), problems},
                   {QStringLiteral("findings"), list}});
    } else {
        // Names and messages quote the file: one line each, whatever it holds.
        for (const Finding& finding : findings) {
            // The number is filled in first, then the three texts in a single call. Chained calls
            // would take a "%4" inside an element's name for a placeholder and put the message
            // there.
            Out() << QStringLiteral("line %1: %2: %3: %4\n")
                         .arg(finding.line)
                         .arg(VisibleText(finding.element), SeverityName(finding.severity), VisibleText(finding.message));
        }
        // Kept off stdout, so that a script reading it gets findings only. With --json there is no
        // summary line.
        Err() << SummarizeFindings(findings, *version) << u'\n';
    }
    return problems ? kExitProblems : kExitDone;
}

} // namespace kestrova::cli
