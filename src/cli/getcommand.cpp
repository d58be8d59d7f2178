#include "getcommand.h"

#include "document/visibletext.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonValue>

namespace kestrova::cli {

namespace {

const QCommandLineOption kVerboseOption({QStringLiteral("v"), QStringLiteral("verbose")},
                                        QStringLiteral("Print NAME=VALUE and mark the options that are not set."));

// What a password field shows instead of its text.
const QString kMask = QStringLiteral("********");

} // namespace

QString CGetCommand::Description() const
{
    return QStringLiteral("Print the value of each named option.");
}

QString CGetCommand::Details() const
{
    return QString::fromUtf8(
        "One line per NAME: the value as the editor's page shows it: 1 or 0 for an\n"
        "on/off option, the text of a field (several values joined by commas), the\n"
        "chosen item of a list. An option that is not set prints its default; with\n"
        "--verbose each line is NAME=VALUE and such an option is marked \"(default)\".\n"
        "A table (options.exclude_gpu, options.coproc) prints one line per row, with\n"
        "--verbose each NAME=ROW: its cells CELL=VALUE separated by tabs, cells that\n"
        "are empty or \"all\" left out; set takes the same lines back.\n"
        "In every value \\t, \\n, \\r stand for a tab, line feed and carriage return,\n"
        "\\xHH and \\u00HH for the other control characters (\\x1b, \\u009b), and \\\\ for\n"
        "a backslash before a backslash, t, n, r, x, u or a control character; any\n"
        "other backslash is itself (C:\\BOINC). With --json values are as they are.\n"
        "Passwords print as ********. Without NAME every option is printed,\n"
        "as with --verbose.\n"
        "Names: log_flags.task, options.ncpus, options.proxy_info.http_server_name, ...\n"
        "With --json: {\"file\": FILE, \"options\": [{\"name\", \"value\", \"default\"}...]}; a\n"
        "table's value is an array of objects, one per row, {CELL: VALUE...}.\n");
}

QList<QCommandLineOption> CGetCommand::Options() const
{
    return CFileCommand::Options() << kVerboseOption;
}

int CGetCommand::Run(const QCommandLineParser& parser)
{
    COptionSet options;
    const QStringList names = parser.positionalArguments();
    std::vector<const COptionSet::Option*> chosen;
    if (names.isEmpty()) {
        for (const COptionSet::Option& option : options.All())
            chosen.push_back(&option);
    } else if (!Resolve(options, names, chosen)) {
        return kExitBadInput;
    }
    const QString path = FilePath(parser);
    if (path.isEmpty() || !Load(path, options))
        return kExitBadInput;

    const bool verbose = names.isEmpty() || parser.isSet(kVerboseOption);
    QJsonArray values;
    for (const COptionSet::Option* option : chosen) {
        QString value = options.Value(*option);
        if (option->control->style == EditStyle::Masked && !value.isEmpty())
            value = kMask;
        const bool isDefault = !options.IsSet(*option);
        const bool table = option->element.kind == ControlKind::Table;
        values.append(QJsonObject{{QStringLiteral("name"), option->name},
                                  {QStringLiteral("value"), table ? QJsonValue(options.TableObjects(*option)) : value},
                                  {QStringLiteral("default"), isDefault}});
        if (Json(parser))
            continue;
        // A table's cells come escaped already; any other value is printed
        // on its one line the same way.
        if (!table)
            value = VisibleText(value);
        if (table && !value.isEmpty()) {
            // One line per row.
            for (const QStringView row : QStringView(value).split(u'\n'))
                Out() << (verbose ? option->name + u'=' : QString()) << row << u'\n';
        } else if (table && !verbose) {
            // No rows, no lines.
        } else if (verbose)
            Out() << option->name << u'=' << value << (isDefault ? QStringLiteral(" (default)") : QString()) << u'\n';
        else
            Out() << value << u'\n';
    }
    if (Json(parser))
        PrintJson({{QStringLiteral("file"), path}, {QStringLiteral("options"), values}});
    return kExitDone;
}

} // namespace kestrova::cli
