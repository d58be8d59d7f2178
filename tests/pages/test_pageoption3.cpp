// The Numeric options page.
#include "pages/pageoption3.h"
#include "support/memorycontrols.h"
#include "support/pagestate.h"
#include "support/sectionio.h"

#include <QTest>

#include <limits>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The page's element map in key order, with the style of each field:
// the real numbers take digits and one '.'.
struct Field
{
    const char* name;
    int id;
    bool zeroAllowed;
    EditStyle style;
};
constexpr EditStyle kAny = EditStyle::Plain, kDigits = EditStyle::DigitsOnly, kDecimal = EditStyle::Decimal;
constexpr Field kFields[] = {
    {"http_transfer_timeout", 1023, false, kAny},
    {"http_transfer_timeout_bps", 1025, false, kAny},
    {"ignore_apple_dev", 1030, true, kAny},
    {"ignore_ati_dev", 1011, true, kAny},
    {"ignore_intel_dev", 1012, true, kAny},
    {"ignore_nvidia_dev", 1021, true, kAny},
    {"max_event_log_lines", 1026, true, kAny},
    {"max_file_xfers", 1013, false, kDigits},
    {"max_file_xfers_per_project", 1014, false, kDigits},
    {"max_overdue_days", 1029, false, kDecimal},
    {"max_stderr_file_size", 1015, false, kDecimal},
    {"max_stdout_file_size", 1016, false, kDecimal},
    {"max_tasks_reported", 1017, false, kDigits},
    {"ncpus", 1018, true, kDigits},
    {"rec_half_life_days", 1028, false, kDecimal},
    {"save_stats_days", 1019, false, kDigits},
    {"start_delay", 1020, false, kDecimal},
};
constexpr const char* kRealFields[] = {"max_overdue_days", "max_stderr_file_size", "max_stdout_file_size",
                                       "rec_half_life_days", "start_delay"};
constexpr int kPriority = 1031, kPrioritySpecial = 1032;

int IdOf(const QString& name) { return FieldId(kFields, name); }

QStringList Fields(Bound<CPageOption3>& b) { return FieldTexts(b.controls, kFields); }

QStringList Texts(const QList<Message>& messages) { return ErrorTexts(messages, "Save Option3"); }

const QString kFw = QString(QChar(0xFF0C));   // FULLWIDTH COMMA
constexpr int kMax = std::numeric_limits<std::int32_t>::max();
constexpr int kMin = std::numeric_limits<std::int32_t>::min();

} // namespace

class TestPageOption3 : public QObject
{
    Q_OBJECT

private slots:
    void templateIsDialog132()
    {
        Bound<CPageOption3> b;
        const PageTemplate& t = b.page.Template();
        QCOMPARE(t.templateId, 132);
        QCOMPARE(QString(t.title), QString("Options3"));
        QCOMPARE(t.width, 560);
        QCOMPARE(t.height, 190);
        QCOMPARE(QString(b.page.SectionName()), QString("options"));
        const QString devices = "\"([0|1|2|3], comma separated)\"";
        QCOMPARE(Describe(t), (QStringList{
                                  "label -1 \"ignore_ati_dev\" 60,9 49x8",
                                  "edit 1011 - 122,9 48x14",
                                  "label -1 " + devices + " 179,9 97x8",
                                  "label -1 \"ignore_intel_dev\" 55,25 54x8",
                                  "edit 1012 - 122,25 48x14",
                                  "label -1 " + devices + " 179,25 97x8",
                                  "label -1 \"max_file_xfers\" 61,105 48x8",
                                  "edit 1013 - 122,105 48x14 digits",
                                  "label -1 \"(Default: 8)\" 179,105 38x8",
                                  "label -1 \"max_file_xfers_per_project\" 19,121 90x8",
                                  "edit 1014 - 122,121 48x14 digits",
                                  "label -1 \"(Default: 2)\" 179,121 38x8",
                                  "label -1 \"max_stderr_file_size\" 42,137 67x8",
                                  "edit 1015 - 122,137 48x14 decimal",
                                  "label -1 \"(Default: 2097152)\" 179,137 62x8",
                                  "label -1 \"max_stdout_file_size\" 41,153 68x8",
                                  "edit 1016 - 122,153 48x14 decimal",
                                  "label -1 \"(Default: 2097152)\" 179,153 62x8",
                                  "label -1 \"max_tasks_reported\" 42,169 67x8",
                                  "edit 1017 - 122,169 48x14 digits",
                                  "label -1 \"ncpus\" 363,7 20x8",
                                  "edit 1018 - 396,7 48x14 digits",
                                  "label -1 \"save_stats_days\" 327,39 56x8",
                                  "edit 1019 - 396,39 48x14 digits",
                                  "label -1 \"(Default: 30 days)\" 452,39 60x8",
                                  "label -1 \"start_delay\" 345,55 38x8",
                                  "edit 1020 - 396,55 48x14 decimal",
                                  "label -1 \"(seconds)\" 452,55 32x8",
                                  "label -1 \"ignore_nvidia_dev\" 49,41 60x8",
                                  "edit 1021 - 122,41 48x14",
                                  "label -1 " + devices + " 179,41 97x8",
                                  "label -1 \"http_transfer_timeout\" 37,57 72x8",
                                  "edit 1023 - 122,57 48x14",
                                  "label -1 \"(Default: 300 seconds)\" 179,57 74x8",
                                  "label -1 \"http_transfer_timeout_bps\" 21,73 88x8",
                                  "edit 1025 - 122,73 48x14",
                                  "label -1 \"(bps)\" 179,74 18x8",
                                  "label -1 \"max_event_log_lines\" 41,89 68x8",
                                  "edit 1026 - 122,89 48x14",
                                  "label -1 \"(Default: 2000)\" 179,89 50x8",
                                  "label -1 \"rec_half_life_days\" 322,23 60x8",
                                  "edit 1028 - 396,23 48x14 decimal",
                                  "label -1 \"(Default: 10 days)\" 452,23 60x8",
                                  "label -1 \"max_overdue_days\" 321,71 62x8",
                                  "edit 1029 - 396,71 48x14 decimal",
                                  "label -1 \"(days; none: never)\" 452,71 64x8",
                                  "label -1 \"ignore_apple_dev\" 325,87 58x8",
                                  "edit 1030 - 396,87 48x14",
                                  "label -1 " + devices + " 452,87 97x8",
                                  "label -1 \"process_priority\" 327,103 56x8",
                                  "combo 1031 - 396,103 54x100",
                                  "label -1 \"process_priority_special\" 299,119 84x8",
                                  "combo 1032 - 396,119 54x100",
                              }));
        // The style column of the element-map table.
        for (const Field& f : kFields) {
            for (const ControlSpec& c : t.controls) {
                if (c.id == f.id)
                    QCOMPARE(c.style, f.style);
            }
        }
    }

    void startsAndResetsEmpty()
    {
        Bound<CPageOption3> b;
        QCOMPARE(Fields(b), QStringList{});
        for (const Field& f : kFields)
            b.controls.SetText(f.id, "5");
        b.controls.ComboSetSelection(kPriority, 3);
        b.page.ResetControls();
        QCOMPARE(Fields(b), QStringList{});
        QCOMPARE(b.controls.ComboSelection(kPriority), 0);
        QCOMPARE(Saved(b.page), QStringList{});
        QVERIFY(b.controls.messages.isEmpty());
    }

    void readNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("allZeros");
        QTest::newRow("007") << "007" << 7 << false;
        QTest::newRow("12abc") << "12abc" << 12 << false;
        QTest::newRow("1.5") << "1.5" << 1 << false;
        QTest::newRow("+3") << "+3" << 3 << false;
        QTest::newRow("leading blank") << " 5" << 5 << false;
        QTest::newRow("every white space") << " \t\n\v\f\r7" << 7 << false;
        QTest::newRow("-1") << "-1" << -1 << false;
        QTest::newRow("abc") << "abc" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("0") << "0" << 0 << true;
        QTest::newRow("000") << "000" << 0 << true;
        QTest::newRow("+0") << "+0" << 0 << false;
        QTest::newRow("-0") << "-0" << 0 << false;
        QTest::newRow("blank 0") << " 0" << 0 << false;
        QTest::newRow("0 blank") << "0 " << 0 << false;
        QTest::newRow("sign alone") << "+" << 0 << false;
        QTest::newRow("two signs") << "+-3" << 0 << false;
        QTest::newRow("blank after sign") << "- 3" << 0 << false;
        QTest::newRow("largest") << "2147483647" << kMax << false;
        QTest::newRow("2147483648") << "2147483648" << kMax << false;
        QTest::newRow("far beyond") << "99999999999999999999999" << kMax << false;
        QTest::newRow("smallest") << "-2147483648" << kMin << false;
        QTest::newRow("below smallest") << "-2147483649" << kMin << false;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xD9\xA3") << 0 << false;
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x93") << 0 << false;
        QTest::newRow("no-break space") << QString::fromUtf8("\xC2\xA0" "5") << 0 << false;
    }
    void readNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(bool, allZeros);
        QCOMPARE(ReadNumber(text), number);
        QCOMPARE(IsAllZeros(text), allZeros);
    }

    // Each value in a field that allows zero (ncpus) and in one that does
    // not (max_file_xfers): what is written, or "refused".
    void values_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("zeroAllowed");
        QTest::addColumn<QString>("zeroRefused");
        const QString refused = "refused";
        QTest::newRow("007") << "007" << "7" << "7";
        QTest::newRow("12abc") << "12abc" << "12" << "12";
        QTest::newRow("1.5") << "1.5" << "1" << "1";
        QTest::newRow("+3") << "+3" << "3" << "3";
        QTest::newRow("leading blank") << " 5" << "5" << "5";
        QTest::newRow("-1") << "-1" << refused << refused;
        QTest::newRow("abc") << "abc" << refused << refused;
        QTest::newRow("0") << "0" << "0" << refused;
        QTest::newRow("000") << "000" << "0" << refused;
        QTest::newRow("+0") << "+0" << refused << refused;
        QTest::newRow("-0") << "-0" << refused << refused;
        QTest::newRow("blank 0") << " 0" << refused << refused;
        QTest::newRow("0 blank") << "0 " << refused << refused;
        QTest::newRow("0x10") << "0x10" << refused << refused;
        QTest::newRow("2147483648") << "2147483648" << "2147483647" << "2147483647";
        QTest::newRow("-2147483649") << "-2147483649" << refused << refused;
        QTest::newRow("device number above 3") << "7" << "7" << "7";
    }
    void values()
    {
        QFETCH(QString, value);
        QFETCH(QString, zeroAllowed);
        QFETCH(QString, zeroRefused);
        for (const char* name : {"ncpus", "max_file_xfers"}) {
            const QString expected = qstrcmp(name, "ncpus") == 0 ? zeroAllowed : zeroRefused;
            Bound<CPageOption3> b;
            b.controls.SetText(IdOf(name), value);
            if (expected == "refused") {
                QCOMPARE(Saved(b.page), QStringList{});
                QCOMPARE(Texts(b.controls.messages),
                         QStringList{"Invalid <" + QString(name) + "> value: " + value});
            } else {
                QCOMPARE(Saved(b.page), QStringList{QString(name) + "=" + expected});
                QCOMPARE(Texts(b.controls.messages), QStringList{});
            }
        }
    }

    // The four real-number fields: what a loaded element shows (nothing
    // when it is not loaded) and what a save writes of the same text in
    // the field, or "refused".
    void realNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        const QString refused = "refused";
        QTest::newRow("0.5") << "0.5" << "0.5" << "0.5";
        QTest::newRow("1.25") << "1.25" << "1.25" << "1.25";
        QTest::newRow("0.50") << "0.50" << "0.50" << "0.5";
        QTest::newRow(".5") << ".5" << ".5" << "0.5";
        QTest::newRow("5.") << "5." << "5." << "5";
        QTest::newRow("-0.5") << "-0.5" << "" << refused;
        QTest::newRow("1.2.3") << "1.2.3" << "1.2.3" << "1.2";
        QTest::newRow("1e3") << "1e3" << "1e3" << "1";
        QTest::newRow("abc") << "abc" << "" << refused;
        QTest::newRow("007.5") << "007.5" << "007.5" << "7.5";
        QTest::newRow("+2.50") << "+2.50" << "+2.50" << "2.5";
        QTest::newRow("10s") << "10s" << "10s" << "10";
        QTest::newRow("0") << "0" << "" << refused;
        QTest::newRow("0.000") << "0.000" << "" << refused;
        QTest::newRow("point alone") << "." << "" << refused;
        QTest::newRow("no rounding") << "12345678901234567890.00000000000000000001"
                                     << "12345678901234567890.00000000000000000001"
                                     << "12345678901234567890.00000000000000000001";
        QTest::newRow("two values") << "1.50,2" << "1.50,2" << "1.5|2";
    }
    void realNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        for (const char* name : kRealFields) {
            Bound<CPageOption3> b;
            LoadXml(b.page, QByteArray("<options><") + name + ">" + text.toUtf8() + "</" + name + "></options>");
            QCOMPARE(b.controls.Text(IdOf(name)), shown);

            b.controls.SetText(IdOf(name), text);
            QStringList expected;
            for (const QString& value : written.split('|', Qt::SkipEmptyParts)) {
                if (value != "refused")
                    expected << QString(name) + "=" + value;
            }
            QCOMPARE(Saved(b.page), expected);
            QCOMPARE(Texts(b.controls.messages), written == "refused"
                                                     ? QStringList{"Invalid <" + QString(name) + "> value: " + text}
                                                     : QStringList{});
        }
    }

    // The two priority lists: the client's levels, read as the client reads
    // a number (a C literal, the last element counting), written only when set.
    void priorities_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("special");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("none") << QByteArray("<options/>") << 0 << 0 << QStringList{};
        QTest::newRow("levels") << QByteArray("<options><process_priority>2</process_priority>"
                                              "<process_priority_special>5</process_priority_special></options>")
                                << 3 << 6 << QStringList{"process_priority=2", "process_priority_special=5"};
        QTest::newRow("the client's choice is not set")
            << QByteArray("<options><process_priority>-1</process_priority></options>") << 0 << 0 << QStringList{};
        QTest::newRow("lowest") << QByteArray("<options><process_priority>0</process_priority></options>") << 1 << 0
                                << QStringList{"process_priority=0"};
        QTest::newRow("last wins, blanks and hex")
            << QByteArray("<options><process_priority>4</process_priority><process_priority> 0x1 </process_priority>"
                          "</options>")
            << 2 << 0 << QStringList{"process_priority=1"};
        QTest::newRow("beyond the levels and not numbers")
            << QByteArray("<options><process_priority>6</process_priority>"
                          "<process_priority_special>high</process_priority_special></options>")
            << 0 << 0 << QStringList{};
    }
    void priorities()
    {
        QFETCH(QByteArray, section);
        QFETCH(int, normal);
        QFETCH(int, special);
        QFETCH(QStringList, saved);
        Bound<CPageOption3> b;
        QCOMPARE(b.controls.ComboCount(kPriority), 7);
        QCOMPARE(b.controls.ComboItemText(kPrioritySpecial, 6), QString("real-time"));
        LoadXml(b.page, section);
        QCOMPARE(b.controls.ComboSelection(kPriority), normal);
        QCOMPARE(b.controls.ComboSelection(kPrioritySpecial), special);
        QCOMPARE(Saved(b.page), saved);
        QVERIFY(b.page.Owns("process_priority_special"));
    }

    void everyFieldHasItsIdAndZeroRule()
    {
        for (const Field& f : kFields) {
            Bound<CPageOption3> b;
            b.controls.SetText(f.id, "0,5");
            const QString name = f.name;
            QCOMPARE(Saved(b.page), (f.zeroAllowed ? QStringList{name + "=0", name + "=5"} : QStringList{name + "=5"}));
            QCOMPARE(Texts(b.controls.messages),
                     f.zeroAllowed ? QStringList{} : QStringList{"Invalid <" + name + "> value: 0"});
            LoadXml(b.page, QByteArray("<options><") + f.name + ">0</" + f.name + "></options>");
            QCOMPARE(b.controls.Text(f.id), f.zeroAllowed ? QString("0") : QString());
        }
    }

    void save_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty writes nothing, not the hint's default") << QStringList{} << QStringList{}
                                                                      << QStringList{};
        QTest::newRow("one element per value")
            << QStringList{"ignore_ati_dev=0,1,2"}
            << QStringList{"ignore_ati_dev=0", "ignore_ati_dev=1", "ignore_ati_dev=2"} << QStringList{};
        QTest::newRow("fullwidth comma, no empty values")
            << QStringList{"ignore_nvidia_dev=,1" + kFw + kFw + "3,,"}
            << QStringList{"ignore_nvidia_dev=1", "ignore_nvidia_dev=3"} << QStringList{};
        QTest::newRow("comma and blank")
            << QStringList{"ignore_intel_dev=1, 0"} << QStringList{"ignore_intel_dev=1"}
            << QStringList{"Invalid <ignore_intel_dev> value:  0"};
        QTest::newRow("max_file_xfers 0") << QStringList{"max_file_xfers=0"} << QStringList{}
                                          << QStringList{"Invalid <max_file_xfers> value: 0"};
        QTest::newRow("messages in key order, then value order")
            << QStringList{"start_delay=x,10s,-5", "http_transfer_timeout=0,300", "ncpus=-0,4", "max_tasks_reported=a"}
            << QStringList{"http_transfer_timeout=300", "ncpus=4", "start_delay=10"}
            << QStringList{"Invalid <http_transfer_timeout> value: 0", "Invalid <max_tasks_reported> value: a",
                           "Invalid <ncpus> value: -0", "Invalid <start_delay> value: x",
                           "Invalid <start_delay> value: -5"};
    }
    void save()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, messages);
        Bound<CPageOption3> b;
        for (const QString& field : fields) {
            const qsizetype eq = field.indexOf('=');
            b.controls.SetText(IdOf(field.left(eq)), field.mid(eq + 1));
        }
        QCOMPARE(Saved(b.page), saved);
        QCOMPARE(Texts(b.controls.messages), messages);
        // The refused values stay in their fields and are reported again.
        QCOMPARE(Saved(b.page), saved);
        QCOMPARE(Texts(b.controls.messages), messages + messages);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("saved");
        const auto row = [](const char* name, const QByteArray& inner, const QStringList& fields,
                            const QStringList& saved) {
            QTest::newRow(name) << "<options>" + inner + "</options>" << fields << saved;
        };
        row("nothing of this page", "<no_gpus>1</no_gpus><alt_platform>3</alt_platform>", {}, {});
        row("negative ignored", "<ncpus>-1</ncpus>", {}, {});
        row("0 where not allowed ignored", "<max_file_xfers>0</max_file_xfers>", {}, {});
        row("0 where allowed", "<ncpus>0</ncpus>", {"ncpus=0"}, {"ncpus=0"});
        row("000 shown as stored", "<ncpus>000</ncpus>", {"ncpus=000"}, {"ncpus=0"});
        row("signed zeros ignored", "<ncpus>+0</ncpus><ncpus>-0</ncpus><ignore_ati_dev>0x</ignore_ati_dev>", {}, {});
        row("no digits ignored", "<start_delay>soon</start_delay>", {}, {});
        row("10s shown as 10s", "<start_delay>10s</start_delay>", {"start_delay=10s"}, {"start_delay=10"});
        row("every name joins",
            "<ncpus>2</ncpus><start_delay>5</start_delay><ncpus>-3</ncpus><ncpus>4</ncpus>"
            "<start_delay>6</start_delay>",
            {"ncpus=2,4", "start_delay=5,6"}, {"ncpus=2", "ncpus=4", "start_delay=5", "start_delay=6"});
        row("a loaded list", "<ignore_ati_dev>1,0</ignore_ati_dev>", {"ignore_ati_dev=1,0"},
            {"ignore_ati_dev=1", "ignore_ati_dev=0"});
        row("beyond the range", "<max_event_log_lines>2147483648</max_event_log_lines>",
            {"max_event_log_lines=2147483648"}, {"max_event_log_lines=2147483647"});
        row("white space condensed", "<ncpus>\n  7 \n</ncpus>", {"ncpus=7"}, {"ncpus=7"});
        row("wrong case and nested names pass", "<Ncpus>2</Ncpus><proxy_info><ncpus>2</ncpus></proxy_info>", {}, {});
        // An element without text is ignored.
        row("no text ignored",
            "<ncpus/><ncpus>3</ncpus><ncpus> </ncpus><ncpus><!-- c -->4</ncpus><ncpus><x>5</x></ncpus>",
            {"ncpus=3"}, {"ncpus=3"});
        row("empty CDATA ignored", "<ncpus><![CDATA[]]></ncpus>", {}, {});
    }
    void load()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, saved);
        Bound<CPageOption3> b;
        b.controls.SetText(IdOf("ncpus"), "9");   // load starts empty
        b.controls.SetText(IdOf("start_delay"), "9");
        LoadXml(b.page, section);
        QCOMPARE(Fields(b), fields);
        QCOMPARE(Saved(b.page), saved);
        QCOMPARE(Texts(b.controls.messages), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestPageOption3)
#include "test_pageoption3.moc"
