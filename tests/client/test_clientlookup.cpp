#include "client/lookup.h"
#include "scriptedplatform.h"

#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

Q_DECLARE_METATYPE(kestrova::RegistryStatus)
Q_DECLARE_METATYPE(kestrova::PasswordFileStatus)

namespace {

// Raw registry data for rows that are not a plain installer string.
std::vector<std::byte> Bytes(const QByteArray& data)
{
    std::vector<std::byte> out;
    for (const char c : data)
        out.push_back(std::byte(static_cast<unsigned char>(c)));
    return out;
}

QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QString Views(const std::vector<RegistryView>& views)
{
    QStringList names;
    for (const RegistryView view : views)
        names << (view == RegistryView::Bits64 ? "64" : "32");
    return names.join(',');
}

} // namespace

class TestClientLookup : public QObject
{
    Q_OBJECT

private slots:
    void setupValue_data()
    {
        // Each view: how its open ends, and DATADIR's raw data (null: no value).
        QTest::addColumn<RegistryStatus>("open64");
        QTest::addColumn<QByteArray>("data64");
        QTest::addColumn<RegistryStatus>("open32");
        QTest::addColumn<QByteArray>("data32");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("views");   // the views opened, in order

        const auto ok = RegistryStatus::Ok;
        const auto notFound = RegistryStatus::NotFound;
        const auto failed = RegistryStatus::Failed;
        const QByteArray none;
        const QByteArray data = Utf16(QString("C:\\BOINC Data\\") + QChar(0));
        const QByteArray other = Utf16(QString("C:\\Other\\") + QChar(0));
        const QString fits(4095, 'a');   // with its NUL, exactly 8192 bytes

        QTest::newRow("64-bit view") << ok << data << ok << other << true << "C:\\BOINC Data\\" << "64";
        QTest::newRow("key only in the 32-bit view") << notFound << none << ok << data << true << "C:\\BOINC Data\\"
                                                     << "64,32";
        QTest::newRow("64-bit key refused: no second try") << failed << none << ok << data << false << "" << "64";
        QTest::newRow("key in neither view") << notFound << none << notFound << none << false << "" << "64,32";
        QTest::newRow("32-bit key refused") << notFound << none << failed << data << false << "" << "64,32";
        QTest::newRow("value missing from the 64-bit key: the 32-bit one is not asked")
            << ok << none << ok << data << false << "" << "64";
        QTest::newRow("empty value") << ok << Utf16(QString(QChar(0))) << notFound << none << true << "" << "64";
        QTest::newRow("no data at all") << ok << QByteArray("") << notFound << none << true << "" << "64";
        QTest::newRow("exactly 8192 bytes") << ok << Utf16(fits + QChar(0)) << notFound << none << true << fits
                                            << "64";
        QTest::newRow("8194 bytes") << ok << Utf16(fits + 'a' + QChar(0)) << notFound << none << false << ""
                                    << "64";
        QTest::newRow("8192 bytes without a NUL") << ok << Utf16(fits + 'a') << notFound << none << true
                                                  << fits + 'a' << "64";
        QTest::newRow("text ends at the first NUL")
            << ok << Utf16(QString("C:\\a\\") + QChar(0) + "junk" + QChar(0)) << notFound << none << true << "C:\\a\\"
            << "64";
        QTest::newRow("odd byte count drops the half unit")
            << ok << Utf16("C:\\") + 'x' << notFound << none << true << "C:\\" << "64";
        QTest::newRow("any type is read as text: a DWORD of 0x41")
            << ok << QByteArray("\x41\x00\x00\x00", 4) << notFound << none << true << "A" << "64";
        QTest::newRow("nothing expanded or trimmed")
            << ok << Utf16(QString(" %ProgramData%\\BOINC\\ ") + QChar(0)) << notFound << none << true
            << " %ProgramData%\\BOINC\\ " << "64";
        QTest::newRow("non-ASCII folder") << ok << Utf16(QString::fromUtf8("D:\\データ\\") + QChar(0)) << notFound
                                          << none << true << QString::fromUtf8("D:\\データ\\") << "64";
    }
    void setupValue()
    {
        QFETCH(RegistryStatus, open64);
        QFETCH(QByteArray, data64);
        QFETCH(RegistryStatus, open32);
        QFETCH(QByteArray, data32);
        QFETCH(bool, read);
        QFETCH(QString, value);
        QFETCH(QString, views);

        CScriptedPlatform platform;
        platform.view64.open = open64;
        platform.view32.open = open32;
        if (!data64.isNull())
            platform.view64.values[u"DATADIR"] = Bytes(data64);
        if (!data32.isNull())
            platform.view32.values[u"DATADIR"] = Bytes(data32);

        std::u16string out = u"untouched";
        QCOMPARE(GetBoincSetupValue(platform, u"DATADIR", out), read);
        QCOMPARE(QString::fromStdU16String(out), read ? value : QString("untouched"));
        QCOMPARE(Views(platform.opened), views);
    }

    void folders_data()
    {
        // A null text means the value is missing.
        QTest::addColumn<QString>("dataValue");
        QTest::addColumn<QString>("installValue");
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("installFolder");

        const QString data = "C:\\ProgramData\\BOINC\\";
        const QString install = "C:\\Program Files\\BOINC\\";
        QTest::newRow("both") << data << install << data << install;
        QTest::newRow("no DATADIR: the installation folder") << QString() << install << install << install;
        QTest::newRow("empty DATADIR is kept") << QString("") << install << "" << install;
        QTest::newRow("neither") << QString() << QString() << "" << "";
        QTest::newRow("INSTALLDIR too long") << data << QString(4096, 'x') << data << "";
        QTest::newRow("DATADIR too long, so missing") << QString(4096, 'x') << install << install << install;
    }
    void folders()
    {
        QFETCH(QString, dataValue);
        QFETCH(QString, installValue);
        QFETCH(QString, dataFolder);
        QFETCH(QString, installFolder);

        CScriptedPlatform platform;
        platform.view64.open = RegistryStatus::Ok;
        if (!dataValue.isNull())
            platform.view64.SetText("DATADIR", dataValue);
        if (!installValue.isNull())
            platform.view64.SetText("INSTALLDIR", installValue);
        QCOMPARE(QString::fromStdU16String(GetDataDirectory(platform)), dataFolder);
        QCOMPARE(QString::fromStdU16String(GetInstallDirectory(platform)), installFolder);
    }

    void password_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("password");

        const QByteArray longLine(1 << 20, 'x');
        const QByteArray chunk(4095, 'c');
        const QByteArray kept(255, 'k');   // what the client keeps of a longer line
        QTest::newRow("first line") << QByteArray("s3cret\nsecond\n") << true << "s3cret";
        QTest::newRow("CR LF") << QByteArray("s3cret\r\nsecond\r\n") << true << "s3cret";
        QTest::newRow("no line end") << QByteArray("s3cret") << true << "s3cret";
        QTest::newRow("blanks and tabs stay") << QByteArray(" \ts3 cret\t \n") << true << " \ts3 cret\t ";
        QTest::newRow("a lone CR stays") << QByteArray("a\rb\r\n") << true << "a\rb";
        QTest::newRow("CR CR LF keeps one CR") << QByteArray("ab\r\r\n") << true << "ab\r";
        QTest::newRow("CR at the end of the file stays") << QByteArray("ab\r") << true << "ab\r";
        QTest::newRow("empty file") << QByteArray() << false << "";
        QTest::newRow("only a line feed") << QByteArray("\n") << true << "";
        QTest::newRow("only CR LF") << QByteArray("\r\nnext") << true << "";
        QTest::newRow("bytes above 127 are Latin-1")
            << QByteArray("\x80\xE9\xFF\n") << true << QString::fromUcs4(U"\u0080\u00E9\u00FF");
        QTest::newRow("UTF-8 is not decoded") << QByteArray("\xC3\xA9") << true << QString::fromUcs4(U"\u00C3\u00A9");
        QTest::newRow("NUL bytes are characters") << QByteArray("a\0b\n", 4) << true << QString("a") + QChar(0) + "b";
        QTest::newRow("one megabyte line: its first 255 bytes") << longLine + "\nrest" << true
                                                                << QString(longLine.left(255));
        QTest::newRow("line feed at a chunk boundary") << chunk + "\nrest" << true << QString(chunk.left(255));
        QTest::newRow("255 bytes and a line end") << kept + "\r\nrest" << true << QString(kept);
        QTest::newRow("256 bytes: the last is cut") << kept + "z\nrest" << true << QString(kept);
        QTest::newRow("254 bytes and CR LF") << QByteArray(254, 'k') + "\r\nrest" << true
                                             << QString(QByteArray(254, 'k'));
        QTest::newRow("a longer line without a line end") << kept + "zz" << true << QString(kept);
    }
    void password()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        QFETCH(QString, password);

        CScriptedPlatform platform;
        platform.AddFile("\\\\pc2\\share\\gui_rpc_auth.cfg", bytes);
        std::u16string out;
        QCOMPARE(ReadRpcPassword(platform, u"\\\\pc2\\share\\", out), read);
        QCOMPARE(ReadPasswordFile(platform, u"\\\\pc2\\share\\gui_rpc_auth.cfg", out) == PasswordFileStatus::Empty,
                 bytes.isEmpty());
        if (read)
            QCOMPARE(QString::fromStdU16String(out), password);
    }

    void passwordNotRead_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<PasswordFileStatus>("status");
        QTest::newRow("missing") << false << true << false << PasswordFileStatus::Missing;
        QTest::newRow("held open elsewhere or refused") << true << false << false << PasswordFileStatus::Unreadable;
        QTest::newRow("read error after the open") << true << true << true << PasswordFileStatus::Unreadable;
    }
    void passwordNotRead()
    {
        QFETCH(bool, exists);
        QFETCH(bool, opens);
        QFETCH(bool, readFails);
        QFETCH(PasswordFileStatus, status);

        CScriptedPlatform platform;
        if (exists)
            platform.files[u"C:\\BOINC\\gui_rpc_auth.cfg"] = {"s3cret\n", opens, readFails};
        std::u16string out;
        QVERIFY2(!ReadRpcPassword(platform, u"C:\\BOINC\\", out), "the password must count as not read");
        // Why not, for a caller that tells the cases apart.
        QCOMPARE(ReadPasswordFile(platform, u"C:\\BOINC\\gui_rpc_auth.cfg", out), status);
        QVERIFY2(out.empty(), "nothing read, nothing set");
    }

    void passwordFolderWithoutSeparator()
    {
        // The file name goes straight after the folder's own name.
        CScriptedPlatform platform;
        platform.AddFile("C:\\BOINC\\gui_rpc_auth.cfg", "inside\n");
        platform.AddFile("C:\\BOINCgui_rpc_auth.cfg", "beside\n");
        std::u16string out;
        QVERIFY(ReadRpcPassword(platform, u"C:\\BOINC", out));
        QCOMPARE(QString::fromStdU16String(out), QString("beside"));
    }

    void classify_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");

        QTest::newRow("empty") << "" << 0;
        QTest::newRow("two characters") << "C:" << 0;
        QTest::newRow("two backslashes only") << "\\\\" << 0;
        QTest::newRow("network path") << "\\\\pc2\\share\\cc_config.xml" << 4;
        QTest::newRow("server name only") << "\\\\pc2" << 4;
        QTest::newRow("drive root") << "C:\\" << 3;
        QTest::newRow("fixed disk") << "C:\\ProgramData\\BOINC\\cc_config.xml" << 3;
        QTest::newRow("removable") << "E:\\cc_config.xml" << 2;
        QTest::newRow("mapped network drive") << "F:\\BOINC\\cc_config.xml" << 4;
        QTest::newRow("optical") << "D:\\cc_config.xml" << 5;
        QTest::newRow("RAM disk") << "G:\\cc_config.xml" << 6;
        QTest::newRow("unknown drive type") << "U:\\cc_config.xml" << 0;
        QTest::newRow("drive that does not exist") << "Q:\\cc_config.xml" << 1;
        QTest::newRow("first character not examined") << "1:\\cc_config.xml" << 1;
        QTest::newRow("forward slashes") << "C:/ProgramData/BOINC/cc_config.xml" << 0;
        QTest::newRow("backslash then slash") << "\\/pc2/share" << 0;
        QTest::newRow("no colon") << "C\\\\x" << 0;
        QTest::newRow("relative") << "cc_config.xml" << 0;
        QTest::newRow("absolute path on a network file system") << "/mnt/nfs/cc_config.xml" << 4;
        QTest::newRow("absolute path on a local disk") << "/var/lib/boinc/cc_config.xml" << 3;
    }
    void classify()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);

        CScriptedPlatform platform;
        platform.driveTypes = {{u"C:\\", 3}, {u"D:\\", 5}, {u"E:\\", 2}, {u"F:\\", 4}, {u"G:\\", 6}, {u"U:\\", 0}};
        platform.fileSystems = {{u"/", 3}, {u"/mnt/nfs/", 4}};
        QCOMPARE(ClassifyLocation(platform, U(path)), kind);
    }
};

QTEST_GUILESS_MAIN(TestClientLookup)
#include "test_clientlookup.moc"
