/*
 * Runs path conversion and folder extraction through one data-driven test, where each row gives a
 * style, an input path, its expected native form and that form's folder.
 */
#include "app/nativepath.h"

#include <QTest>

using namespace kestrova;

class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    // Paths as Qt hands them out, their native form and its folder, for
    // both styles whatever the platform the test runs on.
    void nativeFormAndFolder_data()
    {
        // QFETCH looks these columns up by name and type, and every row streams its values in this
        // order, so change all three together.
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("fromQt");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("folder");

        QTest::newRow("drive") << true << R"(C:/x/cc_config.xml)" << R"(C:\x\cc_config.xml)" << R"(C:\x)";
        QTest::newRow("network share") << true << R"(//server/share/BOINC/cc_config.xml)"
                                       << R"(\\server\share\BOINC\cc_config.xml)" << R"(\\server\share\BOINC)";
        QTest::newRow("already native") << true << R"(C:\x\cc_config.xml)" << R"(C:\x\cc_config.xml)" << R"(C:\x)";
        QTest::newRow("mixed separators") << true << R"(C:\ProgramData/BOINC/cc_config.xml)"
                                          << R"(C:\ProgramData\BOINC\cc_config.xml)" << R"(C:\ProgramData\BOINC)";
        // The root keeps its backslash, because C: alone would mean the current directory on that
        // drive.
        QTest::newRow("drive root") << true << R"(C:/cc_config.xml)" << R"(C:\cc_config.xml)" << R"(C:\)";
        // With no separator there is no folder, so the result is empty.
        QTest::newRow("bare name") << true << "cc_config.xml" << "cc_config.xml" << "";
        QTest::newRow("posix") << false << "/var/lib/boinc/cc_config.xml" << "/var/lib/boinc/cc_config.xml"
                               << "/var/lib/boinc";
        // In Posix style a backslash is an ordinary name character, neither converted nor split
        // at.
        QTest::newRow("posix name with a backslash") << false << R"(/srv/a\b/cc_config.xml)"
                                                     << R"(/srv/a\b/cc_config.xml)" << R"(/srv/a\b)";
        QTest::newRow("posix root") << false << "/cc_config.xml" << "/cc_config.xml" << "/";
    }
    void nativeFormAndFolder()
    {
        QFETCH(bool, windows);
        QFETCH(QString, fromQt);
        QFETCH(QString, native);
        QFETCH(QString, folder);
        const PathStyle style = windows ? PathStyle::Windows : PathStyle::Posix;
        QCOMPARE(NativePath(fromQt, style), native);
        // Converting a native path again must change nothing.
        QCOMPARE(NativePath(native, style), native);
        // Takes the expected text, not NativePath's result, so a failure here points to FolderOf.
        QCOMPARE(FolderOf(native, style), folder);
    }
};

QTEST_MAIN(TestNativePath)
#include "test_nativepath.moc"
