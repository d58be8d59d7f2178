#include "clientaccess.h"

#include "client/client.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QJsonArray>

#include <algorithm>

namespace kestrova::cli {

namespace {

const QCommandLineOption kHostOption(QStringLiteral("host"),
                                     QStringLiteral("A client's GUI RPC address: HOST or HOST:PORT (port 31416 unless "
                                                    "given; [ADDRESS]:PORT for IPv6)."),
                                     QStringLiteral("HOST[:PORT]"));
const QCommandLineOption kPasswordFileOption(QStringLiteral("password-file"),
                                             QStringLiteral("Read the client's GUI RPC password from the first line "
                                                            "of FILE."),
                                             QStringLiteral("FILE"));

// Never taken: it is there to say why, instead of "unknown option". It takes
// a value so that the password does not become an operand and show in an
// error message.
QCommandLineOption PasswordOption()
{
    QCommandLineOption option({QStringLiteral("password"), QStringLiteral("passwd")},
                              QStringLiteral("Refused: a password is never taken from the command line."),
                              QStringLiteral("PASSWORD"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}
const QCommandLineOption kPasswordOption = PasswordOption();

const QString kPasswordHint =
    QStringLiteral("use --password-file FILE or the environment variable %1").arg(kPasswordVariable);

// The failure's text without the "host:port: " it starts with.
QString Detail(const HostResult& result)
{
    QString text = result.failure.text;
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

QString PasswordDetails()
{
    return QStringLiteral("The password of a client is the first line of --password-file FILE; else\n"
                          "the environment variable %1; else, for localhost and the\n"
                          "loopback addresses, the first line of gui_rpc_auth.cfg in the local\n"
                          "client's data folder; else none. It is never taken from the command line,\n"
                          "where every user of the computer can read it in the process list.\n")
        .arg(kPasswordVariable);
}

int ExitStatusOf(const HostResult& result)
{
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
}

QList<QCommandLineOption> CClientAccess::Options()
{
    return {kHostOption, kPasswordFileOption, kPasswordOption};
}

bool CClientAccess::Given(const QCommandLineParser& parser)
{
    return parser.isSet(kHostOption) || parser.isSet(kPasswordFileOption);
}

bool CClientAccess::Read(const QCommandLineParser& parser)
{
    QTextStream& err = m_context.err;
    if (parser.isSet(kPasswordOption)) {
        err << QStringLiteral("A password is never taken from the command line, where every user of this computer "
                              "can read it in the process list: ")
            << kPasswordHint << QStringLiteral(".\n");
        return false;
    }
    bool good = true;
    for (const QString& text : parser.values(kHostOption)) {
        const EndpointParse parsed = ParseEndpoint(text);
        if (!parsed.endpoint) {
            err << QStringLiteral("--host: ") << parsed.error << u'\n';
            good = false;
        } else if (!m_endpoints.contains(*parsed.endpoint)) {
            m_endpoints << *parsed.endpoint;
        }
    }
    if (parser.isSet(kPasswordFileOption)) {
        const QString path = parser.value(kPasswordFileOption);
        PasswordFile file = ReadPasswordFile(path);
        switch (file.status) {
        case PasswordFileStatus::Read:
        case PasswordFileStatus::Empty:
            m_filePassword = file.password;
            break;
        case PasswordFileStatus::Missing:
            err << QStringLiteral("The password file %1 does not exist.\n").arg(path);
            good = false;
            break;
        case PasswordFileStatus::Unreadable:
            err << QStringLiteral("The password file %1 cannot be read.\n").arg(path);
            good = false;
            break;
        }
        file.password.fill(QChar(0));
    }
    return good;
}

ApplyTarget CClientAccess::Target(const RpcEndpoint& endpoint)
{
    ApplyTarget target{endpoint, {}, {}};
    Source source = Source::None;
    std::optional<QString> variable = m_context.environment ? m_context.environment(kPasswordVariable) : std::nullopt;
    if (m_filePassword) {
        target.password = *m_filePassword;
        source = Source::File;
    } else if (variable) {
        target.password = variable->trimmed();
        source = Source::Environment;
    } else if (endpoint.IsLoopback()) {
        const QString folder = m_context.dataDirectory ? m_context.dataDirectory() : QString();
        if (!folder.isEmpty()) {
            const QString path = folder + QStringLiteral("gui_rpc_auth.cfg");
            PasswordFile file = ReadPasswordFile(path);
            if (file.status == PasswordFileStatus::Unreadable) {
                target.passwordProblem =
                    QStringLiteral("%1, which holds the local client's password, cannot be read; ").arg(path) +
                    kPasswordHint + u'.';
                source = Source::DataFolder;
            } else if (file.status != PasswordFileStatus::Missing) {
                target.password = file.password;
                source = Source::DataFolder;
            }
            file.password.fill(QChar(0));
        }
    }
    if (variable)
        variable->fill(QChar(0));
    m_sources.insert(endpoint.ToString(), source);
    return target;
}

HostResult CClientAccess::Run(const RpcEndpoint& endpoint, Operation operation)
{
    ApplyTarget target = Target(endpoint);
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
        if (result.outcome == HostOutcome::WrongPassword &&
            m_sources.value(result.endpoint.ToString(), Source::None) == Source::None)
            detail = QStringLiteral("no password was given; ") + kPasswordHint + u'.';
        if (!detail.isEmpty() && detail != text + u'.')
            text += QStringLiteral(": ") + detail;
    }
    return text;
}

QString CClientAccess::Line(const HostResult& result) const
{
    return result.endpoint.ToString() + QStringLiteral(": ") + Outcome(result) +
           QStringLiteral(" (%1 s)").arg(result.elapsedMs / 1000.0, 0, 'f', 2);
}

QString CClientAccess::ProblemLines(const HostResult& result)
{
    QString lines;
    for (const RpcMessage& problem : result.summary.problems) {
        QString body = problem.body.trimmed();
        body.replace(u'\n', QStringLiteral("\n  "));
        lines += QStringLiteral("  ") + (problem.project.isEmpty() ? QString() : u'[' + problem.project + "] ") +
                 body + u'\n';
    }
    return lines;
}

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
    if (Applied(result)) {
        QJsonArray problems;
        for (const RpcMessage& problem : result.summary.problems)
            problems.append(problem.body.trimmed());
        row.insert(QStringLiteral("summary"), result.summary.Text());
        row.insert(QStringLiteral("optionsApplied"), result.summary.optionsApplied);
        row.insert(QStringLiteral("problems"), problems);
    } else if (!result.Succeeded() && result.outcome != HostOutcome::Pending) {
        row.insert(QStringLiteral("error"), Outcome(result));
    }
    return row;
}

} // namespace kestrova::cli
