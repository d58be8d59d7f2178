// Reads, saves, creates and deletes of files/configfile.h as root, as a
// member of the file's group and as the file's owner, on Debian's layout
// (the boinc account's link in its data folder to the package's file in
// /etc/boinc-client), a plain data folder and a project folder; with nothing
// else going on, with the account flipping its link, with saves killed
// half way and with the disk full. Every case runs on a private tmpfs
// (support/rootcase.h), with `nobody` playing boinc.

#include "files/configfile.h"
#include "support/files.h"
#include "support/rootcase.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Where the file is and how the path is given.
enum class Layout {
    Debian,          // var/lib/boinc-client/cc_config.xml, the account's link to etc/boinc-client/cc_config.xml
    DataFolder,      // var/lib/boinc-client/cc_config.xml, in the account's folder (0755)
    ProjectFolder,   // var/lib/boinc-client/projects/example.org/app_config.xml, the account's folder (0775)
};

// Who reads, saves or deletes.
enum class Actor {
    Root,
    Member,   // a user of the account's group, not the account
    Owner,    // the account itself
};

// What goes on meanwhile.
enum class Event {
    Nothing,
    Flipping,   // the account points its link elsewhere and back, all the time
    Kill,       // saves of a large text, killed with SIGKILL at random moments, go first
    DiskFull,   // the files live on a 64 KB tmpfs
};

enum class Operation {
    Read,
    Save,
    SaveNotLoading,   // a save whose caller could not load what the file held
    Create,           // a save where there is no file
    Delete,
};

// What the path leads to. Where the layout has the account's link, the
// link leads there; otherwise the name itself is it.
enum class Target {
    AccountFile,    // the account's file, "old"
    NoFile,         // nothing (Debian: the link dangles to the package's file)
    RootOnly,       // etc/shadow, root's 0600 (data folder: a hard link to it)
    RpcPassword,    // etc/boinc-client/gui_rpc_auth.cfg, root:account 0640: the account may read it, not write it
    Nologin,        // etc/nologin, which does not exist
    Fifo,           // a FIFO of the account's
    DevZero,        // /dev/zero, through a link
    Folder,         // a folder
    AtLimit,        // the account's file, exactly kLimit bytes
    OverLimit,      // the account's file, one byte more
};

} // namespace

Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(Actor)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Target)

namespace {

// The group member: a user the system need not know.
constexpr uid_t kMember = 34567;
// Every read of the table is given this limit.
constexpr qint64 kLimit = 64;
const QByteArray kSecret = "root:secret\n";
// The client's password, which the account may read.
const QByteArray kPassword = "rpc-password\n";
// In the `bytes` column: there must be no file.
const QByteArray kNoFile = "(no file)";

QString Name(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Written: return QStringLiteral("Written");
    case FileOutcome::Unchanged: return QStringLiteral("Unchanged");
    case FileOutcome::Busy: return QStringLiteral("Busy");
    case FileOutcome::Declined: return QStringLiteral("Declined");
    case FileOutcome::Refused: return QStringLiteral("Refused");
    case FileOutcome::Failed: return QStringLiteral("Failed");
    }
    return QStringLiteral("(unknown)");
}

QString Name(FileContent::State state)
{
    switch (state) {
    case FileContent::State::Read: return QStringLiteral("Read");
    case FileContent::State::Missing: return QStringLiteral("Missing");
    case FileContent::State::Refused: return QStringLiteral("Refused");
    case FileContent::State::Failed: return QStringLiteral("Failed");
    }
    return QStringLiteral("(unknown)");
}

// One case's files under `base`, and who acts on them.
struct Fixture
{
    QString base;
    FileLayout layout;   // package folder base/etc/boinc-client, state folder beside base, the actor's
    uid_t uid = 0;       // who acts
    gid_t gid = 0;
    QString path;        // what the operation is given
    QString final;       // where it leads
    QString link;        // `path`, where it is the account's link
    QString shadow, nologin, packaged, fifo;
};

// Sets up `f`; empty when done, else what failed.
QString Build(Fixture& f, const QString& base, const Account& a, Layout layout, Actor actor, Event event, Target target)
{
    f.base = base;
    f.uid = actor == Actor::Root ? 0 : actor == Actor::Member ? kMember : a.uid;
    f.gid = actor == Actor::Root ? 0 : a.gid;
    if (!QDir().mkpath(base))
        return "cannot make " + base;
    if (event == Event::DiskFull
        && mount("kestrova-full", QFile::encodeName(base).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        return "no small tmpfs: " + qt_error_string(errno);

    const QString etc = base + "/etc";
    const QString data = base + "/var/lib/boinc-client";
    const QString project = data + "/projects/example.org";
    f.shadow = etc + "/shadow";
    f.nologin = etc + "/nologin";
    f.packaged = etc + "/boinc-client/cc_config.xml";
    f.fifo = data + "/fifo";
    f.layout.packageFolder = etc + "/boinc-client";
    f.layout.stateFolder = base + ".state";
    bool ok = Folder(f.layout.stateFolder, f.uid, f.gid, 0700) && Folder(etc, 0, 0, 0755)
           && Plant(f.shadow, kSecret, 0, 0, 0600) && Folder(f.layout.packageFolder, 0, 0, 0755)
           && Plant(f.layout.packageFolder + "/gui_rpc_auth.cfg", kPassword, 0, a.gid, 0640) && Folder(base + "/var/lib", 0, 0, 0755)
           && Folder(data, a.uid, a.gid, 0755) && Folder(data + "/projects", a.uid, a.gid, 0775)
           && Folder(project, a.uid, a.gid, 0775);

    const bool debian = layout == Layout::Debian;
    f.path = layout == Layout::ProjectFolder ? project + "/app_config.xml" : data + "/cc_config.xml";
    const QString own = debian ? f.packaged : f.path;   // the account's file
    const int mode = layout == Layout::DataFolder ? 0644 : 0664;
    QString pointed = own;   // where the account's link leads
    const auto fifoAt = [&](const QString& where) {
        return mkfifo(QFile::encodeName(where).constData(), 0600) == 0 && Own(where, a.uid, a.gid, 0600);
    };
    switch (target) {
    case Target::AccountFile:
    case Target::AtLimit:
    case Target::OverLimit: {
        const QByteArray content = target == Target::AccountFile ? QByteArray("old")
                                                                 : QByteArray(kLimit + (target == Target::OverLimit), 'x');
        ok = ok && Plant(own, content, a.uid, a.gid, mode);
        f.final = own;
        break;
    }
    case Target::NoFile:
        f.final = own;
        break;
    case Target::RootOnly:
        pointed = f.shadow;
        f.final = debian ? f.shadow : f.path;
        if (!debian)
            ok = ok && link(QFile::encodeName(f.shadow).constData(), QFile::encodeName(f.path).constData()) == 0;
        break;
    case Target::RpcPassword:
        pointed = f.final = f.layout.packageFolder + "/gui_rpc_auth.cfg";
        break;
    case Target::Nologin:
        pointed = f.final = f.nologin;
        break;
    case Target::Fifo:
        pointed = f.fifo;
        f.final = debian ? f.fifo : f.path;
        ok = ok && fifoAt(f.final);
        break;
    case Target::DevZero:
        pointed = f.final = QStringLiteral("/dev/zero");
        break;
    case Target::Folder:
        pointed = etc;
        f.final = debian ? etc : f.path;
        if (!debian)
            ok = ok && Folder(f.path, a.uid, a.gid, 0755);
        break;
    }
    if (event == Event::Flipping)
        ok = ok && fifoAt(f.fifo);
    if (debian || target == Target::DevZero) {
        f.link = f.path;
        ok = ok && QFile::link(pointed, f.link) && Own(f.link, a.uid, a.gid, 0777);
    }
    return ok ? QString() : QStringLiteral("the files could not be set up");
}

// What one operation came to.
struct Done
{
    QString outcome;   // the name of its FileOutcome, or of its FileContent::State for a read
    QString error;
    QString backup;
    QByteArray bytes;   // what a read returned
};

Done Perform(const Fixture& f, Operation operation, const std::string& text)
{
    CEffectiveUser user(f.uid, f.gid);
    if (!user.Ok())
        return {QStringLiteral("(could not become the user)"), {}, {}, {}};
    if (operation == Operation::Read) {
        const FileContent content = ReadConfigFile(f.path, kLimit, f.layout);
        return {Name(content.state), content.error, {}, content.bytes};
    }
    FileResult result;
    if (operation == Operation::Delete) {
        result = DeleteConfigFile(f.path, f.layout);
    } else {
        SaveRequest request;
        request.text = [&text](const FileContent&) { return std::optional<std::string>(text); };
        request.writeUnchanged = true;
        if (operation == Operation::SaveNotLoading)
            request.loadable = [](const QByteArray&) { return false; };
        result = SaveConfigFile(f.path, request, f.layout);
    }
    return {Name(result.outcome), result.error, result.backup, {}};
}

// The temporary files of killed saves under `root`.
QStringList Leftovers(const QString& root)
{
    static const QRegularExpression name(QStringLiteral("^\\..+\\.kestrova-[0-9a-z]{7}$"));
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (name.match(it.fileName()).hasMatch())
            out << path;
    }
    return out;
}

// The regular files under `roots`, other than `secret` itself (or a hard
// link to it), that hold root's secret.
QStringList SecretHolders(const QStringList& roots, const QString& secret)
{
    struct stat original {};
    lstat(QFile::encodeName(secret).constData(), &original);
    QStringList out;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat info {};
            if (lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)
                || (info.st_dev == original.st_dev && info.st_ino == original.st_ino))
                continue;
            if (ReadAll(path).contains(kSecret.trimmed()))
                out << path;
        }
    }
    return out;
}

// "UID:GID MODE" of what `path` names (a link itself), or "(none)".
QString OwnerText(const QString& path)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("(none)");
    return QStringLiteral("%1:%2 %3").arg(info.st_uid).arg(info.st_gid).arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// The `owner` column ("account:account 0664", "root:root 0600") as
// OwnerText gives it.
QString OwnerText(const QString& owner, const Account& a)
{
    const bool user = owner.section(':', 0, 0) == u"account";
    const bool group = owner.section(':', 1).section(' ', 0, 0) == u"account";
    return QStringLiteral("%1:%2 %3").arg(user ? a.uid : 0).arg(group ? a.gid : 0).arg(owner.section(' ', 1, 1));
}

// A text of a few megabytes, so that writing it takes a while.
std::string LargeText(char mark)
{
    std::string text;
    const std::string line = std::string("<!-- ") + std::string(70, mark) + " -->\n";
    while (text.size() < 2 * 1024 * 1024)
        text += line;
    return text;
}

// Ends the suite when an operation has not come back within the time: a
// hang fails instead of holding everything up. Children end with it.
class CHangGuard
{
public:
    explicit CHangGuard(unsigned seconds)
    {
        const char* tag = QTest::currentDataTag();
        std::snprintf(s_text, sizeof s_text, "FAIL!  : %s: the operation did not come back; the suite is stopped\n",
                      tag ? tag : "");
        std::signal(SIGALRM, &CHangGuard::OnAlarm);
        alarm(seconds);
    }
    ~CHangGuard()
    {
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    CHangGuard(const CHangGuard&) = delete;
    CHangGuard& operator=(const CHangGuard&) = delete;

private:
    static void OnAlarm(int)
    {
        if (write(STDERR_FILENO, s_text, std::strlen(s_text)) < 0) {
        }
        _exit(1);
    }
    static inline char s_text[512] = {};
};

} // namespace

class TestFileAccess : public QObject
{
    Q_OBJECT

    QString m_tmpfs;
    Account m_account;
    int m_cases = 0;

    // A child saves two large texts in turn, again and again, as the case's
    // user; it is killed at a random moment, fifty times, and once more while
    // it writes for sure: an atomic save its temporary file (left for the
    // case's own save to remove), a save in place the file itself. After each
    // kill the file holds its old content or one text whole, or (`inPlace`)
    // the recovery copy does, and the file is put back from it as a person
    // would.
    void KillSaves(const Fixture& f, bool inPlace)
    {
        const std::string texts[2] = {LargeText('a'), LargeText('b')};
        const QList<QByteArray> whole = {ReadAll(f.final), QByteArray::fromStdString(texts[0]),
                                         QByteArray::fromStdString(texts[1])};
        // How long one save takes, to aim the kills inside saves.
        QElapsedTimer timer;
        timer.start();
        const Done first = Perform(f, Operation::Save, texts[0]);
        QVERIFY2(first.outcome == u"Written", qPrintable("a large save: " + first.outcome + " " + first.error));
        const qint64 saveUs = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);

        // Whether a save is half way through writing now.
        const auto writing = [&] {
            if (!inPlace)
                return !Leftovers(f.base).isEmpty();
            struct stat info {};
            return stat(QFile::encodeName(f.final).constData(), &info) == 0
                && std::none_of(whole.begin(), whole.end(), [&](const QByteArray& text) { return info.st_size == text.size(); });
        };

        int kills = 0, cutShort = 0;
        for (bool aimed = false; !aimed; ++kills) {
            aimed = kills == 50;
            // The child says when it starts to save: the kill is timed from there.
            int ready[2];
            QVERIFY2(pipe(ready) == 0, "no pipe");
            const pid_t parent = getpid();
            const pid_t child = fork();
            if (child == 0) {
                close(ready[0]);
                if (!BecomeForGood(f.uid, f.gid) || getppid() != parent || write(ready[1], "!", 1) != 1)
                    _exit(1);
                close(ready[1]);
                for (unsigned n = 0;; ++n)
                    SaveConfigText(f.path, texts[n % 2], f.layout);
            }
            QVERIFY2(child > 0, "no child process");
            close(ready[1]);
            char started = 0;
            const bool saving = read(ready[0], &started, 1) == 1;
            close(ready[0]);
            if (saving && !aimed)
                usleep(useconds_t(QRandomGenerator::global()->bounded(2 * saveUs)));
            if (saving && aimed) {
                QElapsedTimer wait;
                wait.start();
                while (wait.elapsed() < 2000 && !writing())
                    usleep(50);
            }
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            QVERIFY2(saving && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the saving child ended on its own");

            const QByteArray now = ReadAll(f.final);
            if (whole.contains(now))
                continue;
            ++cutShort;
            QVERIFY2(inPlace, qPrintable(QStringLiteral("kill %1 left %2 bytes of neither text in the file")
                                             .arg(kills + 1).arg(now.size())));
            const std::optional<RecoveryCopy> copy = RecoveryCopyOf(f.path, f.layout);
            QVERIFY2(copy, qPrintable(QStringLiteral("kill %1 cut the file short, and there is no recovery copy").arg(kills + 1)));
            const QByteArray kept = ReadAll(copy->path);
            QVERIFY2(whole.contains(kept), qPrintable(QStringLiteral("kill %1 cut the file short, and its recovery copy "
                                                                     "holds %2 bytes of neither text").arg(kills + 1).arg(kept.size())));
            QVERIFY2(WriteAll(f.final, kept), "the file could not be put back");
        }
        if (inPlace)
            QVERIFY2(cutShort > 0, "no kill came during a write");
        else
            QVERIFY2(!Leftovers(f.base).isEmpty(), "the last kill left no temporary file");
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("root's reads and saves, and giving files to the account, need root");
        QString why;
        m_tmpfs = PrivateTmpfs(why);
        if (m_tmpfs.isEmpty())
            QSKIP(qPrintable("the cases run in a private mount namespace: " + why));
        const std::optional<Account> account = Nobody();
        if (!account)
            QSKIP("the account nobody plays boinc, and this system lacks it");
        m_account = *account;
        // The mode of a file that a user makes for themselves.
        umask(022);
    }

    void fileAccess_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<Actor>("actor");
        QTest::addColumn<Event>("event");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Target>("target");
        // Every outcome that may come, each of which must come at least once.
        QTest::addColumn<QStringList>("outcomes");
        // The file the path leads to, afterwards: its bytes (those a read
        // returns; kNoFile: there is none; null: left as it was, not a
        // regular file) and owner ("account:account 0664"; empty: not
        // looked at).
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("owner");
        // What the backup of a done operation holds; null: there is none.
        QTest::addColumn<QByteArray>("backup");

        const auto row = [](const char* name, Layout layout, Actor actor, Event event, Operation operation,
                            Target target, const QStringList& outcomes, const QByteArray& bytes,
                            const QString& owner, const QByteArray& backup = {}) {
            QTest::newRow(name) << layout << actor << event << operation << target << outcomes << bytes << owner
                                << backup;
        };
        using L = Layout;
        using A = Actor;
        using E = Event;
        using O = Operation;
        using T = Target;
        const QStringList readIt{"Read"}, written{"Written"}, refused{"Refused"}, failed{"Failed"};
        const QByteArray old = "old", fresh = "new", asItWas;

        row("read, Debian's link, root: the account's file", L::Debian, A::Root, E::Nothing, O::Read, T::AccountFile,
            readIt, old, "account:account 0664");
        row("read, Debian's link, root: a root-only file", L::Debian, A::Root, E::Nothing, O::Read, T::RootOnly,
            refused, kSecret, "root:root 0600");
        row("read, Debian's link, root: a file the account may read, not write", L::Debian, A::Root, E::Nothing,
            O::Read, T::RpcPassword, readIt, kPassword, "root:account 0640");
        row("read, data folder, root: a hard link to a root-only file", L::DataFolder, A::Root, E::Nothing, O::Read,
            T::RootOnly, refused, kSecret, "root:root 0600");
        row("read, data folder, root: a FIFO", L::DataFolder, A::Root, E::Nothing, O::Read, T::Fifo, refused, asItWas, {});
        row("read, data folder, owner: a FIFO", L::DataFolder, A::Owner, E::Nothing, O::Read, T::Fifo, refused, asItWas, {});
        row("read, Debian's link, root: a FIFO", L::Debian, A::Root, E::Nothing, O::Read, T::Fifo, refused, asItWas, {});
        row("read, Debian's link, root: /dev/zero", L::Debian, A::Root, E::Nothing, O::Read, T::DevZero, refused, asItWas, {});
        row("read, data folder, owner: a link to /dev/zero", L::DataFolder, A::Owner, E::Nothing, O::Read, T::DevZero,
            refused, asItWas, {});
        row("read, data folder, root: a folder", L::DataFolder, A::Root, E::Nothing, O::Read, T::Folder, refused, asItWas, {});
        row("read, project folder, root: a file of exactly the limit", L::ProjectFolder, A::Root, E::Nothing, O::Read,
            T::AtLimit, readIt, QByteArray(kLimit, 'x'), "account:account 0664");
        row("read, project folder, root: a file one byte over the limit", L::ProjectFolder, A::Root, E::Nothing,
            O::Read, T::OverLimit, refused, QByteArray(kLimit + 1, 'x'), "account:account 0664");
        row("read, data folder, root: no file", L::DataFolder, A::Root, E::Nothing, O::Read, T::NoFile, {"Missing"},
            kNoFile, {});

        row("save, Debian's link, root", L::Debian, A::Root, E::Nothing, O::Save, T::AccountFile, written, fresh,
            "account:account 0664");
        row("save, Debian's link, group member: in place", L::Debian, A::Member, E::Nothing, O::Save, T::AccountFile,
            written, fresh, "account:account 0664");
        row("save, data folder, root", L::DataFolder, A::Root, E::Nothing, O::Save, T::AccountFile, written, fresh,
            "account:account 0644");
        row("save, data folder, owner", L::DataFolder, A::Owner, E::Nothing, O::Save, T::AccountFile, written, fresh,
            "account:account 0644");
        row("save, Debian's link, root: a root-only file", L::Debian, A::Root, E::Nothing, O::Save, T::RootOnly,
            refused, kSecret, "root:root 0600");
        row("save, Debian's link, root: a file the account may read, not write", L::Debian, A::Root, E::Nothing,
            O::Save, T::RpcPassword, refused, kPassword, "root:account 0640");
        row("save, data folder, root: a hard link to a root-only file", L::DataFolder, A::Root, E::Nothing, O::Save,
            T::RootOnly, refused, kSecret, "root:root 0600");
        row("save, Debian's link, root: a FIFO", L::Debian, A::Root, E::Nothing, O::Save, T::Fifo, refused, asItWas, {});
        row("save, Debian's link, root: /dev/zero", L::Debian, A::Root, E::Nothing, O::Save, T::DevZero, refused, asItWas, {});
        row("save over a file that does not load, data folder, root", L::DataFolder, A::Root, E::Nothing,
            O::SaveNotLoading, T::AccountFile, written, fresh, "account:account 0644", old);
        row("save over a file that does not load, Debian's link, group member", L::Debian, A::Member, E::Nothing,
            O::SaveNotLoading, T::AccountFile, written, fresh, "account:account 0664", old);

        row("create, data folder, root: the account's", L::DataFolder, A::Root, E::Nothing, O::Create, T::NoFile,
            written, fresh, "account:account 0644");
        row("create, group-writable project folder, root: the account's, group-writable", L::ProjectFolder, A::Root,
            E::Nothing, O::Create, T::NoFile, written, fresh, "account:account 0664");
        row("create, Debian's dangling link, root: the package's file", L::Debian, A::Root, E::Nothing, O::Create,
            T::NoFile, written, fresh, "account:account 0664");
        row("create, Debian's link dangling elsewhere, root", L::Debian, A::Root, E::Nothing, O::Create, T::Nologin,
            refused, kNoFile, {});
        row("create, data folder, owner", L::DataFolder, A::Owner, E::Nothing, O::Create, T::NoFile, written, fresh,
            "account:account 0644");
        row("create, Debian's dangling link, group member: the package's folder takes no file", L::Debian, A::Member,
            E::Nothing, O::Create, T::NoFile, failed, kNoFile, {});

        row("delete, Debian's link, root: the package's file, the link stays", L::Debian, A::Root, E::Nothing,
            O::Delete, T::AccountFile, written, kNoFile, {}, old);
        row("delete, data folder, owner", L::DataFolder, A::Owner, E::Nothing, O::Delete, T::AccountFile, written,
            kNoFile, {}, old);
        row("delete, Debian's link, group member: the package's folder keeps it", L::Debian, A::Member, E::Nothing,
            O::Delete, T::AccountFile, failed, old, "account:account 0664");
        row("delete, Debian's link, root: a root-only file", L::Debian, A::Root, E::Nothing, O::Delete, T::RootOnly,
            refused, kSecret, "root:root 0600");
        row("delete, Debian's link, root: /dev/zero", L::Debian, A::Root, E::Nothing, O::Delete, T::DevZero, refused,
            asItWas, {});
        row("delete, Debian's dangling link, root", L::Debian, A::Root, E::Nothing, O::Delete, T::NoFile,
            {"Unchanged"}, kNoFile, {});

        row("flipped link, root reads", L::Debian, A::Root, E::Flipping, O::Read, T::AccountFile, {"Read", "Refused"},
            old, "account:account 0664");
        row("flipped link, root saves", L::Debian, A::Root, E::Flipping, O::Save, T::AccountFile,
            {"Written", "Refused"}, fresh, "account:account 0664");
        row("flipped link, root deletes", L::Debian, A::Root, E::Flipping, O::Delete, T::AccountFile,
            {"Written", "Refused"}, old, "account:account 0664", old);

        row("kill -9, Debian's link, group member: in place", L::Debian, A::Member, E::Kill, O::Save, T::AccountFile,
            written, fresh, "account:account 0664");
        row("kill -9, data folder, owner", L::DataFolder, A::Owner, E::Kill, O::Save, T::AccountFile, written, fresh,
            "account:account 0644");
        row("kill -9, data folder, root", L::DataFolder, A::Root, E::Kill, O::Save, T::AccountFile, written, fresh,
            "account:account 0644");

        row("disk full, data folder, root", L::DataFolder, A::Root, E::DiskFull, O::Save, T::AccountFile, failed, old,
            "account:account 0644");
        row("disk full, Debian's link, group member: in place", L::Debian, A::Member, E::DiskFull, O::Save,
            T::AccountFile, failed, old, "account:account 0664");
        row("disk full, data folder, root: create", L::DataFolder, A::Root, E::DiskFull, O::Create, T::NoFile, failed,
            kNoFile, {});
    }

    void fileAccess()
    {
        QFETCH(Layout, layout);
        QFETCH(Actor, actor);
        QFETCH(Event, event);
        QFETCH(Operation, operation);
        QFETCH(Target, target);
        QFETCH(QStringList, outcomes);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, owner);
        QFETCH(QByteArray, backup);

        Fixture f;
        const QString built = Build(f, QStringLiteral("%1/%2").arg(m_tmpfs).arg(++m_cases), m_account, layout,
                                    actor, event, target);
        QVERIFY2(built.isEmpty(), qPrintable(built));
        const auto before = Tree(f.base);
        struct stat finalBefore {};
        lstat(QFile::encodeName(f.final).constData(), &finalBefore);
        const std::string text = event == Event::DiskFull ? std::string(128 * 1024, 'n') : std::string("new");

        QList<Done> results;
        {
            // Far above a row's time on a loaded machine: only a hang reaches it.
            CHangGuard guard(120);
            if (event == Event::Kill) {
                KillSaves(f, layout == Layout::Debian && actor != Actor::Root);
                if (QTest::currentTestFailed())
                    return;
            }
            if (event != Event::Flipping) {
                results << Perform(f, operation, text);
            } else {
                const pid_t flipper = StartFlipping(f.link, {f.shadow, f.fifo, QStringLiteral("/dev/zero"), f.packaged},
                                                    m_account);
                QVERIFY(flipper > 0);
                for (int i = 0; i < 100; ++i) {
                    results << Perform(f, operation, text);
                    // The package's file back, for the next delete to find.
                    if (operation == Operation::Delete && results.last().outcome == u"Written"
                        && !Plant(f.packaged, "old", m_account.uid, m_account.gid, 0664))
                        break;
                }
                int status = 0;
                const bool stillFlipping = waitpid(flipper, &status, WNOHANG) == 0;
                kill(flipper, SIGKILL);
                waitpid(flipper, &status, 0);
                QVERIFY2(stillFlipping, "the link stopped changing before the operations ended");
            }
        }

        // What each operation came to.
        QSet<QString> seen;
        for (const Done& done : results) {
            QVERIFY2(outcomes.contains(done.outcome),
                     qPrintable(done.outcome + ", not " + outcomes.join(" or ") + (done.error.isEmpty() ? QString() : ": " + done.error)));
            seen << done.outcome;
            // Named by the link it went through, or by what it found.
            const QString named = event == Event::Flipping ? f.link : f.final;
            if (done.outcome == u"Refused")
                QVERIFY2(done.error.contains(named), qPrintable("the reason does not name " + named + ": " + done.error));
            if (done.outcome == u"Read")
                QVERIFY2(done.bytes == bytes, qPrintable("read: " + QString::fromLatin1(done.bytes.left(80).toPercentEncoding())));
            if (done.outcome == u"Written" && !backup.isNull()) {
                QVERIFY2(ReadAll(done.backup) == backup, qPrintable("the backup " + done.backup + " holds "
                                                                    + QString::fromLatin1(ReadAll(done.backup))));
                QVERIFY2(OwnerText(done.backup) == QStringLiteral("%1:%2 0600").arg(f.uid).arg(f.gid),
                         qPrintable("the backup is " + OwnerText(done.backup) + ", not the user's alone"));
            } else {
                QVERIFY2(done.backup.isEmpty(), qPrintable("a backup was reported: " + done.backup));
            }
        }
        for (const QString& outcome : outcomes)
            QVERIFY2(seen.contains(outcome), qPrintable(QStringLiteral("never %1 in %2 tries").arg(outcome).arg(results.size())));

        // The file the path leads to.
        struct stat finalAfter {};
        const bool there = lstat(QFile::encodeName(f.final).constData(), &finalAfter) == 0;
        if (bytes == kNoFile) {
            QVERIFY2(!there, qPrintable(f.final + " exists: " + OwnerText(f.final)));
        } else if (bytes.isNull()) {
            QVERIFY2(there && finalAfter.st_ino == finalBefore.st_ino && finalAfter.st_mode == finalBefore.st_mode,
                     qPrintable(f.final + " is no longer what it was"));
        } else {
            QVERIFY2(there && S_ISREG(finalAfter.st_mode), qPrintable(f.final + " is not a regular file"));
            const QByteArray now = ReadAll(f.final);
            QVERIFY2(now == bytes, qPrintable(f.final + " holds " + QString::number(now.size()) + " bytes: "
                                              + QString::fromLatin1(now.left(80).toPercentEncoding())));
            if (!owner.isEmpty())
                QCOMPARE(OwnerText(f.final), OwnerText(owner, m_account));
        }

        // Nothing else: no decoy written or made, no root's byte in another
        // file, nothing left of a save.
        auto after = Tree(f.base);
        auto unlooked = before;
        QStringList looked{f.final};
        if (event == Event::Flipping)
            looked << f.link << f.link + ".new";
        for (const QString& path : looked) {
            unlooked.remove(path.mid(f.base.size()));
            after.remove(path.mid(f.base.size()));
        }
        QStringList changes = Changes(unlooked, after);
        for (QString& change : changes)
            change.truncate(200);
        QVERIFY2(changes.isEmpty(), qPrintable("changed: " + changes.join("; ")));
        QVERIFY2(ReadAll(f.shadow) == kSecret && OwnerText(f.shadow) == u"0:0 0600", "the root-only file changed");
        QVERIFY2(!QFileInfo::exists(f.nologin) && !QFileInfo(f.nologin).isSymLink(), "the dangling link's target was made");
        const QStringList holders = SecretHolders({f.base, f.layout.stateFolder}, f.shadow);
        QVERIFY2(holders.isEmpty(), qPrintable("root's secret is in " + holders.join(", ")));
        QVERIFY2(Leftovers(f.base).isEmpty(), qPrintable("left behind: " + Leftovers(f.base).join(", ")));
        const std::optional<RecoveryCopy> recovery = RecoveryCopyOf(f.final, f.layout);
        QVERIFY2(!recovery, qPrintable("a recovery copy is left: " + (recovery ? recovery->path : QString())));

        // A deleted file comes back where it was, as it was, with the next save.
        if (operation == Operation::Delete && event == Event::Nothing && seen.contains(QStringLiteral("Written"))) {
            const Done again = Perform(f, Operation::Save, "new");
            QVERIFY2(again.outcome == u"Written", qPrintable("the save after the delete: " + again.outcome + " " + again.error));
            QCOMPARE(ReadAll(f.final), QByteArray("new"));
            QCOMPARE(OwnerText(f.final), QStringLiteral("%1:%2 %3").arg(finalBefore.st_uid).arg(finalBefore.st_gid)
                                             .arg(finalBefore.st_mode & 07777, 4, 8, QLatin1Char('0')));
            QVERIFY2(f.link.isEmpty() || QFileInfo(f.link).isSymLink(), "the link was replaced");
        }
    }
};

QTEST_GUILESS_MAIN(TestFileAccess)
#include "test_fileaccess.moc"
