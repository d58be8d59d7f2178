#include "document/textconv.h"
#include "document/valuelist.h"

#include <QTest>

#include <tinyxml.h>

using namespace kestrova;

class TestTextConv : public QObject
{
    Q_OBJECT
private slots:
    void splitValueList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one value") << "a.exe" << QStringList{"a.exe"};
        QTest::newRow("two values") << "a,b" << QStringList{"a", "b"};
        QTest::newRow("spaces kept") << " a , b" << QStringList{" a ", " b"};
        QTest::newRow("fullwidth comma") << QString::fromUtf8("a\xEF\xBC\x8C" "b") << QStringList{"a", "b"};
        QTest::newRow("mixed commas") << QString::fromUtf8("1,2\xEF\xBC\x8C" "3") << QStringList{"1", "2", "3"};
        QTest::newRow("leading, trailing, doubled") << ",,a,,b," << QStringList{"a", "b"};
        QTest::newRow("separators only") << QString::fromUtf8(",\xEF\xBC\x8C,") << QStringList{};
        QTest::newRow("blank is a value") << " " << QStringList{" "};
        QTest::newRow("semicolon is no separator") << "a;b" << QStringList{"a;b"};
    }
    void splitValueList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QCOMPARE(SplitValueList(text), values);
    }

    void conversions_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("wide");
        QTest::newRow("ascii") << QByteArray("abc") << QString("abc");
        QTest::newRow("non-ascii") << QByteArray("gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80")
                                   << QString::fromUtf8("gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void conversions()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, wide);
        QCOMPARE(Utf8ToWide(std::string_view(utf8.constData(), std::size_t(utf8.size()))), wide);
        QCOMPARE(QByteArray::fromStdString(WideToUtf8(wide)), utf8);
    }

    void invalidUtf8IsReplacedNotDropped()
    {
        const QString wide = Utf8ToWide("a\xFF" "b");
        QCOMPARE(wide, QString::fromUtf16(u"a\uFFFDb"));
    }

    void resultsEndAtTheFirstNul()
    {
        QCOMPARE(Utf8ToWide(std::string_view("ab\0cd", 5)), QString("ab"));
        QCOMPARE(WideToUtf8(QString::fromUtf16(u"ab\0cd", 5)), std::string("ab"));
        QCOMPARE(WideToAnsi(QString::fromUtf16(u"/tmp/a\0b", 8)), std::string("/tmp/a"));
    }

    void appendTextElementAlwaysAddsOneTextNode()
    {
        TiXmlElement parent("options");
        AppendTextElement(parent, "a", "1");
        AppendTextElement(parent, "b", "");
        const TiXmlElement* a = parent.FirstChildElement();
        const TiXmlElement* b = a->NextSiblingElement();
        QVERIFY2(parent.LastChild() == b, "the new element must be the last child");
        QCOMPARE(a->ValueStr(), std::string("a"));
        QVERIFY2(b->FirstChild() && b->FirstChild()->ToText(), "an empty text still gets a text node");
        QCOMPARE(b->FirstChild()->ValueStr(), std::string());
        TiXmlPrinter printer;
        parent.Accept(&printer);
        QCOMPARE(QByteArray::fromStdString(printer.Str()),
                 QByteArray("<options>\n    <a>1</a>\n    <b></b>\n</options>\n"));
    }
};

QTEST_GUILESS_MAIN(TestTextConv)
#include "test_textconv.moc"
