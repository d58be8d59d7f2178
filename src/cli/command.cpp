#include "command.h"
#include "appconfigcommand.h"

#include "clientoptions.h"
#include "network.h"

#include <QCommandLineParser>

#include <algorithm>

namespace kestrova::cli {

namespace {

const QCommandLineOption kHelpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));

// Rows of "  left   right", the right column aligned.
QString Table(const QList<QPair<QString, QString>>& rows)
{
    qsizetype width = 0;
    for (const auto& [left, right] : rows)
        width = std::max(width, left.size());
    QString out;
    for (const auto& [left, right] : rows)
        out += QStringLiteral("  ") + left.leftJustified(width + 3) + right + u'\n';
    return out;
}

QString OptionColumn(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString column = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        column += QStringLiteral(" <") + option.valueName() + u'>';
    return column;
}

QString ProgramHelp(const CommandList& commands)
{
    QList<QPair<QString, QString>> rows;
    for (const auto& command : commands) {
        if (!command->Hidden())
            rows.append({command->Name(), command->Description()});
    }
    return QStringLiteral("Usage: %1 COMMAND [options] [operands]\n\n"
                          "Edits cc_config.xml, the BOINC client's configuration file, without a window.\n\n"
                          "Commands:\n")
               .arg(kProgramName)
         + Table(rows)
         + QStringLiteral("\nRun '%1 COMMAND --help' for the options and operands of a command.\n"
                          "Exit status: 0 done, 1 problems found or a host failed, 2 bad input,\n"
                          "3 a client could not be reached or authorised.\n")
               .arg(kProgramName);
}

} // namespace

QString CCommand::HelpText() const
{
    QString usage = QStringLiteral("Usage: ") + kProgramName + u' ' + Name() + QStringLiteral(" [options]");
    if (!Synopsis().isEmpty())
        usage += u' ' + Synopsis();
    QList<QPair<QString, QString>> rows;
    for (const QCommandLineOption& option : Options() + QList<QCommandLineOption>{kHelpOption}) {
        if (!(option.flags() & QCommandLineOption::HiddenFromHelp))
            rows.append({OptionColumn(option), option.description()});
    }
    QString details = Details();
    if (!details.isEmpty())
        details = u'\n' + details;
    return usage + QStringLiteral("\n\n") + Description() + u'\n' + details + QStringLiteral("\nOptions:\n")
         + Table(rows);
}

std::unique_ptr<INetwork> CCommand::Network() const
{
    if (!m_context.network) {
        Err() << QStringLiteral("This build of %1 has no GUI RPC.\n").arg(kProgramName);
        return nullptr;
    }
    return m_context.network(m_context);
}

std::unique_ptr<INetwork> CCommand::ReadHosts(const QCommandLineParser& parser, int& status) const
{
    status = kExitBadInput;
    if (!RefusePasswordOption(parser, Err()))
        return nullptr;
    std::unique_ptr<INetwork> network = Network();
    if (!network) {
        status = kExitProblems;
        return nullptr;
    }
    if (!network->Read(parser))
        return nullptr;
    return network;
}

int CCommand::Execute(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOption(kHelpOption);
    parser.addOptions(Options());
    if (!parser.parse(QStringList{kProgramName} + arguments)) {
        Err() << parser.errorText() << u'\n'
              << QStringLiteral("Try '%1 %2 --help'.\n").arg(kProgramName, Name());
        return kExitBadInput;
    }
    if (parser.isSet(kHelpOption)) {
        Out() << HelpText();
        return kExitDone;
    }
    if (Synopsis().isEmpty() && !parser.positionalArguments().isEmpty()) {
        Err() << QStringLiteral("%1 takes no operands: %2\n").arg(Name(), parser.positionalArguments().join(u' '));
        return kExitBadInput;
    }
    return Run(parser);
}

int RunCommandLine(const QStringList& arguments, CommandContext& context)
{
    const CommandList commands = GetCommands(context);
    int status = kExitBadInput;
    const QString first = arguments.value(0);
    if (arguments.isEmpty()) {
        context.err << ProgramHelp(commands);
    } else if (first == u"-h" || first == u"--help" || first == u"help") {
        context.out << ProgramHelp(commands);
        status = kExitDone;
    } else if (first == u"--version") {
        context.out << kProgramName << u' ' << QStringLiteral(KESTROVA_VERSION) << u'\n';
        status = kExitDone;
    } else {
        const auto command = std::find_if(commands.begin(), commands.end(),
                                          [&](const auto& c) { return c->Name() == first; });
        if (command != commands.end())
            status = WantsProject(arguments.mid(1))
                ? RunAppConfigCommand(first, arguments.mid(1), context)
                : (*command)->Execute(arguments.mid(1));
        else
            context.err << QStringLiteral("Unknown command: %1\nTry '%2 --help'.\n").arg(first, kProgramName);
    }
    context.out.flush();
    context.err.flush();
    return status;
}

} // namespace kestrova::cli
