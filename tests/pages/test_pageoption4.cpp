// The Proxy page (the settings are
// read from the last proxy_info and written inside one).
#include "catalogue/catalogue.h"
#include "document/textconv.h"
#include "pages/pageoption4.h"
#include "support/memorycontrols.h"
#include "support/pagestate.h"
#include "support/sectionio.h"

#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The page's element map in key order.
struct Field
{
    // The name doubles as the XML element name and as the left side of the "name=text" strings the
    // tests compare.
    const char* name;
    int id;
};
// Sorted by byte value, which puts the digit 5 (0x35) before the underscore (0x5F), so both
// socks5_ names come ahead of socks_server_name. The expected lists below are written in this
// order, so a new field has to go in at its sorted place.
constexpr Field kFields[] = {
    {"http_server_name", 1012}, {"http_server_port", 1017},  {"http_user_name", 1018},
    {"http_user_passwd", 1007}, {"no_proxy", 1016},          {"socks5_user_name", 1014},
    {"socks5_user_passwd", 1015}, {"socks_server_name", 1009}, {"socks_server_port", 1013},
    {"socks_version", 1008},
};

// Gives "name=text" strings in the order of kFields. Empty fields are left out, which is why a
// fresh page compares equal to an empty list.
QStringList Fields(Bound<CPageOption4>& b) { return FieldTexts(b.controls, kFields); }

// Takes the same "name=text" strings that Fields returns, in whatever order the row lists them.
void Fill(Bound<CPageOption4>& b, const QStringList& fields) { FillFields(b.controls, kFields, fields); }

// These are the three switches that a filled-in name can force on. The other two, 1022 and 1023,
// have no such name and are only followed through what a save writes.
constexpr int kUseHttpProxy = 1019, kUseSocksProxy = 1020, kUseHttpAuth = 1021;

// Puts each entry into the form Saved reports for a child of proxy_info: "no_proxy=n" becomes
// "proxy_info/no_proxy=n". An empty list stays empty, so one comparison also covers the case where
// nothing is written.
QStringList Wrapped(const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << "proxy_info/" + f;
    return out;
}

} // namespace

class TestPageOption4 : public QObject
{
    Q_OBJECT

private slots:
    // Pins the whole dialog, so a control that is moved, renamed or given another id has to be
    // changed here too. The other tests address controls by these ids.
    void templateIsDialog133()
    {
        Bound<CPageOption4> b;
        const PageTemplate& t = b.page.Template();
        QCOMPARE(t.templateId, 133);
        QCOMPARE(QString(t.title), QString("Proxy"));
        QCOMPARE(t.width, 316);
        QCOMPARE(t.height, 183);
        QCOMPARE(QString(b.page.SectionName()), QString("options"));
        // Position comes before size: "28,12 60x8" is x 28, y 12, width 60, height 8. Each edit
        // field is followed by its label, and the switches come last. The words "digits" and
        // "masked" mark the style of the edit field.
        QCOMPARE(Describe(t), (QStringList{
                                  "edit 1012 - 102,12 94x14",
                                  "label -1 \"http_server_name\" 28,12 60x8",
                                  "edit 1017 - 102,28 94x14 digits",
                                  "label -1 \"http_server_port\" 32,28 56x8",
                                  "edit 1018 - 102,44 94x14",
                                  "label -1 \"http_user_name\" 34,44 54x8",
                                  "edit 1007 - 101,60 94x14 masked",
                                  "label -1 \"http_user_passwd\" 28,60 60x8",
                                  "edit 1008 - 101,76 94x14 digits",
                                  "label -1 \"socks_version\" 42,76 46x8",
                                  "edit 1009 - 101,92 94x14",
                                  "label -1 \"socks_server_name\" 24,92 64x8",
                                  "edit 1013 - 101,108 94x14 digits",
                                  "label -1 \"socks_server_port\" 28,108 60x8",
                                  "edit 1014 - 101,124 94x14",
                                  "label -1 \"socks5_user_name\" 26,124 62x8",
                                  "edit 1015 - 101,140 94x14 masked",
                                  "label -1 \"socks5_user_passwd\" 20,140 68x8",
                                  "edit 1016 - 101,156 94x14",
                                  "label -1 \"no_proxy\" 56,156 32x8",
                                  "check 1019 \"use_http_proxy\" 210,14 70x10",
                                  "check 1020 \"use_socks_proxy\" 210,94 72x10",
                                  "check 1021 \"use_http_auth\" 210,46 66x10",
                                  "check 1022 \"socks5_remote_dns\" 210,78 82x10",
                                  "check 1023 \"no_autodetect\" 210,158 64x10",
                              }));
        // For the first label the sum is 28 + 60 = 88, for the second 32 + 56 = 88. The catalogue
        // lookup is dereferenced, so the element of each field and switch must exist under
        // options.proxy_info. Testing only the start of the tool tip lets the page add text after
        // the catalogue's.
        for (const ControlSpec& c : t.controls) {
            if (c.kind == ControlKind::Label)
                QCOMPARE(c.x + c.width, 88);   // every label ends at x = 88
            else
                QVERIFY2(ControlToolTip(t, c).startsWith(OptionToolTip(*FindOption("options.proxy_info", c.element))),
                         "every field and switch has the catalogue's tool tip");
        }
    }

    void startsAndResetsEmpty()
    {
        Bound<CPageOption4> b;
        QCOMPARE(Fields(b), QStringList{});
        // Every field needs some text before the reset; on a fresh page the check after it would
        // pass even if ResetControls did nothing.
        for (const Field& f : kFields)
            b.controls.SetText(f.id, "x");
        b.page.ResetControls();
        QCOMPARE(Fields(b), QStringList{});
        QCOMPARE(Saved(b.page), QStringList{});
        // Both halves matter: a switch must be off and also changeable, since a name that forced
        // it on would have left it disabled.
        for (int id : {kUseHttpProxy, kUseSocksProxy, kUseHttpAuth})
            QVERIFY2(!b.controls.IsChecked(id) && b.controls.IsEnabled(id), "a reset frees every switch");
    }

    void save_data()
    {
        // In the order the row types them, which need not be the order they are written in.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("saved");   // inside proxy_info
        QTest::newRow("all empty: no proxy_info") << QStringList{} << QStringList{};
        // The fields are typed in exactly the reverse of key order, so the result can only match
        // if the page orders them itself.
        QTest::newRow("key order, digit 5 before underscore")
            << QStringList{"socks_version=5", "socks_server_port=1080", "socks_server_name=s", "socks5_user_passwd=sp",
                           "socks5_user_name=su", "no_proxy=a,b", "http_user_passwd=hp", "http_user_name=hu",
                           "http_server_port=8080", "http_server_name=h"}
            << QStringList{"http_server_name=h", "http_server_port=8080", "http_user_name=hu", "http_user_passwd=hp",
                           "no_proxy=a,b", "socks5_user_name=su", "socks5_user_passwd=sp", "socks_server_name=s",
                           "socks_server_port=1080", "socks_version=5"};
        // Fields left empty produce no element at all, so only two of the ten names appear.
        QTest::newRow("two fields") << QStringList{"no_proxy=localhost", "http_server_name=proxy"}
                                    << QStringList{"http_server_name=proxy", "no_proxy=localhost"};
        // Blanks at both ends and markup characters must survive. The text "abc" is written for
        // socks_version although its control is a digits field, because a save checks only the two
        // ports for being numbers.
        QTest::newRow("written exactly as typed")
            << QStringList{"http_user_passwd= p&<'\" ", "socks_version=abc",
                           QString::fromUtf8("http_user_name=J\xC3\xBCrgen")}
            << QStringList{QString::fromUtf8("http_user_name=J\xC3\xBCrgen"), "http_user_passwd= p&<'\" ",
                           "socks_version=abc"};
    }
    // Each row is saved twice: once through Saved to compare the contents, and once into a section
    // that already holds an element, to check where proxy_info goes.
    void save()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, saved);
        Bound<CPageOption4> b;
        Fill(b, fields);
        QCOMPARE(Saved(b.page), Wrapped(saved));
        QVERIFY(b.controls.messages.isEmpty());

        // One proxy_info element, appended after whatever options held.
        TiXmlElement section("options");
        // An element from outside this page acts as a marker: whatever ends up behind it was added
        // by the save.
        AppendTextElement(section, "ncpus", "2");
        b.page.SaveSection(section);
        // LastChild gives null for an empty section, so it is tested before ToElement is called on
        // it.
        const TiXmlElement* last = section.LastChild() ? section.LastChild()->ToElement() : nullptr;
        QVERIFY(last);
        // With nothing to save, ncpus must still be last, so not even an empty proxy_info may be
        // appended.
        if (saved.isEmpty()) {
            QCOMPARE(last->ValueStr(), std::string("ncpus"));
        } else {
            QCOMPARE(last->ValueStr(), std::string("proxy_info"));
            // If ncpus stands directly before the last element, exactly one proxy_info was
            // appended and nothing slipped in between.
            QCOMPARE(last->PreviousSibling()->ValueStr(), std::string("ncpus"));
        }
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("fields");
        // Rows that need control over what surrounds proxy_info, or over how many there are, use
        // this helper. The one below adds the proxy_info wrapper for rows that only care about its
        // contents.
        const auto row = [](const char* name, const QByteArray& inner, const QStringList& fields) {
            QTest::newRow(name) << "<options>" + inner + "</options>" << fields;
        };
        const auto proxy = [&row](const char* name, const QByteArray& inner, const QStringList& fields) {
            row(name, "<proxy_info>" + inner + "</proxy_info>", fields);
        };
        row("no proxy element", "<ncpus>2</ncpus>", {});
        // The client skips them straight in options; they are kept as they are.
        row("straight in options: not the page's",
            "<http_server_port>8080</http_server_port><no_proxy>a.example,b.example</no_proxy>", {});
        proxy("inside proxy_info", "<http_server_port>8080</http_server_port><no_proxy>a.example,b.example</no_proxy>",
              {"http_server_port=8080", "no_proxy=a.example,b.example"});
        // The elements stand in reverse key order, while the fields are expected in key order;
        // document order must not matter when the names differ.
        proxy("every name in proxy_info",
              "<socks_version>5</socks_version><socks_server_port>1080</socks_server_port>"
              "<socks_server_name>s</socks_server_name><socks5_user_passwd>sp</socks5_user_passwd>"
              "<socks5_user_name>su</socks5_user_name><no_proxy>n</no_proxy><http_user_passwd>hp</http_user_passwd>"
              "<http_user_name>hu</http_user_name><http_server_port>80</http_server_port>"
              "<http_server_name>h</http_server_name>",
              {"http_server_name=h", "http_server_port=80", "http_user_name=hu", "http_user_passwd=hp", "no_proxy=n",
               "socks5_user_name=su", "socks5_user_passwd=sp", "socks_server_name=s", "socks_server_port=1080",
               "socks_version=5"});
        // The outer value stands on both sides of proxy_info, so neither a first-wins nor a
        // last-wins reading of options could pass unnoticed.
        row("a setting straight in options is not read, before or after",
            "<http_server_name>outer</http_server_name>"
            "<proxy_info><http_server_name>inner</http_server_name></proxy_info>"
            "<http_server_name>outer</http_server_name>",
            {"http_server_name=inner"});
        // Repeats within one proxy_info overwrite each other, so 4 gives way to 5. Repeats of
        // proxy_info itself behave differently, as the next row shows: no_proxy from the first is
        // dropped, not carried over.
        proxy("last inside proxy_info wins", "<socks_version>4</socks_version><socks_version>5</socks_version>",
              {"socks_version=5"});
        // Each proxy_info the client reads starts from the defaults.
        row("only the last proxy_info",
            "<proxy_info><http_server_name>first</http_server_name><no_proxy>n</no_proxy></proxy_info>"
            "<proxy_info><http_server_name>second</http_server_name></proxy_info>",
            {"http_server_name=second"});
        // Only direct children count, so a known name one level too deep is ignored, whether under
        // another element or inside proxy_info.
        row("deeper elements not loaded",
            "<other><http_server_name>x</http_server_name></other>"
            "<proxy_info><inner><http_server_name>y</http_server_name></inner></proxy_info>",
            {});
        // Names are matched with case, for the container as well as for the settings in it.
        row("wrong case", "<Proxy_info><no_proxy>n</no_proxy></Proxy_info><proxy_info><NO_PROXY>x</NO_PROXY></proxy_info>",
            {});
        // Unlike the ports, this field is kept as text, so something that is not a number is still
        // shown.
        proxy("socks_version shows any text", "<socks_version>abc</socks_version>", {"socks_version=abc"});
        // The ports are numbers to the client: a C literal, in decimal;
        // one it refuses leaves the one before.
        proxy("ports as the client reads them",
              "<http_server_port>010</http_server_port><socks_server_port>1080</socks_server_port>"
              "<socks_server_port>10 80</socks_server_port><socks_server_port>port</socks_server_port>",
              {"http_server_port=8", "socks_server_port=1080"});
        // The line break and blanks between "a," and "b" shrink to one blank, and those at both
        // ends go away.
        proxy("white space condensed", "<no_proxy>\n  a,\n  b  </no_proxy>", {"no_proxy=a, b"});
        // The bytes C3 A4 are one UTF-8 character, and the entities arrive as plain characters.
        proxy("non-ASCII and markup", "<http_user_passwd>p\xC3\xA4&amp;&lt;</http_user_passwd>",
              {QString::fromUtf8("http_user_passwd=p\xC3\xA4&<")});
        // An element without text empties its field; the load goes on.
        proxy("no text empties the field",
              "<http_server_name>x</http_server_name><http_server_name/><no_proxy>n</no_proxy>"
              "<no_proxy><!-- c --></no_proxy><socks_version>5</socks_version>",
              {"socks_version=5"});
        // This row and the next differ on purpose: an element holding only another element leaves
        // the earlier n in place, whereas an empty CDATA section clears it.
        proxy("an element inside is not read", "<no_proxy>n</no_proxy><no_proxy><x/></no_proxy>", {"no_proxy=n"});
        proxy("empty CDATA empties the field", "<no_proxy>n</no_proxy><no_proxy><![CDATA[]]></no_proxy>", {});
    }
    // The client's switches: read only inside proxy_info, on as a flag is
    // on, written "1" after the settings in the client's order.
    void switches_data()
    {
        // The whole section is given, so a row can also put a switch outside proxy_info. The saved
        // entries therefore spell out their prefix and are not passed through Wrapped.
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("saved");
        // An element without text counts as on, while 0 and the word "true" leave their switches
        // off. The output order is fixed: no_autodetect comes first in the input but is written
        // last.
        QTest::newRow("on, off, without text")
            << QByteArray("<options><proxy_info><no_autodetect>1</no_autodetect><use_http_proxy/>"
                          "<use_socks_proxy>0</use_socks_proxy><http_server_name>p</http_server_name>"
                          "<socks5_remote_dns>true</socks5_remote_dns></proxy_info></options>")
            << QStringList{"proxy_info/http_server_name=p", "proxy_info/use_http_proxy=1", "proxy_info/no_autodetect=1"};
        // No field has text here, so one switch that is on is enough to have proxy_info written.
        QTest::newRow("switches alone make a proxy_info")
            << QByteArray("<options><proxy_info><use_http_auth>1</use_http_auth></proxy_info></options>")
            << QStringList{"proxy_info/use_http_auth=1"};
        QTest::newRow("not read straight in options")
            << QByteArray("<options><use_http_proxy>1</use_http_proxy></options>") << QStringList{};
        // The later 0 turns off what the 1 before it turned on, and a switch that is off is not
        // written.
        QTest::newRow("last inside proxy_info wins")
            << QByteArray("<options><proxy_info><use_http_proxy>1</use_http_proxy><use_http_proxy>0</use_http_proxy>"
                          "</proxy_info></options>")
            << QStringList{};
        // The values are read as numbers: 0x1 is 1 and 010 is 8, and since both are nonzero the
        // switches are on and written as "1". The text "yes" is no number, so no_autodetect keeps
        // its earlier 1.
        QTest::newRow("C literals, and a refused text leaves the one before")
            << QByteArray("<options><proxy_info><socks5_remote_dns>0x1</socks5_remote_dns><no_autodetect>1</no_autodetect>"
                          "<no_autodetect>yes</no_autodetect><use_socks_proxy>010</use_socks_proxy></proxy_info></options>")
            << QStringList{"proxy_info/use_socks_proxy=1", "proxy_info/socks5_remote_dns=1", "proxy_info/no_autodetect=1"};
    }
    void switches()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, saved);
        Bound<CPageOption4> b;
        // This is socks5_remote_dns. If the load left it on, it would turn up in the saved list of
        // rows that do not expect it.
        b.controls.SetChecked(1022, true);   // load starts with every switch off
        LoadXml(b.page, section);
        QCOMPARE(Saved(b.page), saved);
        // The page claims the name only inside its container. A use_http_proxy standing directly
        // in options is not its element, which matches the row where such a switch is not read.
        QVERIFY(!b.page.Owns("use_http_proxy"));
        QVERIFY(b.page.OwnsInContainer("use_http_proxy"));
    }

    // The two ports are written as the number the client reads; what it
    // would not read as one is refused.
    void ports_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");   // empty: refused
        QTest::newRow("8080") << "8080" << "8080";
        // Octal as in the load: 010 is 1 * 8 + 0 = 8.
        QTest::newRow("octal") << "010" << "8";
        // Hexadecimal: 5 * 16 + 0 = 80.
        QTest::newRow("hex") << "0x50" << "80";
        QTest::newRow("blanks around") << " 80 " << "80";
        QTest::newRow("not a number") << "http" << "";
        // A valid number at the start is not enough; the whole text has to be one number.
        QTest::newRow("two numbers") << "80 81" << "";
        // This is 2 to the power of 32, one more than 32 bits can hold. It must be refused and not
        // wrap round to 0.
        QTest::newRow("beyond an int") << "4294967296" << "";
    }
    // Every row runs for both ports, each time on a new page so that no message carries over.
    void ports()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        for (const char* name : {"http_server_port", "socks_server_port"}) {
            Bound<CPageOption4> b;
            // The second field shows that a refused port does not stop the rest of the page from
            // being saved.
            Fill(b, {QString(name) + "=" + typed, "no_proxy=n"});
            QStringList saved{"proxy_info/" + QString(name) + "=" + written, "proxy_info/no_proxy=n"};
            QList<Message> messages;
            if (written.isEmpty()) {
                // A refused port is left out of the file altogether, and the user is told with the
                // text exactly as typed.
                saved.removeFirst();
                messages << Message{"Invalid <" + QString(name) + "> value: " + typed, "Save Proxy", MessageKind::Error};
            }
            // The list was built with the port first, which is right for http_server_port only.
            // With two entries they change places; when the port was refused one entry is left,
            // and index 0 is swapped with itself.
            if (qstrcmp(name, "socks_server_port") == 0)
                saved.swapItemsAt(0, saved.size() - 1);   // after no_proxy in key order
            QCOMPARE(Saved(b.page), saved);
            // Compared after the save, because the save is what reports a refused port. Rows with
            // a valid port expect an empty list.
            QCOMPARE(b.controls.messages, messages);
        }
    }

    // The client turns a switch on by itself while its name is set. Each
    // step: "load", "type ID TEXT" (the user types, the page is told),
    // "set ID TEXT" (set without telling the page, as kestrova-cli does),
    // "check ID" / "uncheck ID". Then the three switches ("on"/"off",
    // "fixed" when they cannot be changed) and what a save writes.
    void namedServersForceTheirSwitches_data()
    {
        // Only the contents of proxy_info; the test adds the elements around them.
        QTest::addColumn<QByteArray>("proxyInfo");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("switches");   // use_http_proxy, use_socks_proxy, use_http_auth
        QTest::addColumn<QStringList>("saved");
        // Both switches are shown on and locked, yet neither is saved. A switch that is on merely
        // because of its name is not written, only the name is.
        QTest::newRow("loaded names")
            << QByteArray("<http_server_name>h</http_server_name><socks_server_name>s</socks_server_name>")
            << QStringList{} << QStringList{"on fixed", "on fixed", "off"}
            << QStringList{"http_server_name=h", "socks_server_name=s"};
        // The step ends in two blanks: the first separates the text from the id, the second is the
        // text. The blank is saved as typed but does not force use_http_auth.
        QTest::newRow("a name of blanks names nothing")
            << QByteArray("<http_user_name>u</http_user_name>") << QStringList{"type 1018  "}
            << QStringList{"off", "off", "off"} << QStringList{"http_user_name= "};
        // The second step ends right after its separator, so its text is empty and clears the
        // field. The switch must go back to the state loaded from the file, not to off.
        QTest::newRow("a name typed, then emptied: the switch as it was")
            << QByteArray("<use_http_proxy>1</use_http_proxy>")
            << QStringList{"type 1012 proxy", "type 1012 "} << QStringList{"on", "off", "off"}
            << QStringList{"use_http_proxy=1"};
        QTest::newRow("typed while off")
            << QByteArray() << QStringList{"type 1018 user"} << QStringList{"off", "off", "on fixed"}
            << QStringList{"http_user_name=user"};
        // The user's own choice is remembered while the name holds the switch, and it is written
        // once the name is gone.
        QTest::newRow("checked by the user, then named and unnamed")
            << QByteArray() << QStringList{"check 1020", "type 1009 s", "type 1009 "}
            << QStringList{"off", "on", "off"} << QStringList{"use_socks_proxy=1"};
        QTest::newRow("the file's switch is written with its name")
            << QByteArray("<http_user_name>u</http_user_name><use_http_auth>1</use_http_auth>") << QStringList{}
            << QStringList{"off", "off", "on fixed"} << QStringList{"http_user_name=u", "use_http_auth=1"};
        // Without the page being told, a save sees the fields as they are.
        QTest::newRow("name emptied without telling the page")
            << QByteArray("<http_user_name>u</http_user_name><use_http_auth>1</use_http_auth>")
            << QStringList{"set 1018 ", "save"} << QStringList{"off", "off", "on"} << QStringList{"use_http_auth=1"};
        // The switch is expected on and locked only after the save step, which brings it in line
        // with the field.
        QTest::newRow("name set without telling the page")
            << QByteArray() << QStringList{"set 1012 h", "save"} << QStringList{"on fixed", "off", "off"}
            << QStringList{"http_server_name=h"};
    }
    void namedServersForceTheirSwitches()
    {
        QFETCH(QByteArray, proxyInfo);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, switches);
        QFETCH(QStringList, saved);
        Bound<CPageOption4> b;
        LoadXml(b.page, "<options><proxy_info>" + proxyInfo + "</proxy_info></options>");
        for (const QString& step : steps) {
            // A step such as "save" has no second word. value(1) then gives an empty string, and
            // the id becomes 0, which that branch does not use.
            const QStringList words = step.split(' ');
            const int id = words.value(1).toInt();
            // Takes everything from the third word on, blanks included: "type 1012 proxy" gives
            // "proxy", and "type 1012 " gives an empty text.
            const QString text = step.section(' ', 2);
            if (words[0] == "type") {
                b.controls.SetText(id, text);
                // The page is told after the text is set, because it looks at the field to decide
                // about the switch.
                b.page.OnControlChanged(id);
            } else if (words[0] == "set") {
                b.controls.SetText(id, text);
            } else if (words[0] == "check" || words[0] == "uncheck") {
                // A row that tries to change a locked switch fails here, since a user could not do
                // that in the dialog.
                QVERIFY2(b.controls.IsEnabled(id), "the user checks only a switch that can be changed");
                b.controls.SetChecked(id, words[0] == "check");
            } else if (words[0] == "save") {
                // The result is not needed here; the save is run for its effect on the switches,
                // which are looked at below.
                Saved(b.page);
            }
        }
        QStringList shown;
        // Read before the final save, since a save can itself change the switches. Rows that want
        // that effect ask for it with their own "save" step.
        for (int id : {kUseHttpProxy, kUseSocksProxy, kUseHttpAuth})
            shown << QString(b.controls.IsChecked(id) ? "on" : "off") + (b.controls.IsEnabled(id) ? "" : " fixed");
        QCOMPARE(shown, switches);
        QCOMPARE(Saved(b.page), Wrapped(saved));
        QCOMPARE(b.controls.messages, QList<Message>{});
    }

    void load()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, fields);
        Bound<CPageOption4> b;
        Fill(b, {"http_server_name=old", "socks_version=4"});   // load starts empty
        LoadXml(b.page, section);
        QCOMPARE(Fields(b), fields);
        // What is shown is written back, inside proxy_info.
        QCOMPARE(Saved(b.page), Wrapped(fields));
    }
};

// Runs without a GUI application, so the test needs no display; the page works on the controls
// held by Bound. The moc file has to be included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestPageOption4)
#include "test_pageoption4.moc"
