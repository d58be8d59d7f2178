#include "client/client.h"
#include "client/clientversion.h"
#include "client/lookup.h"
#include "installedplatform.h"
#include "platform/posixplatform.h"
#include "platform/processguard.h"
#include "support/memorycontrols.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing value reads as a null text.
QString SetupValue(IClientPlatform& platform, const char16_t* name)
{
    std::u16string value;
    return GetBoincSetupValue(platform, name, value) ? QString::fromStdU16String(value) : QString();
}

// A stand-in for boinccmd that records its working folder and arguments,
// NUL-separated, in `record`.
bool WriteRecorder(const QString& path, const QString& record)
{
    const QByteArray script = "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > '" + QFile::encodeName(record) +
                              ".tmp' && mv '" + QFile::encodeName(record) + ".tmp' '" + QFile::encodeName(record) +
                              "'\n";
    return WriteFile(path, script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther);
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Recorded(const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    data.chop(1);   // the last terminator
    QStringList out;
    for (const QByteArray& part : data.split('\0'))
        out << QFile::decodeName(part);
    return out;
}

// Sets PATH for as long as it lives.
class SearchPath
{
public:
    explicit SearchPath(const QByteArray& value) : m_saved(qgetenv("PATH")) { qputenv("PATH", value); }
    ~SearchPath() { qputenv("PATH", m_saved); }
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    QByteArray m_saved;
};

// Makes `folder` the current folder for as long as it lives.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString& folder) : m_saved(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_saved); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_saved;
};

} // namespace

class TestPosixPlatform : public QObject
{
    Q_OBJECT

private slots:
    void installerValues_data()
    {
        // Paths below are relative to the platform's root; a null value is missing.
        QTest::addColumn<QByteArray>("properties");   // config.properties; null: no file
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("installDir");

        const QStringList both = {"var/lib/boinc", "var/lib/boinc-client"};
        const QStringList debian = {"var/lib/boinc-client"};
        const QStringList tool = {"usr/bin/boinccmd"};
        QTest::newRow("data_dir, separator added") << QByteArray("data_dir=/srv/boinc\n") << both << tool
                                                   << "srv/boinc/" << "usr/bin/";
        QTest::newRow("data_dir with its separator")
            << QByteArray("data_dir=/srv/boinc/") << both << tool << "srv/boinc/" << "usr/bin/";
        QTest::newRow("comments, other keys, blanks and CR LF")
            << QByteArray("# data_dir=/wrong\r\nother=1\r\n  data_dir = /srv/boinc client \r\n") << both << tool
            << "srv/boinc client/" << "usr/bin/";
        QTest::newRow("empty data_dir: the standard folders")
            << QByteArray("data_dir=\n") << debian << tool << "var/lib/boinc-client/" << "usr/bin/";
        QTest::newRow("no properties file: /var/lib/boinc first") << QByteArray() << both << tool << "var/lib/boinc/"
                                                                  << "usr/bin/";
        QTest::newRow("Debian's folder") << QByteArray() << debian << tool << "var/lib/boinc-client/" << "usr/bin/";
        QTest::newRow("no data folder: unknown, not the installation folder")
            << QByteArray() << QStringList() << tool << QString() << "usr/bin/";
        QTest::newRow("a file is not a data folder")
            << QByteArray() << QStringList() << QStringList{"usr/bin/boinccmd", "var/lib/boinc"} << QString()
            << "usr/bin/";
        QTest::newRow("no data folder, no tool") << QByteArray() << QStringList() << QStringList() << QString()
                                                 << QString();
        QTest::newRow("tool in /usr/local/bin") << QByteArray() << debian << QStringList{"usr/local/bin/boinccmd"}
                                                << "var/lib/boinc-client/" << "usr/local/bin/";
        QTest::newRow("/usr/bin before /usr/local/bin")
            << QByteArray() << debian << QStringList{"usr/local/bin/boinccmd", "usr/bin/boinccmd"}
            << "var/lib/boinc-client/" << "usr/bin/";
        QTest::newRow("a folder named boinccmd is not the tool")
            << QByteArray() << QStringList{"usr/bin/boinccmd"} << QStringList() << QString() << QString();
    }
    void installerValues()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, tools);
        QFETCH(QString, dataDir);
        QFETCH(QString, installDir);

        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        const SearchPath path("/usr/sbin:/usr/bin:/sbin:/bin");
        if (!properties.isNull())
            QVERIFY(WriteFile(root + "etc/boinc-client/config.properties", properties));
        for (const QString& folder : folders)
            QVERIFY(QDir().mkpath(root + folder));
        for (const QString& tool : tools)
            QVERIFY(WriteFile(root + tool, "#!/bin/sh\n"));

        CPosixPlatform platform(QFile::encodeName(root).toStdString());
        QCOMPARE(SetupValue(platform, u"DATADIR"), dataDir.isNull() ? QString() : root + dataDir);
        QCOMPARE(SetupValue(platform, u"INSTALLDIR"), installDir.isNull() ? QString() : root + installDir);
        QCOMPARE(QString::fromStdU16String(GetDataDirectory(platform)), dataDir.isNull() ? QString() : root + dataDir);
    }

    void toolThroughPath_data()
    {
        // PATH folders are looked for below the platform's root.
        QTest::addColumn<QByteArray>("searchPath");
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("installDir");

        QTest::newRow("in a PATH folder")
            << QByteArray("/usr/sbin:/opt/boinc/bin") << QStringList{"opt/boinc/bin/boinccmd"} << "opt/boinc/bin/";
        QTest::newRow("the first PATH folder that has it, trailing separator")
            << QByteArray("/nowhere:/opt/b/:/opt/a") << QStringList{"opt/a/boinccmd", "opt/b/boinccmd"} << "opt/b/";
        QTest::newRow("standard folders before PATH")
            << QByteArray("/opt/a") << QStringList{"opt/a/boinccmd", "usr/local/bin/boinccmd"} << "usr/local/bin/";
        QTest::newRow("empty and relative entries name no folder")
            << QByteArray(":.:opt/a:") << QStringList{"boinccmd", "opt/a/boinccmd"} << QString();
    }
    void toolThroughPath()
    {
        QFETCH(QByteArray, searchPath);
        QFETCH(QStringList, tools);
        QFETCH(QString, installDir);

        // The current folder is the root, where relative entries would find
        // the tool.
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const QString& tool : tools)
            QVERIFY(WriteRecorder(root + tool, root + "args"));
        const SearchPath path(searchPath);
        const CurrentFolder current(root);

        CPosixPlatform platform(QFile::encodeName(root).toStdString());
        QCOMPARE(SetupValue(platform, u"INSTALLDIR"), installDir.isNull() ? QString() : root + installDir);
    }

    void toolFromTheCurrentFolderNeverRuns_data()
    {
        QTest::addColumn<QByteArray>("searchPath");
        QTest::addColumn<bool>("launched");

        // The shell's own folders stay in PATH for the stand-in tool.
        QTest::newRow("only in the current folder and relative PATH entries")
            << QByteArray(":.:bin:/usr/bin:/bin") << false;
        QTest::newRow("in a PATH folder as well") << QByteArray(":.:/path bin:/usr/bin:/bin") << true;
    }
    void toolFromTheCurrentFolderNeverRuns()
    {
        QFETCH(QByteArray, searchPath);
        QFETCH(bool, launched);

        // A machine with a data folder on a local disk and no boinccmd in
        // the standard folders.
        QTemporaryDir dir;
        const QString root = dir.filePath("root") + "/";
        const QString data = root + "var/lib/boinc/";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(WriteFile(root + "proc/self/mountinfo", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"));
        const QString work = dir.filePath("work");
        const QString planted = dir.filePath("planted"), found = dir.filePath("found");
        QVERIFY(WriteRecorder(work + "/boinccmd", planted));
        QVERIFY(WriteRecorder(work + "/bin/boinccmd", planted));
        QVERIFY(WriteRecorder(root + "path bin/boinccmd", found));
        const SearchPath path(searchPath);
        const CurrentFolder current(work);

        CPosixPlatform platform(QFile::encodeName(root).toStdString());
        MessageLog log;
        ApplyConfiguration(data + "cc_config.xml", log.Owner(), platform);
        QVERIFY2(!platform.Launch(u"boinccmd", {u"--read_cc_config"}, {}), "a bare name must not be run");

        if (launched) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(found), 10000);
            QCOMPARE(Recorded(found), (QStringList{QFileInfo(data).canonicalFilePath(), "--read_cc_config"}));
            QVERIFY2(log.messages.isEmpty(), "a local launch shows nothing");
        } else {
            QCOMPARE(log.messages.size(), 1);
            QCOMPARE(log.messages[0].kind, MessageKind::Error);
            QVERIFY2(log.messages[0].text.startsWith(data + "cc_config.xml was not applied: boinccmd was found"),
                     qPrintable(log.messages[0].text));
        }
        // What the planted tools would have done shows within moments.
        QTest::qWait(300);
        QVERIFY2(!QFile::exists(planted), "the boinccmd in the current folder ran");
    }

    void fileSystemKind_data()
    {
        QTest::addColumn<QString>("place");   // below the mounts' folder
        QTest::addColumn<int>("kind");

        QTest::newRow("root file system") << "plain/cc_config.xml" << 3;
        QTest::newRow("nfs") << "nfs/cc_config.xml" << 4;
        QTest::newRow("cifs") << "smb/cc_config.xml" << 4;
        QTest::newRow("sshfs") << "ssh/cc_config.xml" << 4;
        QTest::newRow("iso9660") << "cd/cc_config.xml" << 5;
        QTest::newRow("udf") << "dvd/cc_config.xml" << 5;
        QTest::newRow("tmpfs") << "ram/cc_config.xml" << 6;
        QTest::newRow("ramfs") << "ramfs/cc_config.xml" << 6;
        QTest::newRow("partition of a removable disk") << "usb/cc_config.xml" << 2;
        QTest::newRow("whole removable disk") << "stick/cc_config.xml" << 2;
        QTest::newRow("partition of a fixed disk") << "disk/cc_config.xml" << 3;
        QTest::newRow("overlay, no block device") << "overlay/cc_config.xml" << 3;
        QTest::newRow("local disk mounted inside a network one") << "nfs/inner/cc_config.xml" << 3;
        QTest::newRow("escaped blank in the mount point") << "with space/cc_config.xml" << 4;
        QTest::newRow("the later of two mounts at one place") << "over/cc_config.xml" << 4;
        QTest::newRow("mount point is a whole folder name") << "nfsx/cc_config.xml" << 3;
        QTest::newRow("through a symbolic link") << "link/cc_config.xml" << 4;
        QTest::newRow("file and folders that do not exist") << "nfs/gone/deeper/cc_config.xml" << 4;
        QTest::newRow("dot-dot out of a mount") << "nfs/../disk/cc_config.xml" << 3;
    }
    void fileSystemKind()
    {
        QFETCH(QString, place);
        QFETCH(int, kind);

        QTemporaryDir dir;
        const QString base = QFileInfo(dir.path()).canonicalFilePath() + "/m/";
        const QString root = dir.path() + "/root/";
        const struct { const char* at; const char* device; const char* type; } mounts[] = {
            {"nfs", "0:52", "nfs4"},      {"smb", "0:53", "cifs"},      {"ssh", "0:54", "fuse.sshfs"},
            {"cd", "11:0", "iso9660"},    {"dvd", "11:1", "udf"},       {"ram", "0:55", "tmpfs"},
            {"ramfs", "0:56", "ramfs"},   {"usb", "8:17", "vfat"},      {"stick", "8:16", "ext4"},
            {"disk", "8:1", "ext4"},      {"overlay", "0:57", "overlay"}, {"nfs/inner", "8:1", "ext4"},
            {"with\\040space", "0:59", "nfs"}, {"over", "8:1", "ext4"}, {"over", "0:58", "nfs"},
        };
        QByteArray table = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n";
        int id = 30;
        for (const auto& m : mounts) {
            table += QByteArray::number(id++) + " 27 " + m.device + " / " + QFile::encodeName(base) + m.at +
                     " rw,relatime shared:1 - " + m.type + " src rw\n";
            QVERIFY(QDir().mkpath(base + QString(m.at).replace("\\040", " ")));
        }
        QVERIFY(WriteFile(root + "proc/self/mountinfo", table));
        QVERIFY(QDir().mkpath(base + "nfsx"));
        QVERIFY(QFile::link(base + "nfs", base + "link"));

        // sda is fixed, sdb removable; partitions link into their disk.
        QVERIFY(WriteFile(root + "sys/devices/sda/removable", "0\n"));
        QVERIFY(QDir().mkpath(root + "sys/devices/sda/sda1"));
        QVERIFY(WriteFile(root + "sys/devices/sdb/removable", "1\n"));
        QVERIFY(QDir().mkpath(root + "sys/devices/sdb/sdb1"));
        QVERIFY(QDir().mkpath(root + "sys/dev/block"));
        QVERIFY(QFile::link("../../devices/sda/sda1", root + "sys/dev/block/8:1"));
        QVERIFY(QFile::link("../../devices/sdb", root + "sys/dev/block/8:16"));
        QVERIFY(QFile::link("../../devices/sdb/sdb1", root + "sys/dev/block/8:17"));

        CPosixPlatform platform(QFile::encodeName(root).toStdString());
        QCOMPARE(ClassifyLocation(platform, U(base + place)), kind);
    }

    void withoutMountTable()
    {
        QTemporaryDir dir;
        CPosixPlatform platform(QFile::encodeName(dir.path()).toStdString());
        QCOMPARE(ClassifyLocation(platform, U(dir.path() + "/cc_config.xml")), int(kDriveUnknown));
        QCOMPARE(ClassifyLocation(platform, u"C:\\cc_config.xml"), int(kDriveNoRootDir));
    }

    void thisMachine()
    {
        // The real mount table knows the folder the tests run in.
        CPosixPlatform platform;
        const int kind = ClassifyLocation(platform, U(QDir::currentPath() + "/cc_config.xml"));
        QVERIFY2(kind >= kDriveRemovable && kind <= kDriveRamdisk, qPrintable(QString::number(kind)));
    }

    void passwordFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("password");
        QTest::newRow("file with CR LF") << "file" << true << "s3cret";
        QTest::newRow("a folder of that name") << "folder" << false << "";
        QTest::newRow("a FIFO is not waited on") << "fifo" << false << "";
        QTest::newRow("a dangling link") << "dangling" << false << "";
        QTest::newRow("missing") << "none" << false << "";
    }
    void passwordFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QFETCH(QString, password);

        QTemporaryDir dir;
        const QString path = dir.filePath("gui_rpc_auth.cfg");
        if (kind == "file")
            QVERIFY(WriteFile(path, "s3cret\r\nnext\r\n"));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));

        CPosixPlatform platform;
        std::u16string out;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ReadRpcPassword(platform, U(dir.path() + "/"), out), read);
        QVERIFY(timer.elapsed() < 5000);
        if (read)
            QCOMPARE(QString::fromStdU16String(out), password);
    }

    // A password file the user names: any name, the first line trimmed as
    // the client trims its own, its bytes as UTF-8.
    void namedPasswordFile_data()
    {
        QTest::addColumn<QByteArray>("content");   // "(none)": no file
        QTest::addColumn<QString>("password");     // null: no password
        QTest::newRow("first line only") << QByteArray("s3cret\nnext\n") << "s3cret";
        QTest::newRow("blanks around, CR LF") << QByteArray(" \t two words \r\nnext") << "two words";
        QTest::newRow("no line end") << QByteArray("last") << "last";
        QTest::newRow("UTF-8") << QByteArray("p\xC3\xA4ss\n") << QString::fromUtf8("p\xC3\xA4ss");
        QTest::newRow("blank first line") << QByteArray("  \nsecond\n") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("missing") << QByteArray("(none)") << QString();
    }
    void namedPasswordFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, password);

        QTemporaryDir dir;
        const QString path = dir.filePath("host-b.pass");
        if (content != "(none)")
            QVERIFY(WriteFile(path, content));
        const PasswordFile read = ReadPasswordFile(path);
        const bool hasPassword = read.status == PasswordFileStatus::Read && !read.password.isEmpty();
        QCOMPARE(hasPassword, !password.isNull());
        if (hasPassword)
            QCOMPARE(read.password, password);
    }

    void launchLocal()
    {
        // The local client's tool runs in the data folder, where it finds the
        // client's password.
        QTemporaryDir dir;
        const QString data = dir.filePath("data dir") + "/";
        const QString record = dir.filePath("args");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(WriteRecorder(dir.filePath("bin/boinccmd"), record));
        CInstalledPlatform platform(data, dir.filePath("bin") + "/");
        if (ClassifyLocation(platform, U(data + "cc_config.xml")) != kDriveFixed)
            QSKIP("the temporary folder is not on a local disk");

        MessageLog log;
        ApplyConfiguration(data + "cc_config.xml", log.Owner(), platform);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        QCOMPARE(Recorded(record), (QStringList{QFileInfo(data).canonicalFilePath(), "--read_cc_config"}));
        QVERIFY(log.messages.isEmpty());
    }

    // A network path's client is left to the caller to ask over GUI RPC,
    // with the host and password from the share: nothing is launched, so
    // no password ever stands on a command line.
    void remoteIsNotLaunched_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("passwordLine");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "pc2" << QByteArray("s3cret\n") << "s3cret";
        QTest::newRow("blanks, quotes and shell characters")
            << "pc 2 \"a\" 'b' $(touch x) `y` ;|&<>*?~#!%"
            << QByteArray(" pass \"w\" 'o' $(touch x) `y` ;|&<>*? \\ \\\" \t\xC3\xA9\r\n")
            // The client strips the white space around its password; so does the request.
            << QString::fromUcs4(U"pass \"w\" 'o' $(touch x) `y` ;|&<>*? \\ \\\" \t\u00E9");
        QTest::newRow("empty password, dash-like host") << "-h" << QByteArray("\n") << "";
    }
    void remoteIsNotLaunched()
    {
        QFETCH(QString, host);
        QFETCH(QByteArray, passwordLine);
        QFETCH(QString, password);

        // The network path names a file in the current folder here, which
        // the test points at a folder of its own.
        QTemporaryDir dir;
        const QString record = dir.filePath("args");
        QVERIFY(WriteRecorder(dir.filePath("bin/boinccmd"), record));
        const QString work = dir.filePath("work");
        QVERIFY(QDir().mkpath(work));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        const QString path = "\\\\" + host + "\\share\\cc_config.xml";
        const bool written = WriteFile("\\\\" + host + "\\share\\gui_rpc_auth.cfg", passwordLine);

        CInstalledPlatform platform(dir.filePath("data") + "/", dir.filePath("bin") + "/");
        MessageLog log;
        const ApplyRequest request = ApplyConfiguration(path, log.Owner(), platform);
        QDir::setCurrent(previous);
        QVERIFY(written);

        QVERIFY(request.kind == ApplyRequest::Kind::Remote);
        QCOMPARE(request.host, host);
        QCOMPARE(request.password, password);
        QVERIFY(request.information.startsWith(path + " has been modified"));
        QVERIFY2(log.messages.isEmpty(), "the caller tells the user once it has asked the client");
        // What a launched tool would have recorded shows within moments.
        QTest::qWait(300);
        QVERIFY2(!QFile::exists(record), "boinccmd was launched");
    }

    // The programs the editor starts do not inherit a GUI RPC password
    // from its environment (kestrova-cli takes one there); the rest of the
    // environment they do.
    void childrenDoNotInheritThePassword_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("boinccmd, launched") << "boinccmd";
        QTest::newRow("boinc --version") << "boinc";
    }
    void childrenDoNotInheritThePassword()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        const QString record = dir.filePath("environment");
        const QString path = dir.filePath("bin/" + program);
        const QByteArray recordName = QFile::encodeName(record);
        QVERIFY(WriteFile(path, "#!/bin/sh\nenv > '" + recordName + ".tmp' && mv '" + recordName + ".tmp' '"
                                    + recordName + "'\necho 9.8.7\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv(kRpcPasswordVariable, "s3cret-pw");
        qputenv("KESTROVA_TEST_MARKER", "passed on");
        const auto restore = qScopeGuard([] {
            qunsetenv(kRpcPasswordVariable);
            qunsetenv("KESTROVA_TEST_MARKER");
        });

        if (program == "boinc") {
            const std::optional<ClientVersion> version = RunClientVersion({path});
            QVERIFY2(version && version->ToString() == "9.8.7", "the stand-in's version was not read");
        } else {
            CPosixPlatform platform;
            QVERIFY(platform.Launch(path.toStdU16String(), {u"--read_cc_config"}, dir.path().toStdU16String()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
        const QByteArray environment = ReadFileBytes(record);
        QVERIFY2(environment.contains("KESTROVA_TEST_MARKER=passed on"), environment.constData());
        QVERIFY2(!environment.contains(kRpcPasswordVariable) && !environment.contains("s3cret-pw"),
                 "the password reached the program");
    }

    // Core dumps switched off: no core file size, and on Linux the process
    // is not dumpable. Tried in a child process, which first makes sure
    // that dumps were possible.
    void coreDumpsSwitchOff()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            rlimit limit{};
            getrlimit(RLIMIT_CORE, &limit);
            limit.rlim_cur = limit.rlim_max == 0 ? 0 : std::min<rlim_t>(limit.rlim_max, 1 << 20);
            setrlimit(RLIMIT_CORE, &limit);
            prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
            if (!CoreDumpsEnabled())
                _exit(2);   // nothing to switch off here
            DisableCoreDumps();
            const bool dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
            getrlimit(RLIMIT_CORE, &limit);
            _exit(CoreDumpsEnabled() || dumpable || limit.rlim_cur != 0 ? 1 : 0);
        }
        int status = 0;
        QVERIFY(waitpid(child, &status, 0) == child && WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            QSKIP("core dumps cannot be switched on for the test here (hard limit 0)");
        QVERIFY2(WEXITSTATUS(status) == 0, "core dumps are still possible");
    }
};

QTEST_GUILESS_MAIN(TestPosixPlatform)
#include "test_posixplatform.moc"
