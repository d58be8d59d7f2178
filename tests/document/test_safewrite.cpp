#include "document/safewrite.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

} // namespace

class TestSafeWrite : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (geteuid() != 0)
            QSKIP("giving a file to another user needs root");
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
};

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "test_safewrite.moc"
