/*
 * Implements the two commands that move a whole configuration between this program and clients.
 * Both first turn the command line into an INetwork through ReadHosts and check the number of
 * hosts before going on. Pull wants exactly one host and has its file printed; push wants at least
 * one, renders the local file through the pages and hands over the resulting bytes. The result
 * lines come from INetwork, whose return value becomes the exit status.
 */
#include "hostcommands.h"

#include "clientoptions.h"
#include "network.h"

#include <QCommandLineParser>

namespace kestrova::cli {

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
    // Pull works on no local file and derives from CCommand, so the JSON option is named here next
    // to the client options.
    return ClientOptions() + QList<QCommandLineOption>{JsonOption()};
}

int CPullCommand::Run(const QCommandLineParser& parser)
{
    // ReadHosts gives the status to end with when it returns null; past that check the value is no
    // longer used.
    int status = kExitDone;
    const std::unique_ptr<INetwork> network = ReadHosts(parser, status);
    if (!network)
        return status;
    // No host is refused just as two are: pull does not fall back on the local client.
    if (network->Hosts() != 1) {
        Err() << QStringLiteral("pull reads one client: give --host HOST[:PORT] once.\n");
        return kExitBadInput;
    }
    return network->Pull(parser.isSet(JsonOption()));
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
               "applied, applied with problems, not confirmed (the client took the file but\n"
               "did not report re-reading it), wrong password, no password, unreachable,\n"
               "client too old, timed out or failed, with details and the time; below it the\n"
               "client's problem lines, indented. What the client wrote is shown with its\n"
               "control characters as escapes (\\r, \\x1b, \\u009b). Hosts whose names resolve\n"
               "to the same address, on the same port, are one client: it is sent the file\n"
               "once, and each of their lines says so (\"given twice: the same client as ...\").\n"
               "With --json: an array of {\"host\", \"port\", \"result\", \"summary\",\n"
               "\"optionsApplied\", \"problems\", \"version\", \"seconds\", \"sameClient\"}, with\n"
               "\"error\" in place of the summary for a host that failed.\n\n")
         + PasswordDetails() + u'\n' + HostListDetails()
         + QStringLiteral("\nExit status: 0 every client took the file without problems; 3 no client\n"
                          "could be reached or authorised; 1 otherwise: a client reported problems or\n"
                          "did not confirm the re-read, or some of the hosts failed; 2 bad input,\n"
                          "nothing sent.\n");
}

QList<QCommandLineOption> CPushCommand::Options() const
{
    return CFileCommand::Options() + ClientOptions() + QList<QCommandLineOption>{HostListOption()};
}

int CPushCommand::Run(const QCommandLineParser& parser)
{
    int status = kExitDone;
    const std::unique_ptr<INetwork> network = ReadHosts(parser, status);
    if (!network)
        return status;
    // Hosts can come from --host or from --hosts, so only the count after both are read tells
    // whether there is a target.
    if (network->Hosts() == 0) {
        Err() << QStringLiteral("push needs --host HOST[:PORT], once for each client, or --hosts FILE.\n");
        return kExitBadInput;
    }
    const QString path = FilePath(parser);
    // Nothing has been sent up to here, nor at the next return, which is what the help promises
    // for status 2.
    if (path.isEmpty())
        return kExitBadInput;
    // What show prints and set saves, byte for byte.
    const std::optional<Rendered> rendered = Render(path);
    // Stricter than show, which still prints the text with refused values left out: a single
    // refusal ends push before any client gets a file that lacks a value the user wrote.
    if (!rendered || rendered->refusals > 0)
        return kExitBadInput;
    // What is sent is the rendered text, not the bytes on disk; the path only goes along with it.
    return network->Push(path, QByteArray::fromStdString(rendered->text), Json(parser));
}

} // namespace kestrova::cli
