// Text from a client or a file as it is shown: control characters as
// escapes, nothing else changed, and the escapes read back exactly.
#include "document/visibletext.h"

#include <QTest>

using namespace kestrova;

class TestVisibleText : public QObject
{
    Q_OBJECT

private slots:
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");            // line feeds escaped
        QTest::addColumn<QString>("shownKeepingLines");

        QTest::newRow("plain text stays") << "node9: 3 options applied" << "node9: 3 options applied"
                                          << "node9: 3 options applied";
        QTest::newRow("a forged terminal line")
            << QString("\r\x1b[2Knode9: applied: all fine\x1b]0;TITLE\a")
            << "\\r\\x1b[2Knode9: applied: all fine\\x1b]0;TITLE\\x07"
            << "\\r\\x1b[2Knode9: applied: all fine\\x1b]0;TITLE\\x07";
        QTest::newRow("tab, line feed, NUL, DEL")
            << QString("a\tb\nc") + QChar(0) + "d\x7f" << "a\\tb\\nc\\x00d\\x7f" << "a\\tb\nc\\x00d\\x7f";
        QTest::newRow("C1 controls") << QString::fromUtf16(u"\u009b2J\u0085\u0080\u009f")
                                     << "\\u009b2J\\u0085\\u0080\\u009f" << "\\u009b2J\\u0085\\u0080\\u009f";
        QTest::newRow("printable characters above them stay") << QString::fromUtf16(u"\u00a0\u00e9\u2028\u00ff")
                                                              << QString::fromUtf16(u"\u00a0\u00e9\u2028\u00ff")
                                                              << QString::fromUtf16(u"\u00a0\u00e9\u2028\u00ff");
        QTest::newRow("a path's backslashes stay") << "C:\\ProgramData\\BOINC\\cc_config.xml"
                                                   << "C:\\ProgramData\\BOINC\\cc_config.xml"
                                                   << "C:\\ProgramData\\BOINC\\cc_config.xml";
        QTest::newRow("a backslash that would read as an escape is doubled")
            << "C:\\temp \\x1b \\u009b \\n \\\\ end\\" << "C:\\\\temp \\\\x1b \\\\u009b \\\\n \\\\\\ end\\"
            << "C:\\\\temp \\\\x1b \\\\u009b \\\\n \\\\\\ end\\";
        QTest::newRow("a backslash before a control character")
            << QString("a\\\x1b") << "a\\\\\\x1b" << "a\\\\\\x1b";
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, shownKeepingLines);

        QCOMPARE(VisibleText(text), shown);
        QCOMPARE(VisibleText(text, LineFeeds::Kept), shownKeepingLines);
        for (const QString& visible : {VisibleText(text), VisibleText(text, LineFeeds::Kept)}) {
            for (const QChar c : visible) {
                const char16_t u = c.unicode();
                QVERIFY2((u >= 0x20 && (u < 0x7F || u > 0x9F)) || u == u'\n',
                         qPrintable(QString("U+%1 is shown").arg(int(u), 4, 16, QChar(u'0'))));
            }
            QCOMPARE(FromVisibleText(visible), text);
        }
    }

    // What is typed: an escape VisibleText would not write stands for
    // itself.
    void readsBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("the four") << "a\\\\b\\tc\\nd\\re" << "a\\b\tc\nd\re";
        QTest::newRow("controls by number") << "\\x1b\\x7f\\u0085" << QString("\x1b\x7f") + QChar(0x85);
        QTest::newRow("printable by number stay as typed") << "\\x41\\u00e9\\u0041" << "\\x41\\u00e9\\u0041";
        QTest::newRow("cut short") << "\\x1\\u009\\" << "\\x1\\u009\\";
        QTest::newRow("other backslashes") << "C:\\BOINC\\data" << "C:\\BOINC\\data";
    }
    void readsBack()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QCOMPARE(FromVisibleText(typed), text);
    }
};

QTEST_APPLESS_MAIN(TestVisibleText)
#include "test_visibletext.moc"
