#include "editcommands.h"

#include "clientoptions.h"
#include "network.h"

#include "document/xmltext.h"
#include "files/configfile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <tinyxml.h>

namespace kestrova::cli {

namespace {

const QCommandLineOption kApplyOption(QStringLiteral("apply"),
                                      QStringLiteral("Then have the client re-read the file over GUI RPC and print "
                                                     "what it made of it."));

QString ResultDetails()
{
    return QStringLiteral(
               "\nPrints \"saved: FILE\", or \"unchanged: FILE\" when the file already holds what\n"
               "would be written: it is then left alone. With --json: {\"file\": FILE, \"changed\": BOOL}.\n"
               "A file that does not exist yet is written from the defaults and the edits.\n\n"
               "--apply: once the file is saved, the client that reads it re-reads it (GUI\n"
               "RPC read_cc_config) and its account follows: \"HOST:PORT: applied: The client\n"
               "re-read the file: N options applied, M problems (T s)\", the client's problem\n"
               "lines indented below; a client that cannot be reached or authorised is one\n"
               "line on stderr. The client is the local one (localhost), whose data folder\n"
               "must hold FILE, or the one of --host. An unchanged file is applied too: an\n"
               "earlier apply may have failed, and the client may run other settings than\n"
               "the file's. With --json the result has \"applied\": BOOL and \"apply\":\n"
               "{\"host\", \"port\", \"result\", \"summary\", \"optionsApplied\", \"problems\",\n"
               "\"version\", \"seconds\"}, or \"error\" in place of the summary; \"changed\" still\n"
               "tells whether the file was written.\n\n")
         + PasswordDetails()
         + QStringLiteral("\nExit status with --apply: 0 applied without problems; 1 the client\n"
                          "reported problems or failed; 3 it could not be reached or authorised.\n");
}

} // namespace

CEditCommand::CEditCommand(CommandContext& context)
    : CFileCommand(context)
{
}

CEditCommand::~CEditCommand() = default;

QList<QCommandLineOption> CEditCommand::Options() const
{
    return CFileCommand::Options() + QList<QCommandLineOption>{kApplyOption} + ClientOptions();
}

bool CEditCommand::PrepareApply(const QCommandLineParser& parser)
{
    m_apply.reset();
    // Refused with --apply or without.
    if (!RefusePasswordOption(parser, Err()))
        return false;
    if (!parser.isSet(kApplyOption)) {
        if (ClientOptionsGiven(parser))
            return Reject(QStringLiteral("--host and --password-file go with --apply."));
        return true;
    }
    std::unique_ptr<INetwork> network = Network();
    if (!network || !network->Read(parser))
        return false;
    if (network->Hosts() > 1)
        return Reject(QStringLiteral("--apply tells one client: give --host once."));
    m_apply = std::move(network);
    return true;
}

bool CEditCommand::ChooseClient(const QString& path)
{
    if (!m_apply || m_apply->Hosts() > 0)
        return true;
    m_apply->UseLocalClient();
    const QString folder = Context().dataDirectory ? Context().dataDirectory() : QString();
    const QString local = folder + QStringLiteral("cc_config.xml");
    if (!folder.isEmpty() && ResolvedPath(path) != ResolvedPath(local))
        return Reject(QStringLiteral("--apply without --host tells the local client, which reads %1, not %2. "
                                     "Name the client that reads %2 with --host.")
                          .arg(QDir::toNativeSeparators(local), QDir::toNativeSeparators(path)));
    return true;
}

bool CEditCommand::Reject(const QString& message)
{
    Err() << message << u'\n';
    return false;
}

int CEditCommand::Run(const QCommandLineParser& parser)
{
    if (!PrepareApply(parser))
        return kExitBadInput;
    const QStringList operands = parser.positionalArguments();
    if (operands.isEmpty()) {
        Err() << QStringLiteral("%1 needs %2.\n").arg(Name(), Synopsis());
        return kExitBadInput;
    }
    const QString path = FilePath(parser);
    if (path.isEmpty() || !ChooseClient(path) || !ReadInput(operands))
        return kExitBadInput;

    // Read, edited and replaced under the file's save lock: another save
    // of the file meanwhile would start from the same old content, and one
    // edit would be lost.
    PageMessages messages(Err());
    COptionSet options(messages.Owner());
    int status = kExitDone;
    SaveRequest request;
    request.text = [&](const FileContent& now) -> std::optional<std::string> {
        if (now.IsRead()) {
            QByteArray content = now.bytes;
            Rewrite(content, operands);
            if (!Load(path, FileContent{FileContent::State::Read, content, {}}, options)) {
                status = kExitBadInput;
                return std::nullopt;
            }
        } else if (!now.IsMissing()) {
            // A file that is not read is not replaced.
            Readable(path, now);
            status = kExitBadInput;
            return std::nullopt;
        }
        bool edited = true;
        for (const QString& operand : operands)
            edited = Edit(options, operand) && edited;
        // The pages check their values as they write them: a refusal is a
        // message box, and then nothing is written.
        std::string text = edited ? RenderDocument(options.Pages(), options.Kept()) : std::string();
        if (!edited || messages.Errors() > 0) {
            status = kExitBadInput;
            return std::nullopt;
        }
        return text;
    };
    const FileResult saved = SaveConfigFile(path, request);
    if (status != kExitDone)
        return status;
    if (!saved) {
        Err() << saved.Message(QStringLiteral("save"), path) << u'\n';
        return saved.ExitStatus();
    }
    if (!saved.note.isEmpty())
        Err() << saved.note << u'\n';
    EditOutcome outcome{path, saved.outcome == FileOutcome::Written};
    QJsonObject report{{QStringLiteral("file"), path}, {QStringLiteral("changed"), outcome.changed}};
    if (!Json(parser))
        Out() << (outcome.changed ? QStringLiteral("saved: ") : QStringLiteral("unchanged: ")) << path << u'\n';
    status = AfterWrite(parser, outcome, report);
    if (Json(parser))
        PrintJson(report);
    return status;
}

int CEditCommand::AfterWrite(const QCommandLineParser& parser, const EditOutcome& outcome, QJsonObject& report)
{
    Q_UNUSED(outcome);
    // An unchanged file is applied too: the last apply of it may have
    // failed, and a rerun is how a script or Ansible retries it.
    if (!m_apply)
        return kExitDone;
    return m_apply->Reread(Json(parser), report);
}

QString CSetCommand::Description() const
{
    return QStringLiteral("Change options and save the file.");
}

QString CSetCommand::Details() const
{
    return QStringLiteral(
               "Each NAME=VALUE sets an option as its page's control would: 1 or 0 for an\n"
               "on/off option; the text of a field, several values joined by commas where\n"
               "the option repeats (options.exclusive_app=vlc,mplayer); an item of a list.\n"
               "An empty VALUE empties a field. A table (options.exclude_gpu, options.coproc)\n"
               "takes all its rows at once, as get prints them: one line per row, cells\n"
               "CELL=VALUE separated by tabs (options.exclude_gpu=$'url=https://a.org/\\tdevice_num=1');\n"
               "the page's rules judge each row. A password is never taken from the command\n"
               "line, which other users can see: NAME=- reads it from a line of stdin.\n")
         + ResultDetails();
}

bool CSetCommand::ReadInput(const QStringList& operands)
{
    m_typed.clear();
    PageMessages messages(Err());
    const COptionSet options(messages.Owner());
    for (const QString& operand : operands) {
        const qsizetype eq = operand.indexOf(u'=');
        const COptionSet::Option* option = eq < 0 ? nullptr : options.Find(operand.left(eq));
        if (!option || option->control->style != EditStyle::Masked || operand.mid(eq + 1) != u"-")
            continue;
        const QString line = Context().in.readLine();
        if (line.isNull())
            return Reject(QStringLiteral("No line on stdin for ") + operand.left(eq) + u'.');
        m_typed << line;
    }
    return true;
}

bool CSetCommand::Edit(COptionSet& options, const QString& operand)
{
    const qsizetype eq = operand.indexOf(u'=');
    if (eq < 0)
        return Reject(QStringLiteral("set takes NAME=VALUE, not: ") + operand);
    const QString name = operand.left(eq);
    const COptionSet::Option* option = options.Find(name);
    if (!option)
        return Reject(options.UnknownName(name));
    QString value = operand.mid(eq + 1);
    if (option->control->style == EditStyle::Masked) {
        if (value != u"-")
            return Reject(name + QStringLiteral(" is a password: give it on stdin with ") + name
                          + QStringLiteral("=-, never on the command line."));
        value = m_typed.takeFirst();   // ReadInput read one for each such operand
    }
    // Bytes that are no UTF-8 reach here as U+FFFD: the file would hold
    // that character, not what was typed.
    if (value.contains(QChar::ReplacementCharacter))
        return Reject(QStringLiteral("Invalid <%1> value: not valid UTF-8").arg(option->name.section(u'.', -1)));
    const QString refusal = options.Set(*option, value);
    return refusal.isEmpty() || Reject(refusal);
}

QString CUnsetCommand::Description() const
{
    return QStringLiteral("Return options to their defaults and save the file.");
}

QString CUnsetCommand::Details() const
{
    return QStringLiteral("Each NAME goes back to what the editor shows for a file without it: an\n"
                          "on/off option to its default, a field emptied, a list to its first item, a\n"
                          "table without rows. A NAME no page edits is the path of elements in the\n"
                          "file as check names them: options.frobnicate takes out every <frobnicate>\n"
                          "of <options>, options.exclude_gpu[2] the second GPU exclusion.\n")
         + ResultDetails();
}

namespace {

// One step of an element path: a name, and the occurrence's number from 1
// (0: every occurrence).
struct PathStep
{
    std::string name;
    int number = 0;
};

std::optional<std::vector<PathStep>> ParsePath(const QString& path)
{
    static const QRegularExpression step(QStringLiteral("\\A([^.\\[\\]]+)(?:\\[([1-9][0-9]{0,5})\\])?\\z"));
    std::vector<PathStep> steps;
    for (const QString& part : path.split(u'.')) {
        const QRegularExpressionMatch match = step.match(part);
        if (!match.hasMatch())
            return std::nullopt;
        steps.push_back({match.captured(1).toStdString(), match.captured(2).toInt()});
    }
    return steps;
}

// Takes the elements at `steps` below `root` out of the document, numbering
// repeated elements through every parent of their path, in file order, as
// the check does; how many it took out.
int RemoveElements(TiXmlElement& root, const std::vector<PathStep>& steps)
{
    std::vector<TiXmlElement*> found{&root};
    for (const PathStep& step : steps) {
        std::vector<TiXmlElement*> next;
        int count = 0;
        for (TiXmlElement* parent : found) {
            for (TiXmlElement* child = parent->FirstChildElement(step.name); child;
                 child = child->NextSiblingElement(step.name)) {
                if (step.number == 0 || ++count == step.number)
                    next.push_back(child);
            }
        }
        found = std::move(next);
    }
    for (TiXmlElement* element : found)
        element->Parent()->RemoveChild(element);
    return int(found.size());
}

} // namespace

void CUnsetCommand::Rewrite(QByteArray& content, const QStringList& operands)
{
    m_removed.clear();
    const COptionSet names;
    TiXmlDocument document;
    if (!ParseText(document, std::string_view(content.constData(), std::size_t(content.size()))))
        return;   // the load says why
    TiXmlElement* root = FirstTopLevelElement(document);
    if (!root)
        return;
    for (const QString& operand : operands) {
        if (names.Find(operand))
            continue;
        const std::optional<std::vector<PathStep>> steps = ParsePath(operand);
        if (steps && !steps->empty() && RemoveElements(*root, *steps) > 0)
            m_removed << operand;
    }
    if (!m_removed.isEmpty())
        content = QByteArray::fromStdString(PrintText(document));
}

bool CUnsetCommand::Edit(COptionSet& options, const QString& operand)
{
    if (m_removed.contains(operand))
        return true;
    const COptionSet::Option* option = options.Find(operand);
    if (!option)
        return Reject(options.UnknownName(operand));
    options.Unset(*option);
    return true;
}

} // namespace kestrova::cli
