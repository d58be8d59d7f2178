#include "app/cliententry.h"
#include "app/nativepath.h"
#include "app/recentfiles.h"

#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

class TestRecentFiles : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QMenu menu;
        QList<int> chosen;
        const PathStyle style;
        CRecentFiles recent{menu, [this](int index) { chosen << index; }, style};
        explicit Fixture(bool windows = false)
            : style(windows ? PathStyle::Windows : PathStyle::Posix)
        {
            menu.addAction(QStringLiteral("&Open..."));
            menu.addSeparator();
        }
        QStringList MenuTexts() const
        {
            QStringList texts;
            for (QAction* action : menu.actions())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            return texts;
        }
    };

    static QStringList Numbered(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("/data/f%1.xml").arg(i);
        return out;
    }

private slots:
    void addKeepsOneEntryPerPathMostRecentFirst_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("same path twice") << false << QStringList{"/a.xml", "/b.xml", "/a.xml"}
                                         << QStringList{"/a.xml", "/b.xml"};
        QTest::newRow("paths differing in case") << false << QStringList{"/d/A.xml", "/d/a.xml"}
                                                 << QStringList{"/d/a.xml", "/d/A.xml"};
        QTest::newRow("trailing blank differs") << false << QStringList{"/a.xml ", "/a.xml"}
                                                << QStringList{"/a.xml", "/a.xml "};
        QStringList reversed = Numbered(1, 10);
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("ten paths") << false << Numbered(1, 10) << reversed;
        QTest::newRow("a backslash is part of a POSIX name") << false << QStringList{R"(/a\b.xml)", "/a/b.xml"}
                                                              << QStringList{"/a/b.xml", R"(/a\b.xml)"};
        QTest::newRow("Windows: Qt's form and the native one")
            << true << QStringList{"C:/x/cc_config.xml", R"(D:\y.xml)", R"(C:\x\cc_config.xml)"}
            << QStringList{R"(C:\x\cc_config.xml)", R"(D:\y.xml)"};
        QTest::newRow("Windows: network share") << true << QStringList{R"(\\server\share\cc_config.xml)",
                                                                        "//server/share/cc_config.xml"}
                                                << QStringList{R"(\\server\share\cc_config.xml)"};
    }
    void addKeepsOneEntryPerPathMostRecentFirst()
    {
        QFETCH(bool, windows);
        QFETCH(QStringList, added);
        QFETCH(QStringList, entries);
        Fixture f(windows);
        for (const QString& path : added)
            f.recent.Add(path);
        QCOMPARE(f.recent.Entries(), entries);

        // The menu shows the first nine after its own items, numbered from 1.
        QStringList expected{"&Open...", "-"};
        for (int i = 0; i < entries.size() && i < 9; ++i)
            expected << QStringLiteral("&%1 %2").arg(i + 1).arg(entries[i]);
        QCOMPARE(f.MenuTexts(), expected);
    }

    void menuShowsAmpersandsAsThemselves()
    {
        Fixture f;
        f.recent.Add(QStringLiteral("/R&D/cc_config.xml"));
        QCOMPARE(f.MenuTexts().last(), QStringLiteral("&1 /R&&D/cc_config.xml"));
    }

    void removeTakesEitherForm()
    {
        Fixture f(true);
        f.recent.Add(R"(C:\x\a.xml)");
        f.recent.Add(R"(C:\x\b.xml)");
        f.recent.Remove("C:/x/a.xml");
        QCOMPARE(f.recent.Entries(), QStringList{R"(C:\x\b.xml)"});
    }

    // A client's entry is no path: on either platform it is kept as it is,
    // stored and read back so, and shown as the client it names.
    void clientEntries_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::newRow("POSIX") << false;
        QTest::newRow("Windows") << true;
    }
    void clientEntries()
    {
        QFETCH(bool, windows);
        const QString v4 = "boinc-gui-rpc://pc2.example:31416", v6 = "boinc-gui-rpc://[::1]:40000";
        QTemporaryDir dir;
        QSettings settings(dir.filePath("profile.ini"), QSettings::IniFormat);
        {
            Fixture f(windows);
            f.recent.Add(v4);
            f.recent.Add(v6);
            f.recent.Add(v4);
            QCOMPARE(f.recent.Entries(), (QStringList{v4, v6}));
            QCOMPARE(f.MenuTexts(), (QStringList{"&Open...", "-", "&1 pc2.example:31416 (BOINC client)",
                                                 "&2 [::1]:40000 (BOINC client)"}));
            f.recent.Save(settings);
        }
        Fixture f(windows);
        f.recent.Load(settings);
        QCOMPARE(f.recent.Entries(), (QStringList{v4, v6}));
        f.recent.Remove(v4);
        QCOMPARE(f.recent.Entries(), QStringList{v6});
    }

    void parseClientEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("client");   // "" for none

        QTest::newRow("name and port") << "boinc-gui-rpc://pc2:31416" << "pc2:31416";
        QTest::newRow("IPv6") << "boinc-gui-rpc://[::1]:40000" << "[::1]:40000";
        QTest::newRow("a file's path") << "/home/me/cc_config.xml" << "";
        QTest::newRow("a Windows path") << R"(C:oinc\cc_config.xml)" << "";
        QTest::newRow("host:port alone is no client entry") << "pc2:31416" << "";
        QTest::newRow("no host") << "boinc-gui-rpc://" << "";
        QTest::newRow("port 0") << "boinc-gui-rpc://pc2:0" << "";
        QTest::newRow("blank around") << "boinc-gui-rpc:// pc2:31416" << "";
    }
    void parseClientEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, client);
        const std::optional<RpcEndpoint> parsed = ParseClientEntry(entry);
        QCOMPARE(parsed ? parsed->ToString() : QString(), client);
        if (parsed)
            QCOMPARE(ClientEntry(*parsed), entry);
    }

    void choosingAnEntryReportsItsIndex()
    {
        Fixture f;
        for (const QString& path : Numbered(1, 3))
            f.recent.Add(path);
        f.menu.actions().at(2 + 2)->trigger();
        f.recent.Remove(QStringLiteral("/data/f3.xml"));
        f.menu.actions().at(2 + 0)->trigger();
        QCOMPARE(f.chosen, (QList<int>{2, 0}));
        QCOMPARE(f.MenuTexts(), (QStringList{"&Open...", "-", "&1 /data/f2.xml", "&2 /data/f1.xml"}));
    }

    void loadStopsAtTheFirstEmptyValue_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QStringList>("stored");   // File1, File2, ...; "" leaves a value empty
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("none") << false << QStringList{} << QStringList{};
        QTest::newRow("three") << false << QStringList{"/a", "/b", "/c"} << QStringList{"/a", "/b", "/c"};
        QTest::newRow("gap") << false << QStringList{"/a", "/b", "", "/d"} << QStringList{"/a", "/b"};
        QTest::newRow("repeats merged") << false << QStringList{"/a", "/b", "/a"} << QStringList{"/a", "/b"};
        QTest::newRow("only nine read") << false << Numbered(1, 10) << Numbered(1, 9);
        QTest::newRow("Windows: Qt's form merged with the native one")
            << true << QStringList{"C:/x/cc_config.xml", R"(C:\x\cc_config.xml)", "D:/y.xml"}
            << QStringList{R"(C:\x\cc_config.xml)", R"(D:\y.xml)"};
    }
    void loadStopsAtTheFirstEmptyValue()
    {
        QFETCH(bool, windows);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("profile.ini"), QSettings::IniFormat);
        for (int i = 0; i < stored.size(); ++i)
            settings.setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), stored[i]);
        Fixture f(windows);
        f.recent.Load(settings);
        QCOMPARE(f.recent.Entries(), entries);
        QCOMPARE(f.MenuTexts().size(), 2 + entries.size());
    }

    // Stores the first nine entries and nothing after them, in a fresh
    // profile and over a longer list stored before.
    void saveStoresNineAndClearsTheRest_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("stored");

        QTest::newRow("ten entries") << QStringList{} << Numbered(1, 10) << Numbered(1, 9);
        QTest::newRow("shorter than before") << Numbered(1, 9) << QStringList{"/x", "/y"} << QStringList{"/x", "/y"};
        QTest::newRow("empty list") << Numbered(1, 3) << QStringList{} << QStringList{};
    }
    void saveStoresNineAndClearsTheRest()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, stored);
        QTemporaryDir dir;
        const QString file = dir.filePath("profile.ini");
        {
            QSettings settings(file, QSettings::IniFormat);
            for (int i = 0; i < before.size(); ++i)
                settings.setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), before[i]);
            settings.setValue(QStringLiteral("Other/Kept"), 1);
            Fixture f;
            for (auto it = entries.crbegin(); it != entries.crend(); ++it)
                f.recent.Add(*it);
            f.recent.Save(settings);
        }
        QSettings reread(file, QSettings::IniFormat);
        reread.beginGroup(QStringLiteral("Recent File List"));
        QStringList keys;
        for (int i = 1; i <= stored.size(); ++i)
            keys << QStringLiteral("File%1").arg(i);
        QStringList actualKeys = reread.childKeys();
        actualKeys.sort();
        keys.sort();
        QCOMPARE(actualKeys, keys);
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(reread.value(QStringLiteral("File%1").arg(i + 1)).toString(), stored[i]);
        reread.endGroup();
        QCOMPARE(reread.value(QStringLiteral("Other/Kept")).toInt(), 1);
    }
};

QTEST_MAIN(TestRecentFiles)
#include "test_recentfiles.moc"
