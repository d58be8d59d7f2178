#include "completioncommand.h"

#include "appconfigcommand.h"
#include "optionset.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace kestrova::cli {

namespace {

// Words go into the script between single quotes; the names of commands,
// options and pages' elements never need more.
QString Words(const QStringList& words)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_.=-]+\\z"));
    for (const QString& word : words) {
        if (!plain.match(word).hasMatch())
            throw std::logic_error("no plain word for the completion script: " + word.toStdString());
    }
    return u'\'' + words.join(u' ') + u'\'';
}

QStringList OptionWords(const QCommandLineOption& option)
{
    QStringList out;
    for (const QString& name : option.names())
        out << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return out;
}

} // namespace

int CCompletionCommand::Run(const QCommandLineParser& parser)
{
    if (parser.positionalArguments() != QStringList{QStringLiteral("bash")}) {
        Err() << QStringLiteral("Only bash completion is made: --completion bash\n");
        return kExitBadInput;
    }
    const CommandList commands = GetCommands(Context());
    const COptionSet options;
    QStringList versions;
    for (const ClientVersion& version : KnownVersions())
        versions << version.ToString();

    QStringList commandNames{QStringLiteral("--help"), QStringLiteral("--version")};
    QString cases;
    QStringList fileOptions, versionOptions, hostOptions, valueOptions;
    for (const auto& command : commands) {
        if (command->Hidden())
            continue;
        commandNames << command->Name();
        QStringList words{QStringLiteral("--help")};
        // A command with --project takes that form's options as well.
        QList<QCommandLineOption> commandOptions = command->Options();
        if (TakesProject(command->Name()))
            commandOptions += ProjectOptions(command->Name());
        for (const QCommandLineOption& option : std::as_const(commandOptions)) {
            if (option.flags() & QCommandLineOption::HiddenFromHelp || words.contains(OptionWords(option).constFirst()))
                continue;
            words << OptionWords(option);
            if (option.valueName().isEmpty())
                continue;
            QStringList& list = option.valueName() == u"FILE"                   ? fileOptions
                                : option.valueName() == u"VERSION"          ? versionOptions
                                : option.valueName().startsWith(u"HOST") ? hostOptions
                                                                          : valueOptions;
            for (const QString& word : OptionWords(option)) {
                if (!list.contains(word))
                    list << word;
            }
        }
        static const char* const operands[] = {"", "names", "assignments"};
        cases += QStringLiteral("        %1) options=%2; operands=%3 ;;\n")
                     .arg(command->Name(), Words(words), QString::fromLatin1(operands[int(command->Completes())]));
    }

    QString script = QStringLiteral(
        "# bash completion for kestrova-cli; made by 'kestrova-cli --completion bash'.\n"
        "_kestrova_cli()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local names=@NAMES@\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W @COMMANDS@ -- \"$cur\")\n"
        "        return\n"
        "    fi\n"
        "    local options operands\n"
        "    case ${COMP_WORDS[1]} in\n"
        "@CASES@"
        "        *) return ;;\n"
        "    esac\n"
        "    # Bash splits NAME=VALUE and --option=VALUE at the '=': the value's\n"
        "    # name is the word before it. Without that split, NAME=VALUE is one word.\n"
        "    local prefix= value=\n"
        "    if [[ $cur == = ]]; then\n"
        "        cur= value=1\n"
        "    elif [[ $prev == = && $COMP_CWORD -ge 3 ]]; then\n"
        "        prev=${COMP_WORDS[COMP_CWORD-2]} value=1\n"
        "    elif [[ $operands == assignments && $cur == *=* && $cur != -* ]]; then\n"
        "        prev=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=} value=1\n"
        "    fi\n"
        "    if [[ -n $value && $operands == assignments && $prev != -* ]]; then\n"
        "        local values=\n"
        "        case $prev in\n"
        "@VALUES@"
        "        esac\n"
        "        mapfile -t COMPREPLY < <(compgen -P \"$prefix\" -W \"$values\" -- \"$cur\")\n"
        "        return\n"
        "    fi\n"
        "    if [[ -n $prev && ' @FILEOPTIONS@ ' == *\" $prev \"* ]]; then\n"
        "        compopt -o filenames 2>/dev/null\n"
        "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
        "        return\n"
        "    fi\n"
        "    if [[ -n $prev && ' @VERSIONOPTIONS@ ' == *\" $prev \"* ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W @VERSIONS@ -- \"$cur\")\n"
        "        return\n"
        "    elif [[ -n $prev && ' @HOSTOPTIONS@ ' == *\" $prev \"* ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -A hostname -- \"$cur\")\n"
        "        return\n"
        "    fi\n"
        "    [[ -n $prev && ' @VALUEOPTIONS@ ' == *\" $prev \"* ]] && return\n"
        "    if [[ $cur == -* ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
        "    elif [[ $operands == names ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W \"$names\" -- \"$cur\")\n"
        "    elif [[ $operands == assignments && $prev != = && $cur != *=* ]]; then\n"
        "        compopt -o nospace 2>/dev/null\n"
        "        mapfile -t COMPREPLY < <(compgen -S = -W \"$names\" -- \"$cur\")\n"
        "    fi\n"
        "}\n"
        "complete -F _kestrova_cli kestrova-cli\n");
    // The options with a fixed set of values, grouped by that set.
    QList<QPair<QStringList, QStringList>> valueSets;   // values, names
    for (const COptionSet::Option& option : options.All()) {
        // A list item of several words ("not set") is typed in quotes: not
        // offered.
        static const QRegularExpression plainValue(QStringLiteral("\\A[A-Za-z0-9_.=-]+\\z"));
        const QStringList values = options.Choices(option).filter(plainValue);
        if (values.isEmpty())
            continue;
        auto set = std::find_if(valueSets.begin(), valueSets.end(), [&](const auto& s) { return s.first == values; });
        if (set == valueSets.end())
            valueSets.append({values, {option.name}});
        else
            set->second << option.name;
    }
    QString valueCases;
    for (const auto& [values, names] : valueSets) {
        Words(names);
        valueCases += QStringLiteral("            %1) values=%2 ;;\n").arg(names.join(u'|'), Words(values));
    }
    script.replace(QStringLiteral("@VALUES@"), valueCases);
    script.replace(QStringLiteral("@NAMES@"), Words(options.Names()));
    script.replace(QStringLiteral("@COMMANDS@"), Words(commandNames));
    script.replace(QStringLiteral("@CASES@"), cases);
    script.replace(QStringLiteral("@FILEOPTIONS@"), fileOptions.join(u' '));
    script.replace(QStringLiteral("@VERSIONOPTIONS@"), versionOptions.join(u' '));
    script.replace(QStringLiteral("@VERSIONS@"), Words(versions));
    script.replace(QStringLiteral("@HOSTOPTIONS@"), hostOptions.join(u' '));
    script.replace(QStringLiteral("@VALUEOPTIONS@"), valueOptions.join(u' '));
    Out() << script;
    return kExitDone;
}

} // namespace kestrova::cli
