#include "files/configfile.h"
#include "support/files.h"
#include "support/rootcase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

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

// Recovery copies and backups go to a state folder in `dir` that the other
// user owns, never to the profile of whoever runs the suite.
FileLayout LayoutIn(const QTemporaryDir& dir)
{
    FileLayout layout;
    layout.stateFolder = dir.filePath("state");
    if (!Folder(layout.stateFolder, kOtherUser, kOtherGroup, 0700))
        layout.stateFolder.clear();
    return layout;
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
        FileLayout layout;   // base/etc/boinc-client is the package's folder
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
        c.layout.packageFolder = c.base + "/etc/boinc-client";
        c.layout.stateFolder = c.base + ".state";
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
        const FileLayout layout = LayoutIn(dir);
        QVERIFY2(!layout.stateFolder.isEmpty(), "the state folder could not be set up");

        FileResult result;
        {
            CEffectiveUser user(asOtherUser ? kOtherUser : 0, asOtherUser ? kOtherGroup : 0);
            QVERIFY2(user.Ok(), "could not become the other user");
            result = SaveConfigText(path, "new content", layout);
        }
        QVERIFY2(result.Done(), qPrintable("the save failed: " + result.error));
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
        const FileLayout layout = LayoutIn(dir);
        QVERIFY2(!layout.stateFolder.isEmpty(), "the state folder could not be set up");

        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        FileResult result;
        {
            CEffectiveUser user(kOtherUser, kOtherGroup);
            QVERIFY2(user.Ok(), "could not become the other user");
            rlimit small = saved;
            if (sizeLimit > 0)
                small.rlim_cur = rlim_t(sizeLimit);
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
            result = SaveConfigText(path, std::string(4096, 'x'), layout);
            setrlimit(RLIMIT_FSIZE, &saved);
        }
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY2(!result.Done(), "the failed write must be reported");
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
        const FileResult result = SaveConfigText(path, "new", c.layout);
        const QStringList changes = Changes(before, Tree(c.base));

        QVERIFY2(result.Done() == saved, qPrintable(saved ? "refused: " + result.error : "saved"));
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
            const FileResult result = SaveConfigText(link, "save " + std::to_string(i), c.layout);
            if (result.Done())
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
