#include "editcommands.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

namespace kestrova::cli {

namespace {

const QString kResultDetails = QStringLiteral(
    "Prints \"saved: FILE\", or \"unchanged: FILE\" when the file already holds what\n"
    "would be written: it is then left alone. With --json: {\"file\": FILE, \"changed\": BOOL}.\n"
    "A file that does not exist yet is written from the defaults and the edits.\n");

// A file's bytes; none when it cannot be read.
std::optional<QByteArray> ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

bool CEditCommand::Reject(const QString& message)
{
    Err() << message << u'\n';
    return false;
}

int CEditCommand::Run(const QCommandLineParser& parser)
{
    const QStringList operands = parser.positionalArguments();
    if (operands.isEmpty()) {
        Err() << QStringLiteral("%1 needs %2.\n").arg(Name(), Synopsis());
        return kExitBadInput;
    }
    const QString path = FilePath(parser);
    if (path.isEmpty())
        return kExitBadInput;

    PageMessages messages(Err());
    COptionSet options(messages.Owner());
    const bool exists = QFileInfo::exists(path);
    if (exists && !Load(path, options))
        return kExitBadInput;

    bool edited = true;
    for (const QString& operand : operands)
        edited = Edit(options, operand) && edited;
    if (!edited)
        return kExitBadInput;

    // The pages check their values as they write them: a refusal is a
    // message box, and then nothing is written.
    const std::string text = RenderDocument(options.Pages());
    if (messages.Errors() > 0)
        return kExitBadInput;

    EditOutcome outcome{path, !exists || ReadBytes(path) != QByteArray::fromStdString(text)};
    if (outcome.changed) {
        const SaveResult saved = SaveDocument(path, options.Pages());
        if (!saved) {
            Err() << QStringLiteral("Failed to save ") << path << QStringLiteral("!\n") << saved.error << u'\n';
            return kExitBadInput;
        }
    }
    QJsonObject report{{QStringLiteral("file"), path}, {QStringLiteral("changed"), outcome.changed}};
    const int status = AfterWrite(parser, outcome, report);
    if (Json(parser))
        PrintJson(report);
    else
        Out() << (outcome.changed ? QStringLiteral("saved: ") : QStringLiteral("unchanged: ")) << path << u'\n';
    return status;
}

int CEditCommand::AfterWrite(const QCommandLineParser&, const EditOutcome&, QJsonObject&)
{
    return kExitDone;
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
               "An empty VALUE empties a field. A password is never taken from the command\n"
               "line, which other users can see: NAME=- reads it from a line of stdin.\n")
         + kResultDetails;
}

bool CSetCommand::Edit(COptionSet& options, const QString& operand)
{
    const qsizetype eq = operand.indexOf(u'=');
    if (eq < 0)
        return Reject(QStringLiteral("set takes NAME=VALUE, not: ") + operand);
    const QString name = operand.left(eq);
    const COptionSet::Option* option = options.Find(name);
    if (!option)
        return Reject(QStringLiteral("Unknown option name: ") + name);
    QString value = operand.mid(eq + 1);
    if (option->style == EditStyle::Masked) {
        if (value != u"-")
            return Reject(name + QStringLiteral(" is a password: give it on stdin with ") + name
                          + QStringLiteral("=-, never on the command line."));
        value = Context().in.readLine();
        if (value.isNull())
            return Reject(QStringLiteral("No line on stdin for ") + name + u'.');
    }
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
                          "on/off option to its default, a field emptied, a list to its first item.\n")
         + kResultDetails;
}

bool CUnsetCommand::Edit(COptionSet& options, const QString& operand)
{
    const COptionSet::Option* option = options.Find(operand);
    if (!option)
        return Reject(QStringLiteral("Unknown option name: ") + operand);
    options.Unset(*option);
    return true;
}

} // namespace kestrova::cli
