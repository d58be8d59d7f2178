/*
 * Carries out the commands that talk to running clients: fetching a configuration, sending one to
 * several hosts, and having a client read its files again. Read, or UseLocalClient for the local
 * client, has to fill the list of endpoints first. For each endpoint Target chooses a password and
 * records where it came from; the job then runs inside a local event loop, so every command blocks
 * until its result is there. Outcome uses the recorded source to word a refused password, and so
 * depends on Target having run for that endpoint.
 */
#include "clientaccess.h"

#include "clientoptions.h"

#include "files/configfile.h"

#include "client/client.h"
#include "document/visibletext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace kestrova::cli {

namespace {

// Bytes as they are where the stream has a device (the program's stdout);
// a stream on a string takes them as UTF-8.
void WriteBytes(QTextStream& out, const QByteArray& bytes)
{
    if (QIODevice* device = out.device()) {
        // Text still in the stream's buffer has to go out first, or it would land after the bytes
        // written directly to the device.
        out.flush();
        device->write(bytes);
    } else {
        out << QString::fromUtf8(bytes);
    }
}

QString JsonLine(const QJsonDocument& json)
{
    return QString::fromUtf8(json.toJson(QJsonDocument::Compact)) + u'\n';
}

// The failure's text without the "host:port: " it starts with.
QString Detail(const HostResult& result)
{
    QString text = result.failure.text;
    // The address is taken off because Line puts it in front itself; it would otherwise appear
    // twice.
    const QString prefix = result.endpoint.ToString() + QStringLiteral(": ");
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    if (result.outcome == HostOutcome::ClientTooOld && result.version)
        text += QStringLiteral(" (It is version %1.)").arg(result.version->ToString());
    return text;
}

bool Applied(const HostResult& result)
{
    return result.outcome == HostOutcome::Applied || result.outcome == HostOutcome::AppliedWithProblems;
}

} // namespace

int ExitStatusOf(const HostResult& result)
{
    // Anything not listed counts as a problem, including AppliedWithProblems and a client that is
    // too old: those clients were reached, but the result is not clean.
    switch (result.outcome) {
    case HostOutcome::Read:
    case HostOutcome::Applied:
        return kExitDone;
    case HostOutcome::Unreachable:
    case HostOutcome::TimedOut:
    case HostOutcome::WrongPassword:
    case HostOutcome::NoPassword:
        return kExitUnreachable;
    default:
        return kExitProblems;
    }
}

int ExitStatusOf(const QList<HostResult>& results)
{
    // A status stands for the whole run only if every host has it. One host applied and one
    // unreachable gives kExitProblems. An empty list gives kExitDone, since all_of holds for no
    // elements.
    auto all = [&](int status) {
        return std::all_of(results.begin(), results.end(),
                           [status](const HostResult& result) { return ExitStatusOf(result) == status; });
    };
    if (all(kExitDone))
        return kExitDone;
    return all(kExitUnreachable) ? kExitUnreachable : kExitProblems;
}

CClientAccess::CClientAccess(CommandContext& context)
    : m_context(context)
{
}

CClientAccess::~CClientAccess()
{
    if (m_filePassword)
        m_filePassword->fill(QChar(0));
    for (QString& password : m_hostPasswords)
        password.fill(QChar(0));
}

bool CClientAccess::Read(const QCommandLineParser& parser)
{
    // Reading goes on after a failure, so one run reports every bad host, list and password file.
    // Entries that were good stay in the members even when the result is false.
    bool good = true;
    for (const QString& text : parser.values(HostOption())) {
        const EndpointParse parsed = ParseEndpoint(text);
        if (!parsed.endpoint) {
            Err() << QStringLiteral("--host: ") << parsed.error << u'\n';
            // A host given twice is kept once, at its first place; that order is also the order of
            // the printed results.
            good = false;
        } else if (!m_endpoints.contains(*parsed.endpoint)) {
            m_endpoints << *parsed.endpoint;
        }
    }
    if (HostListGiven(parser)) {
        // The call stands on the left of &&, so each list is read and its errors are shown even
        // when something failed before it.
        for (const QString& path : parser.values(HostListOption()))
            good = ReadHostList(path) && good;
    }
    if (parser.isSet(PasswordFileOption())) {
        const QString path = parser.value(PasswordFileOption());
        // The path came from the command line, so messages may repeat it; for a host list the
        // second argument is a description of the place instead.
        m_filePassword = ReadPassword(path, path);
        good = m_filePassword.has_value() && good;
    }
    return good;
}

// Reads the password at path; name is what error messages call the file. None means it was missing
// or unreadable, which has then been reported.
std::optional<QString> CClientAccess::ReadPassword(const QString& path, const QString& name)
{
    PasswordFile file = ReadPasswordFile(path);
    std::optional<QString> password;
    switch (file.status) {
    case PasswordFileStatus::Read:
    case PasswordFileStatus::Empty:
        // An empty file is a success: the result holds a value, and callers test for its presence,
        // not its length. A warning about the file does not change the result.
        password = file.password;
        if (const QString warning = PasswordFileWarning(path); !warning.isEmpty())
            Err() << warning << u'\n';
        break;
    case PasswordFileStatus::Missing:
        Err() << QStringLiteral("The password file %1 does not exist.\n").arg(name);
        break;
    case PasswordFileStatus::Unreadable:
        Err() << QStringLiteral("The password file %1 cannot be read.\n").arg(name);
        break;
    }
    file.password.fill(QChar(0));
    return password;
}

bool CClientAccess::ReadHostList(const QString& path)
{
    // A list of hosts: a few kilobytes, read as every file is (files/).
    constexpr qint64 kMaxHostListBytes = 4 * 1024 * 1024;
    const FileContent list = ReadConfigFile(path, kMaxHostListBytes);
    if (!list.IsRead()) {
        Err() << QStringLiteral("The host list %1 cannot be read: %2\n")
                     .arg(path, list.IsMissing() ? QStringLiteral("There is no such file.") : list.error);
        return false;
    }
    // Relative password files are looked up from the list's own folder, not the working directory:
    // a list /srv/lab/hosts.txt naming pw/a.cfg means /srv/lab/pw/a.cfg.
    const QDir folder = QFileInfo(path).absoluteDir();
    bool good = true;
    int number = 0;
    for (const QByteArray& raw : list.bytes.split('\n')) {
        // Counted before blank and comment lines are skipped, so messages give the line number an
        // editor shows.
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Splits at the first blank: "hostA  a.cfg" gives the host hostA and, once trimmed, the
        // file a.cfg. With no blank the index is -1, for which left() returns the whole line.
        const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString host = line.left(space);
        const QString where = QStringLiteral("%1 line %2").arg(path).arg(number);
        const EndpointParse parsed = ParseEndpoint(host);
        if (!parsed.endpoint) {
            Err() << where << QStringLiteral(": ") << VisibleText(parsed.error) << u'\n';
            good = false;
            continue;
        }
        // A host already known is not added again, but its line is still read on. A list can thus
        // supply the password for a host given with --host.
        if (!m_endpoints.contains(*parsed.endpoint))
            m_endpoints << *parsed.endpoint;
        if (space < 0)
            continue;
        // What follows the host names a file. It is not repeated in a
        // message: where a password was written instead, it would show.
        const QString named = line.mid(space).trimmed();
        std::optional<QString> password =
            ReadPassword(QDir::isRelativePath(named) ? folder.filePath(named) : named,
                         QStringLiteral("named on ") + where);
        if (!password) {
            Err() << QStringLiteral("A host list names each client's password file, never a password.\n");
            good = false;
            continue;
        }
        // Keyed by the endpoint's text, the same key Target looks up. A later line for the same
        // host replaces the earlier password.
        m_hostPasswords.insert(parsed.endpoint->ToString(), *password);
        password->fill(QChar(0));
    }
    return good;
}

void CClientAccess::UseLocalClient()
{
    // Replaces the list, so any endpoint gathered before is dropped.
    m_endpoints = {RpcEndpoint{QStringLiteral("localhost"), kDefaultGuiRpcPort}};
}

int CClientAccess::Pull(bool json)
{
    // Only the first endpoint is asked; further hosts are ignored here.
    const HostResult result = Run(m_endpoints.value(0), Operation::Read);
    if (json) {
        QJsonObject row = Json(result);
        // A null config means the client answered and has no file; on a failure the key is absent.
        if (result.outcome == HostOutcome::Read)
            row.insert(QStringLiteral("config"),
                       result.config ? QJsonValue(QString::fromUtf8(*result.config)) : QJsonValue(QJsonValue::Null));
        Out() << JsonLine(QJsonDocument(row));
    } else if (result.outcome == HostOutcome::Read && result.config) {
        // Only the configuration itself goes to stdout, so the output can be redirected into a
        // file. A failure, or a client without the file, is told on stderr; the latter still exits
        // with kExitDone.
        WriteBytes(Out(), *result.config);
    } else {
        Err() << Line(result) << u'\n';
    }
    return ExitStatusOf(result);
}

int CClientAccess::Push(const QString& path, const QByteArray& text, bool json)
{
    // Checked once before any host is contacted, so a text that cannot be sent reaches none of
    // them.
    if (const QString why = CRpcClient::CheckConfigText(text); !why.isEmpty()) {
        Err() << path << QStringLiteral(": ") << why << u'\n';
        return kExitBadInput;
    }
    QList<ApplyTarget> targets;
    for (const RpcEndpoint& endpoint : std::as_const(m_endpoints))
        targets << Target(endpoint);
    CMultiHostApply apply;
    QEventLoop loop;
    // Rows in the hosts' order, each as soon as it and those before it are done.
    qsizetype printed = 0;
    QObject::connect(&apply, &CMultiHostApply::hostFinished, &loop, [&] {
        const QList<HostResult>& rows = apply.Results();
        for (; !json && printed < rows.size() && rows[printed].outcome != HostOutcome::Pending; ++printed)
            Out() << Line(rows[printed]) << u'\n' << ProblemLines(rows[printed]);
        Out().flush();
    });
    QObject::connect(&apply, &CMultiHostApply::finished, &loop, &QEventLoop::quit);
    apply.Start(std::move(targets), text);
    // Both signals are connected before Start, which may finish before it returns. The quit would
    // then have come too early, and entering the loop would wait without end.
    if (apply.IsRunning())
        loop.exec();

    // JSON is a single array, so it is written only after the last host is done.
    if (json) {
        QJsonArray rows;
        for (const HostResult& row : apply.Results())
            rows.append(Json(row));
        Out() << JsonLine(QJsonDocument(rows));
    }
    return ExitStatusOf(apply.Results());
}

int CClientAccess::Reread(bool json, QJsonObject& report)
{
    // What the command has printed so far appears before the wait, and before a result that may go
    // to stderr.
    Out().flush();
    const HostResult result = Run(m_endpoints.value(0), Operation::Reread);
    if (json) {
        // True also when the client applied the files but reported problems, while the exit status
        // is then kExitProblems. The report is only filled in here, not printed.
        report.insert(QStringLiteral("applied"), Applied(result));
        report.insert(QStringLiteral("apply"), Json(result));
    } else {
        QTextStream& stream = result.Succeeded() ? Out() : Err();
        stream << Line(result) << u'\n' << ProblemLines(result);
    }
    return ExitStatusOf(result);
}

// Chooses the password for one endpoint. The order is: the host list's file for that host, the
// password file option, the environment variable, and for a loopback address the client's data
// folder. The first source present wins even if its password is empty, so an empty variable keeps
// the data folder from being read.
ApplyTarget CClientAccess::Target(const RpcEndpoint& endpoint)
{
    ApplyTarget target{endpoint, {}, {}};
    Source source = Source::None;
    std::optional<QString> variable = m_context.environment ? m_context.environment(kPasswordVariable) : std::nullopt;
    if (const auto own = m_hostPasswords.constFind(endpoint.ToString()); own != m_hostPasswords.constEnd()) {
        target.password = *own;
        source = Source::HostList;
    } else if (m_filePassword) {
        target.password = *m_filePassword;
        source = Source::File;
    } else if (variable) {
        target.password = variable->trimmed();
        source = Source::Environment;
    } else if (endpoint.IsLoopback()) {
        // That file belongs to the client on this computer, so it is not tried for other hosts.
        // The folder is joined to the file name without a separator, so it has to end in one.
        const QString folder = m_context.dataDirectory ? m_context.dataDirectory() : QString();
        if (!folder.isEmpty()) {
            const QString path = folder + QStringLiteral("gui_rpc_auth.cfg");
            PasswordFile file = ReadPasswordFile(path);
            // An unreadable file becomes a problem text, which Run turns into a result without
            // connecting. A missing one leaves the source at None and the password empty, and the
            // connection is still tried.
            if (file.status == PasswordFileStatus::Unreadable) {
                target.passwordProblem =
                    QStringLiteral("%1, which holds the local client's password, cannot be read; ").arg(path) +
                    PasswordHint() + u'.';
                source = Source::DataFolder;
            } else if (file.status != PasswordFileStatus::Missing) {
                target.password = file.password;
                source = Source::DataFolder;
                if (const QString warning = PasswordFileWarning(path); !warning.isEmpty())
                    Err() << warning << u'\n';
            }
            file.password.fill(QChar(0));
        }
    }
    if (variable)
        variable->fill(QChar(0));
    // Kept for Outcome, which words a refused password differently when none was given.
    m_sources.insert(endpoint.ToString(), source);
    return target;
}

HostResult CClientAccess::Run(const RpcEndpoint& endpoint, Operation operation)
{
    ApplyTarget target = Target(endpoint);
    // The problem is returned as an ordinary result, so callers print it and derive the exit
    // status as for a failure on the network.
    if (!target.passwordProblem.isEmpty()) {
        HostResult row;
        row.endpoint = endpoint;
        row.outcome = HostOutcome::NoPassword;
        row.failure = {RpcError::None, endpoint.ToString() + QStringLiteral(": ") + target.passwordProblem};
        return row;
    }
    // The command has nothing else to do meanwhile: it waits here, with
    // the event loop running the job.
    CHostJob job;
    QEventLoop loop;
    QObject::connect(&job, &CHostJob::finished, &loop, &QEventLoop::quit);
    if (operation == Operation::Read)
        job.StartRead(endpoint, std::move(target.password));
    else
        job.StartReread(endpoint, std::move(target.password));
    target.password.fill(QChar(0));
    // The job may already have ended inside the start call; the loop would then miss its quit and
    // not return.
    if (job.IsRunning())
        loop.exec();
    return job.Result();
}

QString CClientAccess::Outcome(const HostResult& result) const
{
    QString text = OutcomeName(result.outcome);
    if (Applied(result)) {
        text += QStringLiteral(": ") + result.summary.Text();
    } else if (result.outcome == HostOutcome::Read) {
        text += result.config ? QStringLiteral(": %1 bytes").arg(result.config->size())
                              : QStringLiteral(": the client has no cc_config.xml");
    } else if (result.outcome != HostOutcome::Pending) {
        QString detail = Detail(result);
        // With no source for a password, the useful message is how to give one, not that the
        // client refused it. An endpoint that was never recorded counts as having none.
        if (result.outcome == HostOutcome::WrongPassword &&
            m_sources.value(result.endpoint.ToString(), Source::None) == Source::None)
            detail = QStringLiteral("no password was given; ") + PasswordHint() + u'.';
        // A detail that only repeats the outcome's name with a full stop is left out.
        if (!detail.isEmpty() && detail != text + u'.')
            text += QStringLiteral(": ") + detail;
    }
    return text;
}

QString CClientAccess::Line(const HostResult& result) const
{
    QString line = result.endpoint.ToString() + QStringLiteral(": ") + Outcome(result);
    if (const QString same = result.SameClientText(); !same.isEmpty())
        line += QStringLiteral("; ") + same;
    // Milliseconds become seconds with two decimals: 1234 gives "1.23 s". Escaping covers the
    // finished line, so whatever text came from the client, a result stays on one line.
    return VisibleText(line + QStringLiteral(" (%1 s)").arg(result.elapsedMs / 1000.0, 0, 'f', 2));
}

QString CClientAccess::ProblemLines(const HostResult& result)
{
    QString lines;
    for (const RpcMessage& problem : result.summary.problems) {
        // A line break of the client's stays, indented under the line: it
        // cannot pass for a result line. Every other control character
        // is an escape.
        QString body = VisibleText(problem.body.trimmed(), LineFeeds::Kept);
        // Done after the escaping, so the added line break and indent stay real. The body "a",
        // line break, "b" becomes two lines, each indented by two blanks.
        body.replace(u'\n', QStringLiteral("\n  "));
        lines += QStringLiteral("  ") +
                 (problem.project.isEmpty() ? QString() : u'[' + VisibleText(problem.project) + "] ") + body + u'\n';
    }
    return lines;
}

// Builds the object for one host. The optional keys depend on the outcome: summary, optionsApplied
// and problems when the files were applied, where problems may be an empty array, and error when
// the operation failed.
QJsonObject CClientAccess::Json(const HostResult& result) const
{
    QJsonObject row{
        {QStringLiteral("host"), result.endpoint.host},
        {QStringLiteral("port"), result.endpoint.port},
        {QStringLiteral("result"), OutcomeName(result.outcome)},
        {QStringLiteral("seconds"), result.elapsedMs / 1000.0},
    };
    if (result.version)
        row.insert(QStringLiteral("version"), result.version->ToString());
    if (!result.sameClient.isEmpty()) {
        QJsonArray others;
        for (const RpcEndpoint& other : result.sameClient)
            others.append(other.ToString());
        row.insert(QStringLiteral("sameClient"), others);
    }
    if (Applied(result)) {
        QJsonArray problems;
        // The body goes in without escapes of its own, and without the project that the text
        // output puts before it.
        for (const RpcMessage& problem : result.summary.problems)
            problems.append(problem.body.trimmed());
        row.insert(QStringLiteral("summary"), result.summary.Text());
        row.insert(QStringLiteral("optionsApplied"), result.summary.optionsApplied);
        row.insert(QStringLiteral("problems"), problems);
    } else if (!result.Succeeded() && result.outcome != HostOutcome::Pending) {
        // The same wording as in the text output, without the address and time, which have keys of
        // their own.
        row.insert(QStringLiteral("error"), Outcome(result));
    }
    return row;
}

} // namespace kestrova::cli
