#include "document/safewrite.h"
#include "support/files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// Who owns the files under test, and the unprivileged user who saves them
// in the cases that are not run as root. None of them needs to exist.
constexpr uid_t kOwner = 12345;
constexpr gid_t kGroup = 23456;
constexpr uid_t kOtherUser = 34567;
constexpr gid_t kOtherGroup = 34568;

// Runs the enclosing block with another effective user and group (and no
// other groups); root comes back at the end, as the saved user stays root.
class CEffectiveUser
{
public:
    CEffectiveUser(uid_t uid, gid_t gid)
    {
        if (uid == 0)
            return;
        m_groups.resize(std::size_t(getgroups(0, nullptr)));
        if (getgroups(int(m_groups.size()), m_groups.data()) < 0 || setgroups(1, &gid) != 0 || setegid(gid) != 0 ||
            seteuid(uid) != 0)
            m_ok = false;
        m_switched = true;
    }
    ~CEffectiveUser()
    {
        if (!m_switched)
            return;
        // Nothing sensible is left to do when root cannot be had back.
        if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(m_groups.size(), m_groups.data()) != 0)
            std::abort();
    }
    CEffectiveUser(const CEffectiveUser&) = delete;
    CEffectiveUser& operator=(const CEffectiveUser&) = delete;

    bool Ok() const { return m_ok; }

private:
    std::vector<gid_t> m_groups;
    bool m_switched = false;
    bool m_ok = true;
};

struct Owner
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

Owner OwnerOf(const QString& path)
{
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_uid, info.st_gid, mode_t(info.st_mode & 07777)};
}

QString Describe(const Owner& owner)
{
    return QStringLiteral("%1:%2 %3").arg(owner.uid).arg(owner.gid).arg(owner.mode, 4, 8, QLatin1Char('0'));
}

// A file with old content, owned by kOwner:kGroup with `fileMode`, in a
// folder with `folderMode`; with `link`, the path to save to is a link to
// that file from another folder of the same mode. Returns that path.
QString PlantFile(const QTemporaryDir& dir, int folderMode, int fileMode, bool link)
{
    const QString folder = dir.filePath("folder");
    const QString target = link ? dir.filePath("elsewhere/cc_config.xml") : folder + "/cc_config.xml";
    QDir().mkpath(QFileInfo(target).path());
    QDir().mkpath(folder);
    if (!WriteAll(target, "old") || chown(QFile::encodeName(target).constData(), kOwner, kGroup) != 0 ||
        chmod(QFile::encodeName(target).constData(), mode_t(fileMode)) != 0)
        return {};
    if (link && !QFile::link(target, folder + "/cc_config.xml"))
        return {};
    // The temporary folder itself is root's alone; let everyone through it.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    chmod(QFile::encodeName(QFileInfo(target).path()).constData(), mode_t(folderMode));
    chmod(QFile::encodeName(folder).constData(), mode_t(folderMode));
    return folder + "/cc_config.xml";
}

// The cases of root's saves run in a mount namespace of this process's
// own, on a tmpfs that nothing else sees: the decoys an attacker aims at
// (a root-only file, /etc/nologin) are stand-ins there, never the
// machine's own. Empty, with `why` set, when the system does not allow it.
QString PrivateTmpfs(QString& why)
{
    static QString mounted;
    static QString failure;
    if (!mounted.isEmpty() || !failure.isEmpty()) {
        why = failure;
        return mounted;
    }
    char folder[] = "/tmp/kestrova-rootsave-XXXXXX";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        failure = QStringLiteral("no private mount namespace: ") + qt_error_string(errno);
    else if (!mkdtemp(folder) || mount("kestrova", folder, "tmpfs", 0, "mode=0755") != 0)
        failure = QStringLiteral("no tmpfs: ") + qt_error_string(errno);
    else
        mounted = QString::fromLatin1(folder);
    why = failure;
    return mounted;
}

// The unprivileged account that owns the client's data folder, as boinc
// does on Debian.
struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

std::optional<Account> Nobody()
{
    const passwd* entry = getpwnam("nobody");
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

bool Own(const QString& path, uid_t uid, gid_t gid, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    return lchown(name.constData(), uid, gid) == 0 && (QFileInfo(path).isSymLink() || chmod(name.constData(), mode_t(mode)) == 0);
}

bool Folder(const QString& path, uid_t uid, gid_t gid, int mode)
{
    return QDir().mkpath(path) && Own(path, uid, gid, mode);
}

bool Plant(const QString& path, const QByteArray& content, uid_t uid, gid_t gid, int mode)
{
    return WriteAll(path, content) && Own(path, uid, gid, mode);
}

// Everything under `root`, one line per entry: kind, owner, mode and
// content or link target.
QMap<QString, QString> Tree(const QString& root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        lstat(QFile::encodeName(path).constData(), &info);
        QString line = QStringLiteral("%1:%2 %3 ").arg(info.st_uid).arg(info.st_gid).arg(info.st_mode, 0, 8);
        if (S_ISLNK(info.st_mode))
            line += "-> " + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(info.st_mode))
            line += QString::fromUtf8(ReadAll(path));
        out.insert(path.mid(root.size()), line);
    }
    return out;
}

// What changed from `before` to `after`, one line each.
QStringList Changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList out;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            out << it.key() + " removed";
        else if (after.value(it.key()) != it.value())
            out << it.key() + ": " + it.value() + " -> " + after.value(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            out << it.key() + " made: " + it.value();
    }
    return out;
}

// A child process, as `account`, that points `link` at each of `targets`
// in turn as fast as it can until it is ended: the attacker of a save.
pid_t StartFlipping(const QString& link, const QStringList& targets, const Account& account)
{
    std::vector<QByteArray> names;
    for (const QString& target : targets)
        names.push_back(QFile::encodeName(target));
    const QByteArray linkName = QFile::encodeName(link);
    const QByteArray spare = linkName + ".new";
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
        _exit(1);
    for (std::size_t i = 0;; i = (i + 1) % names.size()) {
        unlink(spare.constData());
        if (symlink(names[i].constData(), spare.constData()) != 0 || rename(spare.constData(), linkName.constData()) != 0)
            _exit(2);
    }
}

} // namespace

class TestSafeWrite : public QObject
{
    Q_OBJECT

    // Root's saves: a folder `base` in the private tmpfs, the account that
    // plays boinc, and in base/etc the decoys, owned by root: shadow, which
    // only root may write, and nologin, which must never come to exist.
    struct RootCase
    {
        QString base;
        Account account;
        QString shadow, nologin;
        QByteArray secret = "root:secret\n";
    };
    bool SetUpRootCase(RootCase& c)
    {
        QString why;
        const QString tmpfs = PrivateTmpfs(why);
        if (tmpfs.isEmpty()) {
            QTest::qSkip(qPrintable("root's saves are tried in a private mount namespace: " + why), __FILE__, __LINE__);
            return false;
        }
        const std::optional<Account> account = Nobody();
        if (!account) {
            QTest::qSkip("root's saves are tried against the account nobody, which this system lacks", __FILE__, __LINE__);
            return false;
        }
        c.account = *account;
        c.base = QStringLiteral("%1/%2").arg(tmpfs).arg(++m_cases);
        c.shadow = c.base + "/etc/shadow";
        c.nologin = c.base + "/etc/nologin";
        return Folder(c.base + "/etc", 0, 0, 0755) && Plant(c.shadow, c.secret, 0, 0, 0600);
    }
    int m_cases = 0;

private slots:
    void init()
    {
        if (geteuid() != 0)
            QSKIP("giving a file to another user, and root's own saves, need root");
    }

    void ownerGroupAndModeAreKept_data()
    {
        QTest::addColumn<bool>("asOtherUser");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("link");

        QTest::newRow("root saves another user's file") << false << 0700 << 0664 << false;
        QTest::newRow("root saves through a link") << false << 0700 << 0640 << true;
        QTest::newRow("not the owner, folder writable for all") << true << 0777 << 0666 << false;
        QTest::newRow("not the owner, folder not writable") << true << 0755 << 0666 << false;
        QTest::newRow("not the owner, through a link") << true << 0777 << 0666 << true;
    }
    void ownerGroupAndModeAreKept()
    {
        QFETCH(bool, asOtherUser);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, link);

        QTemporaryDir dir;
        const QString path = PlantFile(dir, folderMode, fileMode, link);
        QVERIFY2(!path.isEmpty(), "the file could not be set up");
        const QString target = QFileInfo(path).canonicalFilePath();

        SaveResult result;
        {
            CEffectiveUser user(asOtherUser ? kOtherUser : 0, asOtherUser ? kOtherGroup : 0);
            QVERIFY2(user.Ok(), "could not become the other user");
            result = WriteFileSafely(path, "new content");
        }
        QVERIFY2(result.written, qPrintable("the save failed: " + result.error));
        QCOMPARE(ReadAll(target), QByteArray("new content"));
        const Owner owner = OwnerOf(target);
        QVERIFY2(owner.uid == kOwner && owner.gid == kGroup && owner.mode == mode_t(fileMode),
                 qPrintable("the file is now " + Describe(owner)));
        QVERIFY2(QFileInfo(path).isSymLink() == link, "a link must stay a link, a file a file");
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cc_config.xml"});
    }

    void failedWriteInPlaceKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("sizeLimit");   // bytes; 0: none
        QTest::addColumn<QString>("said");    // part of the reason given

        QTest::newRow("file not writable for the user") << 0644 << 0 << "";
        QTest::newRow("size limit hit: the old content is put back") << 0666 << 1024 << "put back";
    }
    void failedWriteInPlaceKeepsTheOldFile()
    {
        QFETCH(int, fileMode);
        QFETCH(int, sizeLimit);
        QFETCH(QString, said);

        QTemporaryDir dir;
        const QString path = PlantFile(dir, 0777, fileMode, false);
        QVERIFY2(!path.isEmpty(), "the file could not be set up");

        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        SaveResult result;
        {
            CEffectiveUser user(kOtherUser, kOtherGroup);
            QVERIFY2(user.Ok(), "could not become the other user");
            rlimit small = saved;
            if (sizeLimit > 0)
                small.rlim_cur = rlim_t(sizeLimit);
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
            result = WriteFileSafely(path, std::string(4096, 'x'));
            setrlimit(RLIMIT_FSIZE, &saved);
        }
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY2(!result.written, "the failed write must be reported");
        QVERIFY2(!result.error.isEmpty() && result.error.contains(said), qPrintable("the reason: " + result.error));
        QCOMPARE(ReadAll(path), QByteArray("old"));
        const Owner owner = OwnerOf(path);
        QVERIFY2(owner.uid == kOwner && owner.gid == kGroup && owner.mode == mode_t(fileMode),
                 qPrintable("the file is now " + Describe(owner)));
        QCOMPARE(QDir(dir.filePath("folder")).entryList(QDir::Files | QDir::Hidden), QStringList{"cc_config.xml"});
    }

    // Root saves a path with a link on it. Where the link lies decides who
    // chose its target: an account that may change the folder (or a folder
    // above) may point it anywhere, and root then writes only to an
    // existing file that account may write itself. `folder` holds the link
    // cc_config.xml: "account" (nobody's), "root", "group" (root's, its
    // group nobody's and writable), "sticky" (root's, writable by all, the
    // link nobody's), "sticky, root's link", "root's in account's" (a root
    // folder inside nobody's). `target` is where it points, from base/.
    void rootSavesThroughLinks_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("saved");

        QTest::newRow("Debian's layout: the account's link to the account's file in /etc")
            << "account" << "etc/boinc-client/cc_config.xml" << true;
        QTest::newRow("the account's link to a root-only file") << "account" << "etc/shadow" << false;
        QTest::newRow("the account's dangling link") << "account" << "etc/nologin" << false;
        QTest::newRow("the account's relative link to a root-only file") << "account" << "../../../etc/shadow" << false;
        QTest::newRow("the account's link to a file its group may write") << "account" << "etc/group-file" << true;
        QTest::newRow("the account's link to a folder with a root-only file")
            << "account" << "etc/(folder)" << false;
        QTest::newRow("root's link to a root-only file") << "root" << "etc/shadow" << true;
        QTest::newRow("root's dangling link") << "root" << "etc/new.xml" << true;
        QTest::newRow("group-writable folder, link to a root-only file") << "group" << "etc/shadow" << false;
        QTest::newRow("group-writable folder, link to the group's file") << "group" << "etc/group-file" << true;
        QTest::newRow("sticky folder, the account's link to a root-only file") << "sticky" << "etc/shadow" << false;
        QTest::newRow("sticky folder, root's link to a root-only file") << "sticky, root's link" << "etc/shadow" << true;
        QTest::newRow("root's folder inside the account's, link to a root-only file")
            << "root's in account's" << "etc/shadow" << false;
    }
    void rootSavesThroughLinks()
    {
        QFETCH(QString, folder);
        QFETCH(QString, target);
        QFETCH(bool, saved);
        RootCase c;
        if (!SetUpRootCase(c))
            return;
        const Account a = c.account;
        const QString data = c.base + "/var/lib/boinc-client";
        QVERIFY(Folder(c.base + "/var/lib", 0, 0, 0755));
        QVERIFY(Folder(c.base + "/etc/boinc-client", 0, 0, 0755));
        QVERIFY(Plant(c.base + "/etc/boinc-client/cc_config.xml", "old", a.uid, a.gid, 0664));
        QVERIFY(Plant(c.base + "/etc/group-file", "old", 0, a.gid, 0664));
        QVERIFY(Folder(c.base + "/etc/(folder)", 0, 0, 0755));
        QVERIFY(Plant(c.base + "/etc/(folder)/cc_config.xml", c.secret, 0, 0, 0600));
        const bool linkOfAccount = folder == "sticky";
        if (folder == "account")
            QVERIFY(Folder(data, a.uid, a.gid, 0755));
        else if (folder == "root")
            QVERIFY(Folder(data, 0, 0, 0755));
        else if (folder == "group")
            QVERIFY(Folder(data, 0, a.gid, 0775));
        else if (folder.startsWith("sticky"))
            QVERIFY(Folder(data, 0, 0, 01777));
        else if (folder == "root's in account's")
            QVERIFY(Folder(c.base + "/var/lib", a.uid, a.gid, 0755) && Folder(data, 0, 0, 0755));
        const QString link = data + "/cc_config.xml";
        const QString pointed = target.startsWith("..") ? target : c.base + "/" + target;
        QVERIFY(QFile::link(pointed, link));
        if (linkOfAccount)
            QVERIFY(Own(link, a.uid, a.gid, 0777));
        const QString path = target.endsWith("(folder)") ? link + "/cc_config.xml" : link;
        const QString written = QFileInfo(c.base + "/" + (target.startsWith("..") ? "etc/shadow" : target)).filePath()
                              + (target.endsWith("(folder)") ? "/cc_config.xml" : "");

        const auto before = Tree(c.base);
        const SaveResult result = WriteFileSafely(path, "new");
        const QStringList changes = Changes(before, Tree(c.base));

        QVERIFY2(result.written == saved, qPrintable(saved ? "refused: " + result.error : "saved"));
        const QString relative = written.mid(c.base.size());
        if (saved) {
            const QString owner = before.value(relative).section(' ', 0, 1);
            const QString expected = before.contains(relative) ? relative + ": " + before.value(relative) + " -> " + owner + " new"
                                                                : relative + " made: ";
            QVERIFY2(changes.size() == 1 && changes[0].startsWith(expected), qPrintable(changes.join('\n')));
            QVERIFY2(QFileInfo(link).isSymLink(), "the link must stay a link");
        } else {
            QVERIFY2(changes.isEmpty(), qPrintable("changed: " + changes.join('\n')));
            // The link, and the file it leads to.
            QVERIFY2(result.error.contains(link) && result.error.contains(written), qPrintable(result.error));
        }
    }

    // The account flips its link between the packaged file and the decoys
    // while root saves a hundred times: each save goes to the packaged file
    // or is refused, and no decoy is written or made.
    void rootSaveRacesAFlippedLink()
    {
        RootCase c;
        if (!SetUpRootCase(c))
            return;
        const Account a = c.account;
        const QString data = c.base + "/var/lib/boinc-client";
        const QString packaged = c.base + "/etc/boinc-client/cc_config.xml";
        QVERIFY(Folder(c.base + "/var/lib", 0, 0, 0755) && Folder(data, a.uid, a.gid, 0755));
        QVERIFY(Folder(c.base + "/etc/boinc-client", 0, 0, 0755));
        QVERIFY(Plant(packaged, "old", a.uid, a.gid, 0664));
        const QString link = data + "/cc_config.xml";
        QVERIFY(QFile::link(packaged, link) && Own(link, a.uid, a.gid, 0777));
        const auto before = Tree(c.base + "/etc");

        const pid_t flipper = StartFlipping(link, {c.shadow, packaged, c.nologin, packaged}, a);
        QVERIFY(flipper > 0);
        int written = 0, refused = 0;
        QStringList odd;
        for (int i = 0; i < 100; ++i) {
            const SaveResult result = WriteFileSafely(link, "save " + std::to_string(i));
            if (result.written)
                ++written;
            else if (result.error.contains(link))
                ++refused;
            else
                odd << result.error;   // the link was gone at the moment of the look
        }
        int status = 0;
        const bool stillFlipping = waitpid(flipper, &status, WNOHANG) == 0;
        kill(flipper, SIGKILL);
        waitpid(flipper, &status, 0);

        QVERIFY2(stillFlipping, "the link stopped changing before the saves ended");
        QCOMPARE(ReadAll(c.shadow), c.secret);
        QVERIFY2(!QFileInfo::exists(c.nologin) && !QFileInfo(c.nologin).isSymLink(), "the dangling link's target was made");
        QStringList changes = Changes(before, Tree(c.base + "/etc"));
        QVERIFY2(changes.size() <= 1 && (changes.isEmpty() || changes[0].startsWith("/boinc-client/cc_config.xml: ")),
                 qPrintable(changes.join('\n')));
        QVERIFY2(written + refused + odd.size() == 100, "every save ends one way or the other");
        QVERIFY2(written > 0 && refused > 0, qPrintable(QStringLiteral("%1 written, %2 refused, %3 else: %4")
                                                            .arg(written).arg(refused).arg(odd.size()).arg(odd.join("; "))));
        if (written > 0)
            QVERIFY2(ReadAll(packaged).startsWith("save "), ReadAll(packaged).constData());
        const QString mode = Tree(c.base + "/etc").value("/boinc-client/cc_config.xml").section(' ', 0, 1);
        QCOMPARE(mode, QStringLiteral("%1:%2 100664").arg(a.uid).arg(a.gid));
    }
};

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "test_safewrite.moc"
