/*
 * Checks what ApplyConfiguration decides for a saved configuration file: launch the local tool,
 * hand a remote client back to the caller, show an error, or do nothing. A scripted platform
 * stands in for the registry, files, drive types and process launches, and a message log catches
 * what the user would be shown. Each table row picks a machine setup and states the full outcome;
 * the test body builds that machine, makes one call, then compares the returned request, the
 * recorded launches and the messages. Further tests fix the wording of the remote text and the
 * list of start-only options that RestartOnlyOptions reports between two texts.
 */
#include "client/apply.h"
#include "client/client.h"
#include "client/restartonly.h"
#include "scriptedplatform.h"
#include "support/memorycontrols.h"

#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The folders end in a separator because rows append file names directly, and because these same
// strings become the registry values unless a setup flag alters them.
const QString kData = "C:\\ProgramData\\BOINC\\";
const QString kInstall = "C:\\Program Files\\BOINC\\";
const QString kTool = kInstall + "boinccmd.exe";
const QString kShare = "\\\\pc2\\share\\BOINC\\";
const QStringList kLocalArguments = {"--read_cc_config"};

// Builds the expected text from the same constant the client code exports, so an edit to that
// constant passes here unnoticed; remoteMessageText() spells the text out to catch it.
QString Applied(const QString& path)
{
    return path + QString::fromStdU16String(std::u16string(kRemoteAppliedText));
}

// Expected only in rows with kPosix set; with the drive-letter conventions a missing tool stays
// silent.
QString ToolMissing(const QString& path)
{
    return path + " was not applied: boinccmd was found neither in the standard folders nor in PATH, so the client "
                  "has not been told to re-read it.";
}

// How a row changes the machine from the standard one: installer values
// for both folders, the tool in the installation folder, drives C: fixed,
// D: optical, E: removable, F: mapped share, G: RAM disk, U: unknown.
enum Setup {
    // Each value is a separate bit, so a row can combine several, such as kNoInstallValue |
    // kToolInCurrentFolder, which is 8 | 32 = 40. The column holds an int, hence the int(...)
    // casts in the rows.
    kStandard = 0,
    kNoDataValue = 1,
    kEmptyDataValue = 2,
    kDataWithoutSeparator = 4,
    kNoInstallValue = 8,
    kNoTool = 16,
    kToolInCurrentFolder = 32,
    kPosix = 64,
};

} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// "_data", so renaming one half of a pair cuts the test off from its rows.
class TestClientApply : public QObject
{
    Q_OBJECT

private slots:
    // Values are streamed in the order the columns are added and must match their types, so a new
    // column means touching every row. A bare string literal is stored as a QString.
    void apply_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("passwordFile");   // path of gui_rpc_auth.cfg, if any
        QTest::addColumn<QByteArray>("passwordBytes");
        QTest::addColumn<QString>("program");        // empty: nothing launched
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<QString>("message");        // empty: nothing shown
        QTest::addColumn<bool>("error");
        // Either empty, or exactly two entries: apply() reads asks[0] and asks[1] without checking
        // the length.
        QTest::addColumn<QStringList>("asks");       // a remote client to ask: host and password

        const QString none;
        const QByteArray noBytes;
        const QString remote = kShare + "cc_config.xml";
        const QString remotePassword = kShare + "gui_rpc_auth.cfg";
        const QString passwordError = "Failed to access the remote gui_rpc_auth.cfg.";

        // Local client.
        QTest::newRow("file in the data folder")
            << 0 << kData + "cc_config.xml" << none << noBytes << kTool << kLocalArguments << "" << "" << false << QStringList();
        QTest::newRow("file below the data folder")
            << 0 << kData + "projects\\x\\cc_config.xml" << none << noBytes << kTool << kLocalArguments << "" << ""
            << false << QStringList();
        // The folder value is C:\ProgramData\BOINC here, which is a plain text prefix of
        // C:\ProgramData\BOINC2\cc_config.xml, so the neighbour counts as inside the data folder
        // and the tool is launched.
        QTest::newRow("neighbour folder when the data folder lacks its separator")
            << int(kDataWithoutSeparator) << "C:\\ProgramData\\BOINC2\\cc_config.xml" << none << noBytes << kTool
            << kLocalArguments << "" << "" << false << QStringList();
        QTest::newRow("no DATADIR: the installation folder is the data folder")
            << int(kNoDataValue) << kInstall + "cc_config.xml" << none << noBytes << kTool << kLocalArguments << ""
            << "" << false << QStringList();
        // The tool also exists in the installation folder, but without INSTALLDIR that folder is
        // unknown, so the program is expected as a bare file name.
        QTest::newRow("no installation folder: the tool in the current folder")
            << int(kNoInstallValue | kToolInCurrentFolder) << kData + "cc_config.xml" << none << noBytes << "boinccmd.exe"
            << kLocalArguments << "" << "" << false << QStringList();
        // The folder comparison is case-sensitive, so this path is not in the data folder; its
        // drive is a fixed disk, so no password is looked for either.
        QTest::newRow("letter case differs from the data folder")
            << 0 << "c:\\programdata\\boinc\\cc_config.xml" << none << noBytes << "" << QStringList() << "" << ""
            << false << QStringList();
        QTest::newRow("local disk outside the data folder")
            << 0 << "C:\\Users\\me\\cc_config.xml" << none << noBytes << "" << QStringList() << "" << "" << false << QStringList();
        QTest::newRow("path shorter than the data folder")
            << 0 << "C:\\ProgramData\\" << none << noBytes << "" << QStringList() << "" << "" << false << QStringList();
        // An empty string is a prefix of every path; this row makes sure an empty DATADIR does not
        // turn every file into a local one.
        QTest::newRow("empty data folder") << int(kEmptyDataValue) << kData + "cc_config.xml" << none << noBytes << ""
                                           << QStringList() << "" << "" << false << QStringList();

        // No tool: nothing at all, not even the password error.
        QTest::newRow("tool missing, local") << int(kNoTool) << kData + "cc_config.xml" << none << noBytes << ""
                                             << QStringList() << "" << "" << false << QStringList();
        QTest::newRow("no installation folder and no tool in the current folder")
            << int(kNoInstallValue) << kData + "cc_config.xml" << none << noBytes << "" << QStringList() << "" << ""
            << false << QStringList();

        // Other drives.
        for (const char* path : {"E:\\cc_config.xml", "D:\\cc_config.xml", "G:\\cc_config.xml", "U:\\cc_config.xml",
                                 "Q:\\cc_config.xml", "C:/ProgramData/BOINC/cc_config.xml", "cc_config.xml", "C:"}) {
            // Q: has no entry in the drive table, and the path with forward slashes does not match
            // the data folder, which is written with backslashes.
            QTest::addRow("nothing for %s", path)
                << 0 << QString(path) << none << noBytes << "" << QStringList() << "" << "" << false << QStringList();
        }

        // Remote client.
        // Remote client: asked over GUI RPC by the caller, never through a
        // launch with the password on a command line; the tool is not needed.
        QTest::newRow("network path") << 0 << remote << remotePassword << QByteArray("s3cret\r\nsecond\r\n") << ""
                                      << QStringList() << "" << "" << false << QStringList{"pc2", "s3cret"};
        // The file has content but its first line is empty, so the client is still asked, with an
        // empty password. A file of zero bytes is an error instead, as a later row shows.
        QTest::newRow("network path, empty first line")
            << 0 << remote << remotePassword << QByteArray("\r\n") << "" << QStringList() << "" << "" << false
            << QStringList{"pc2", ""};
        // Only the leading blank and the trailing tab go; inner blanks, quotes, the backslash and
        // $(d) come through unchanged, and the bytes C3 A9 are decoded as one character, U+00E9.
        QTest::newRow("network path, password with blanks, quotes and UTF-8")
            << 0 << remote << remotePassword << QByteArray(" a \"b\" 'c' \\ $(d) \xC3\xA9\t\n") << ""
            << QStringList() << "" << "" << false
            // White space around it stripped, as the client reads its own file.
            << QStringList{"pc2", QString::fromUcs4(U"a \"b\" 'c' \\ $(d) \u00E9")};
        // The last separator is the second backslash, so the folder part is just two backslashes
        // and the password file is looked for directly behind them. No host name is left between
        // the separators.
        QTest::newRow("server name without a share: empty host")
            << 0 << "\\\\pc2" << "\\\\gui_rpc_auth.cfg" << QByteArray("pw") << "" << QStringList() << "" << ""
            << false << QStringList{"", "pw"};
        QTest::newRow("network path, tool missing")
            << int(kNoTool) << remote << remotePassword << QByteArray("pw") << "" << QStringList() << "" << "" << false
            << QStringList{"pc2", "pw"};
        // The file exists because its name is given, yet reading nothing from it is reported
        // exactly like a missing file.
        QTest::newRow("network path, zero-byte password file")
            << 0 << remote << remotePassword << QByteArray("") << "" << QStringList() << "" << passwordError << true << QStringList();
        QTest::newRow("network path without password file")
            << 0 << remote << none << noBytes << "" << QStringList() << "" << passwordError << true << QStringList();
        QTest::newRow("password file beside another file is not used")
            << 0 << remote << "\\\\pc2\\share\\gui_rpc_auth.cfg" << QByteArray("pw") << "" << QStringList() << ""
            << passwordError << true << QStringList();

        // A drive letter mapped to a share: the password is read, not used.
        QTest::newRow("mapped drive with password file")
            << 0 << "F:\\BOINC\\cc_config.xml" << "F:\\BOINC\\gui_rpc_auth.cfg" << QByteArray("pw\n") << ""
            << QStringList() << "" << "" << false << QStringList();
        QTest::newRow("mapped drive without password file") << 0 << "F:\\BOINC\\cc_config.xml" << none << noBytes
                                                            << "" << QStringList() << "" << passwordError << true << QStringList();

        // Where paths begin with '/': the local tool runs in the data folder,
        // and a network file system behaves as a mapped drive.
        QTest::newRow("posix: file in the data folder")
            << int(kPosix) << "/var/lib/boinc/cc_config.xml" << none << noBytes << "/usr/bin/boinccmd"
            << kLocalArguments << "/var/lib/boinc/" << "" << false << QStringList();
        // The path falls under /mnt/nfs/, which has type 4 like the mapped drive F:. There is no
        // host to take from such a path, so no client is asked even though the password can be
        // read.
        QTest::newRow("posix: network file system with password file")
            << int(kPosix) << "/mnt/nfs/boinc/cc_config.xml" << "/mnt/nfs/boinc/gui_rpc_auth.cfg" << QByteArray("pw")
            << "" << QStringList() << "" << "" << false << QStringList();
        QTest::newRow("posix: network file system without password file")
            << int(kPosix) << "/mnt/nfs/boinc/cc_config.xml" << none << noBytes << "" << QStringList() << ""
            << passwordError << true << QStringList();
        // A path starting with two backslashes names a host under these conventions too, so the
        // outcome equals that of the drive-letter rows.
        QTest::newRow("posix: network path")
            << int(kPosix) << "\\\\pc2\\share\\cc_config.xml" << "\\\\pc2\\share\\gui_rpc_auth.cfg"
            << QByteArray("pw\n") << "" << QStringList() << "" << "" << false << QStringList{"pc2", "pw"};
        QTest::newRow("posix: RAM disk") << int(kPosix) << "/run/boinc/cc_config.xml" << none << noBytes << ""
                                         << QStringList() << "" << "" << false << QStringList();

        // Where paths begin with '/' the tool runs only from the installation
        // folder, never from the current one, and a file that should have
        // been applied without it says so.
        const QString local = "/var/lib/boinc/cc_config.xml";
        // /usr/bin/boinccmd is present as well, since kNoTool is not set, but nothing points to it
        // without INSTALLDIR.
        QTest::newRow("posix: no installation folder, boinccmd in the current folder")
            << int(kPosix | kNoInstallValue | kToolInCurrentFolder) << local << none << noBytes << "" << QStringList()
            << "" << ToolMissing(local) << true << QStringList();
        QTest::newRow("posix: tool missing, file in the data folder")
            << int(kPosix | kNoTool) << local << none << noBytes << "" << QStringList() << "" << ToolMissing(local)
            << true << QStringList();
        // Asking a remote client needs no tool, so its absence must not produce the message here.
        QTest::newRow("posix: tool missing, network path")
            << int(kPosix | kNoTool) << "\\\\pc2\\share\\cc_config.xml" << "\\\\pc2\\share\\gui_rpc_auth.cfg"
            << QByteArray("pw\n") << "" << QStringList() << "" << "" << false << QStringList{"pc2", "pw"};
        // The file would not have been applied even with the tool present, so there is nothing to
        // warn about.
        QTest::newRow("posix: tool missing, file outside the data folder")
            << int(kPosix | kNoTool) << "/home/me/cc_config.xml" << none << noBytes << "" << QStringList() << "" << ""
            << false << QStringList();
    }
    // Builds the row's machine, calls ApplyConfiguration once, then checks all three outputs:
    // request, launches and messages. Every row checks all of them, so an unwanted extra effect
    // fails as well as a missing one.
    void apply()
    {
        QFETCH(int, setup);
        QFETCH(QString, path);
        QFETCH(QString, passwordFile);
        QFETCH(QByteArray, passwordBytes);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, workingFolder);
        QFETCH(QString, message);
        QFETCH(bool, error);
        QFETCH(QStringList, asks);

        // Made afresh for each row, so files, registry values and recorded launches never carry
        // over.
        CScriptedPlatform platform;
        platform.view64.open = RegistryStatus::Ok;
        const bool posix = setup & kPosix;
        const QString data = posix ? "/var/lib/boinc/" : kData;
        const QString install = posix ? "/usr/bin/" : kInstall;
        // Must come before the AddFile calls below, which take the tool's file name from these
        // conventions.
        if (posix)
            platform.conventions = {u"boinccmd", u"\\/", true, false};
        // The order decides when flags are combined: empty wins over the missing separator, which
        // wins over no value. With kNoDataValue alone, DATADIR is never set, which differs from
        // setting it to an empty string.
        if (setup & kEmptyDataValue)
            platform.view64.SetText("DATADIR", "");
        else if (setup & kDataWithoutSeparator)
            platform.view64.SetText("DATADIR", data.chopped(1));
        else if (!(setup & kNoDataValue))
            platform.view64.SetText("DATADIR", data);
        if (!(setup & kNoInstallValue))
            platform.view64.SetText("INSTALLDIR", install);
        // The file is added even when INSTALLDIR is left out, so those rows test that the tool
        // cannot be located rather than that it does not exist.
        if (!(setup & kNoTool))
            platform.AddFile(install + QString::fromStdU16String(platform.conventions.toolFileName));
        if (setup & kToolInCurrentFolder)
            platform.AddFile(QString::fromStdU16String(platform.conventions.toolFileName));
        platform.driveTypes = {{u"C:\\", 3}, {u"c:\\", 3}, {u"D:\\", 5}, {u"E:\\", 2},
                               {u"F:\\", 4}, {u"G:\\", 6}, {u"U:\\", 0}};
        // Same type numbers, keyed by mount folder. Both tables are filled for every row,
        // whichever conventions apply.
        platform.fileSystems = {{u"/", 3}, {u"/mnt/nfs/", 4}, {u"/run/", 6}};
        // The name, not the content, decides whether the file exists, which lets a row describe a
        // file of zero bytes.
        if (!passwordFile.isEmpty())
            platform.AddFile(passwordFile, passwordBytes);

        MessageLog log;
        const ApplyRequest request = ApplyConfiguration(path, log.Owner(), platform);

        // A list holding "pc2" and "" is not empty, so a request with an empty password still
        // counts as one that must be made.
        if (asks.isEmpty()) {
            QVERIFY2(request.kind != ApplyRequest::Kind::Remote, "no client is to be asked");
        } else {
            QVERIFY2(request.kind == ApplyRequest::Kind::Remote, "the remote client is to be asked");
            QCOMPARE(request.host, asks[0]);
            QCOMPARE(request.password, asks[1]);
            QCOMPARE(request.information, Applied(path));
        }
        // Ties the Local kind to a launch in both directions. Together with the check above, a row
        // with neither program nor asks must return a kind that is neither Local nor Remote.
        QCOMPARE(request.kind == ApplyRequest::Kind::Local, !program.isEmpty());
        if (program.isEmpty()) {
            QVERIFY2(platform.launches.empty(), "nothing may be launched");
        } else {
            // A failed QCOMPARE returns from the test, so launches[0] below is read only when
            // there is exactly one launch.
            QCOMPARE(platform.launches.size(), std::size_t(1));
            QCOMPARE(platform.launches[0].program, program);
            QCOMPARE(platform.launches[0].arguments, arguments);
            QCOMPARE(platform.launches[0].workingFolder, workingFolder);
        }
        if (message.isEmpty()) {
            // value(0) gives a default-constructed entry when the list is empty, so the failure
            // text can be built without an entry being present.
            QVERIFY2(log.messages.isEmpty(), qPrintable("unexpected message: " + log.messages.value(0).text));
        } else {
            QCOMPARE(log.messages.size(), 1);
            QCOMPARE(log.messages[0].text, message);
            QCOMPARE(log.messages[0].caption, QString("Apply cc_config.xml"));
            QCOMPARE(log.messages[0].kind, error ? MessageKind::Error : MessageKind::Information);
        }
    }

    void remoteMessageText()
    {
        // The whole text once, as the user reads it after the client was asked.
        CScriptedPlatform platform;
        // No registry values and no tool are set up: a network path needs only the password file
        // beside the configuration.
        platform.AddFile("\\\\pc2\\d\\gui_rpc_auth.cfg", "pw");
        MessageLog log;
        const ApplyRequest request = ApplyConfiguration("\\\\pc2\\d\\cc_config.xml", log.Owner(), platform);
        QVERIFY(log.messages.isEmpty());
        QVERIFY(platform.launches.empty());
        // Compared character for character, line breaks included, so any change to the shared
        // constant has to be repeated here.
        QCOMPARE(request.information,
                 QString("\\\\pc2\\d\\cc_config.xml has been modified, please check the remote client log to see if the "
                         "new configuation has been applied.\n\nIf it's not, please check the remote machine:\n"
                         "1. firewall setting (port 31416 must be unblocked)\n"
                         "2. remote_hosts.cfg (local machine's ip/hostname must be added."));
    }

    // Which start-only options a save names: those whose values changed,
    // removed ones included; all it sets when nothing came before.
    void restartOnlyOptions_data()
    {
        // The names are compared as a list, so their order matters as well as their presence.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QStringList>("names");

        // The repeated ignore_nvidia_dev stands for a device list: two elements, but one name in
        // the result. ncpus is there to show that an ordinary option is left out.
        const QByteArray gpus = "<cc_config><options><no_gpus>1</no_gpus><ncpus>2</ncpus>"
                                "<ignore_nvidia_dev>0</ignore_nvidia_dev><ignore_nvidia_dev>1</ignore_nvidia_dev>"
                                "</options></cc_config>";
        QTest::newRow("nothing before: all that are set")
            << gpus << QByteArray() << QStringList{"no_gpus", "ignore_nvidia_dev"};
        QTest::newRow("the same values: none") << gpus << gpus << QStringList{};
        // The device list goes from the single entry 0 to 0 and 1, so its name is reported once.
        // no_gpus is equal on both sides, and the added ncpus is not a start-only option.
        QTest::newRow("one device list entry changed")
            << gpus
            << QByteArray("<cc_config><options><no_gpus>1</no_gpus><ignore_nvidia_dev>0</ignore_nvidia_dev>"
                          "</options></cc_config>")
            << QStringList{"ignore_nvidia_dev"};
        // ncpus also changes, from 2 to 3, but does not appear among the names.
        QTest::newRow("removed ones count")
            << QByteArray("<cc_config><options><ncpus>3</ncpus></options></cc_config>") << gpus
            << QStringList{"no_gpus", "ignore_nvidia_dev"};
        // Only the nested count differs, 1 against 2, and the change is reported under the outer
        // element's name.
        QTest::newRow("a structure compared whole")
            << QByteArray("<cc_config><options><coproc><type>x</type><count>2</count></coproc></options></cc_config>")
            << QByteArray("<cc_config><options><coproc><type>x</type><count>1</count></coproc></options></cc_config>")
            << QStringList{"coproc"};
        // no_gpus is a start-only name, but under log_flags it does not count; only children of
        // options are considered.
        QTest::newRow("log flags and other options are not named")
            << QByteArray("<cc_config><log_flags><no_gpus>1</no_gpus></log_flags><options><ncpus>1</ncpus>"
                          "<allow_remote_gui_rpc>1</allow_remote_gui_rpc></options></cc_config>")
            << QByteArray() << QStringList{"allow_remote_gui_rpc"};
        // The catalogue knows more than the GPU and socket options.
        QTest::newRow("every start-only option of the catalogue")
            << QByteArray("<cc_config><options><ignore_tty>tty1</ignore_tty><no_opencl>1</no_opencl>"
                          "<alt_platform>x86_64-pc-linux-gnu</alt_platform><fetch_on_update>1</fetch_on_update>"
                          "</options></cc_config>")
            << QByteArray() << QStringList{"ignore_tty", "no_opencl", "alt_platform"};
        // The unclosed text gives the same result as an empty previous text, so every start-only
        // option in the new one is named.
        QTest::newRow("a previous text that does not parse sets nothing")
            << gpus << QByteArray("<cc_config><options><no_gpus>") << QStringList{"no_gpus", "ignore_nvidia_dev"};
    }
    // A default QByteArray becomes an empty std::string, which is how the rows express that
    // nothing came before.
    void restartOnlyOptions()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, previous);
        QFETCH(QStringList, names);
        QCOMPARE(RestartOnlyOptions(text.toStdString(), previous.toStdString()), names);
    }
};

// Supplies main() with a core application and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestClientApply)
#include "test_clientapply.moc"
