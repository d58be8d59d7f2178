#include "hostcommands.h"

#include "clientaccess.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QIODevice>

namespace kestrova::cli {

namespace {

// Bytes as they are where the stream has a device (the program's stdout);
// a stream on a string takes them as UTF-8.
void WriteBytes(QTextStream& out, const QByteArray& bytes)
{
    if (QIODevice* device = out.device()) {
        out.flush();
        device->write(bytes);
    } else {
        out << QString::fromUtf8(bytes);
    }
}

} // namespace

QString CPullCommand::Description() const
{
    return QStringLiteral("Print a client's cc_config.xml, read over GUI RPC.");
}

QString CPullCommand::Details() const
{
    return QStringLiteral(
               "The file is printed as the client has it, byte for byte; a client without\n"
               "one prints nothing and says so on stderr. A failure is one line on stderr:\n"
               "HOST:PORT: wrong password, no password, unreachable, timed out, client too\n"
               "old or failed, with details and the time. With --json: {\"host\", \"port\",\n"
               "\"result\": \"read\", \"config\": TEXT or null, \"version\", \"seconds\"}, or for a\n"
               "failure {\"host\", \"port\", \"result\", \"error\", \"seconds\"}.\n\n")
         + PasswordDetails()
         + QStringLiteral("\nExit status: 0 read; 1 the client answered but the read failed; 3 the\n"
                          "client could not be reached or authorised; 2 bad input.\n");
}

QList<QCommandLineOption> CPullCommand::Options() const
{
    return CClientAccess::Options() + QList<QCommandLineOption>{JsonOption()};
}

int CPullCommand::Run(const QCommandLineParser& parser)
{
    CClientAccess access(Context());
    if (!access.Read(parser))
        return kExitBadInput;
    if (access.Endpoints().size() != 1) {
        Err() << QStringLiteral("pull reads one client: give --host HOST[:PORT] once.\n");
        return kExitBadInput;
    }
    const HostResult result = access.Run(access.Endpoints().first(), CClientAccess::Operation::Read);
    if (parser.isSet(JsonOption())) {
        QJsonObject row = access.Json(result);
        if (result.outcome == HostOutcome::Read)
            row.insert(QStringLiteral("config"),
                       result.config ? QJsonValue(QString::fromUtf8(*result.config)) : QJsonValue(QJsonValue::Null));
        Out() << JsonLine(row);
    } else if (result.outcome == HostOutcome::Read && result.config) {
        WriteBytes(Out(), *result.config);
    } else {
        Err() << access.Line(result) << u'\n';
    }
    return ExitStatusOf(result);
}

QString CPushCommand::Description() const
{
    return QStringLiteral("Send the file to clients over GUI RPC and have them re-read it.");
}

QString CPushCommand::Details() const
{
    return QStringLiteral(
               "The file is loaded into the pages and sent as show prints it, as the editor\n"
               "would save it, to every --host at once (at most 64 at a time); each client\n"
               "writes it as its cc_config.xml and re-reads it. A value the pages refuse is\n"
               "reported with the page's message and nothing is sent.\n\n"
               "One line per host, in the order given, as soon as it is done: HOST:PORT:\n"
               "applied, applied with problems, wrong password, no password, unreachable,\n"
               "client too old, timed out or failed, with details and the time; below it the\n"
               "client's problem lines, indented. With --json: an array of {\"host\", \"port\",\n"
               "\"result\", \"summary\", \"optionsApplied\", \"problems\", \"version\", \"seconds\"},\n"
               "with \"error\" in place of the summary for a host that failed.\n\n")
         + PasswordDetails()
         + QStringLiteral("\nExit status: 0 every client took the file without problems; 3 no client\n"
                          "could be reached or authorised; 1 otherwise: a client reported problems,\n"
                          "or some of the hosts failed; 2 bad input, nothing sent.\n");
}

QList<QCommandLineOption> CPushCommand::Options() const
{
    return CFileCommand::Options() + CClientAccess::Options();
}

int CPushCommand::Run(const QCommandLineParser& parser)
{
    CClientAccess access(Context());
    if (!access.Read(parser))
        return kExitBadInput;
    if (access.Endpoints().isEmpty()) {
        Err() << QStringLiteral("push needs --host HOST[:PORT], once for each client.\n");
        return kExitBadInput;
    }
    const QString path = FilePath(parser);
    if (path.isEmpty())
        return kExitBadInput;
    PageMessages messages(Err());
    COptionSet options(messages.Owner());
    if (!Load(path, options))
        return kExitBadInput;
    // What show prints and set saves, byte for byte.
    const QByteArray text = QByteArray::fromStdString(RenderDocument(options.Pages()));
    if (messages.Errors() > 0)
        return kExitBadInput;
    if (const QString why = CRpcClient::CheckConfigText(text); !why.isEmpty()) {
        Err() << path << QStringLiteral(": ") << why << u'\n';
        return kExitBadInput;
    }

    QList<ApplyTarget> targets;
    for (const RpcEndpoint& endpoint : access.Endpoints())
        targets << access.Target(endpoint);
    const bool json = Json(parser);
    CMultiHostApply apply;
    QEventLoop loop;
    // Rows in the hosts' order, each as soon as it and those before it are done.
    qsizetype printed = 0;
    QObject::connect(&apply, &CMultiHostApply::hostFinished, &loop, [&] {
        const QList<HostResult>& rows = apply.Results();
        for (; !json && printed < rows.size() && rows[printed].outcome != HostOutcome::Pending; ++printed)
            Out() << access.Line(rows[printed]) << u'\n' << CClientAccess::ProblemLines(rows[printed]);
        Out().flush();
    });
    QObject::connect(&apply, &CMultiHostApply::finished, &loop, &QEventLoop::quit);
    apply.Start(std::move(targets), text);
    if (apply.IsRunning())
        loop.exec();

    if (json) {
        QJsonArray rows;
        for (const HostResult& row : apply.Results())
            rows.append(access.Json(row));
        Out() << JsonLine(rows);
    }
    return ExitStatusOf(apply.Results());
}

} // namespace kestrova::cli
