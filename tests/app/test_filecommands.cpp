#include "windowfixture.h"

#include "app/rpcactivity.h"
#include "app/tablecontrol.h"
#include "pages/pagegpus.h"
#include "files/statecopies.h"
#include "platform/savelock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTableWidget>

#include <chrono>
#include <thread>

using namespace kestrova;
using namespace kestrova::test;

class TestFileCommands : public QObject
{
    Q_OBJECT

    static QString OpenMenuEntry(int number, const QString& path) { return QStringLiteral("&%1 %2").arg(number).arg(path); }

private slots:
    void openButtonReloadsTheLocalFile()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        WriteAll(f.local, kDefaults);
        f.W().open->click();
        QCOMPARE(f.dialogs.Take(), QStringList{Loaded(f.local)});
        QCOMPARE(f.Checked(kCpuSched), false);
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{f.local});

        // A failed load ends with no file loaded; the pages keep their values.
        f.Page(0).SetChecked(kCpuSched, true);
        QFile::remove(f.local);
        QDir().mkpath(f.local);
        f.dialogs.saveChoices << SaveChoice::Discard;
        f.W().open->click();
        QCOMPARE(f.dialogs.Take(),
                 (QStringList{"savechanges|Save cc_config.xml|" + f.local
                                  + " has changes that are not saved. Save them first?",
                              "error|Load cc_config.xml|Failed to load " + f.local + "!\n" + f.local
                                  + " is not a regular file"}));
        QCOMPARE(f.PathLine(), QStringLiteral("No file is loaded!"));
        QVERIFY(!f.W().remove->isEnabled());
        QCOMPARE(f.Checked(kCpuSched), true);
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{f.local});
    }

    void openFileDialog()
    {
        WindowFixture f(false);
        f.Start();
        f.dialogs.Take();
        const QString other = f.File("other.xml");
        f.Commands().OnOpenFile();   // cancelled
        f.dialogs.openPaths << other;
        f.Commands().OnOpenFile();
        QCOMPARE(f.dialogs.Take(), (QStringList{"open|" + f.data + "|" + kConfigFilter, "open|" + f.data + "|" + kConfigFilter,
                                                Loaded(other)}));
        QCOMPARE(f.PathLine(), other);
        QVERIFY(f.W().remove->isEnabled());
        QCOMPARE(f.Checked(kCpuSched), true);
    }

    void recentList_data()
    {
        QTest::addColumn<QStringList>("opened");   // names of files in the temporary folder, in order
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("same file twice") << QStringList{"a.xml", "b.xml", "a.xml"} << QStringList{"a.xml", "b.xml"};
        QTest::newRow("names differing in case") << QStringList{"a.xml", "A.xml"} << QStringList{"A.xml", "a.xml"};
        QStringList ten, newestFirst;
        for (int i = 1; i <= 10; ++i)
            ten << QStringLiteral("f%1.xml").arg(i), newestFirst.prepend(ten.last());
        QTest::newRow("ten files") << ten << newestFirst;
    }
    void recentList()
    {
        QFETCH(QStringList, opened);
        QFETCH(QStringList, entries);
        WindowFixture f(false);
        f.Start();
        for (const QString& name : opened) {
            f.dialogs.openPaths << f.File(name);
            f.Commands().OnOpenFile();
        }
        QStringList paths, menu{"&Open...", "From a &client...", "&Projects (app_config.xml)...", "-"};
        for (const QString& name : entries) {
            paths << f.Path(name);
            if (paths.size() <= 9)
                menu << OpenMenuEntry(int(paths.size()), paths.last());
        }
        QCOMPARE(f.Commands().Recent().Entries(), paths);
        QCOMPARE(f.MenuTexts(f.W().openMenu), menu);

        // At the end the nine most recent are stored, and nothing after them.
        const auto stored = f.Close();
        stored->beginGroup(QStringLiteral("Recent File List"));
        QStringList values;
        for (const QString& key : stored->childKeys())
            values << key + "=" + stored->value(key).toString();
        QStringList expected;
        for (int i = 0; i < paths.size() && i < 9; ++i)
            expected << QStringLiteral("File%1=%2").arg(i + 1).arg(paths[i]);
        values.sort();
        expected.sort();
        QCOMPARE(values, expected);
    }

    void recentEntries()
    {
        WindowFixture f;
        const QString a = f.File("a.xml"), b = f.File("b.xml");
        f.settings->setValue(QStringLiteral("Recent File List/File1"), a);
        f.settings->setValue(QStringLiteral("Recent File List/File2"), b);
        f.Start();
        QCOMPARE(f.Commands().Recent().Entries(), (QStringList{f.local, a, b}));
        f.dialogs.Take();

        // A chosen entry loads and moves to the front.
        f.W().openMenu->actions().at(kRecentStart + 2)->trigger();
        QCOMPARE(f.dialogs.Take(), QStringList{Loaded(b)});
        QCOMPARE(f.Commands().Recent().Entries(), (QStringList{b, f.local, a}));
        QCOMPARE(f.PathLine(), b);

        // One that fails to load keeps its place and leaves no file loaded.
        QFile::remove(a);
        f.W().openMenu->actions().at(kRecentStart + 2)->trigger();
        QCOMPARE(f.dialogs.Take(), QStringList{"error|Load cc_config.xml|Failed to load " + a + "!\nThere is no such file."});
        QCOMPARE(f.Commands().Recent().Entries(), (QStringList{b, f.local, a}));
        QCOMPARE(f.MenuTexts(f.W().openMenu).mid(kRecentStart),
                 (QStringList{OpenMenuEntry(1, b), OpenMenuEntry(2, f.local), OpenMenuEntry(3, a)}));
        QCOMPARE(f.PathLine(), QStringLiteral("No file is loaded!"));
        QVERIFY(!f.W().remove->isEnabled());
        QVERIFY(f.client.applied.isEmpty());
    }

    // Save writes what the pages show, then has the client re-read the file.
    void saveTheLoadedFile()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        f.Page(0).SetChecked(kCpuSched, false);
        f.Page(0).SetChecked(kTask, true);
        f.W().save->click();
        QCOMPARE(ReadAll(f.local), kDefaults);
        QCOMPARE(f.client.applied, QStringList{f.local});
        QCOMPARE(f.client.appliedBytes, QList<QByteArray>{kDefaults});   // written before the apply step
        QCOMPARE(f.dialogs.Take(), QStringList{});
    }

    void saveWithNothingLoaded()
    {
        WindowFixture f(false);
        QDir().mkpath(f.local);   // the client's file does not load
        f.Start();
        f.dialogs.Take();
        const QString ask = "save|" + f.local + "|" + kConfigFilter;

        f.W().save->click();   // cancelled
        QCOMPARE(f.dialogs.Take(), QStringList{ask});
        QVERIFY(QFileInfo(f.local).isDir());
        QVERIFY(f.client.applied.isEmpty());
        QVERIFY(f.Commands().Recent().Entries().isEmpty());
        QCOMPARE(f.PathLine(), QStringLiteral("No file is loaded!"));

        const QString chosen = f.Path("new.xml");
        f.dialogs.savePaths << chosen;
        f.W().save->click();
        QCOMPARE(f.dialogs.Take(), QStringList{ask});
        QCOMPARE(ReadAll(chosen), kDefaults);
        QCOMPARE(f.client.applied, QStringList{chosen});
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{chosen});
        QCOMPARE(f.PathLine(), chosen);
        QVERIFY(f.W().remove->isEnabled());
    }

    // Without the client's file the client runs on its defaults: the window
    // says so plainly, shows them, and Save creates the file in its place.
    void missingLocalFileIsCreatedBySave()
    {
        WindowFixture f(false);
        f.Start();
        QCOMPARE(f.dialogs.Take(), QStringList{"info|Load cc_config.xml|There is no " + f.local
                                               + " yet, so the client runs on its defaults, which the pages show. "
                                                 "Save creates the file."});
        QCOMPARE(f.PathLine(), f.local);
        QVERIFY2(f.Commands().Recent().Entries().isEmpty(), "a file that does not exist is no recent file");
        f.W().save->click();
        QCOMPARE(f.dialogs.Take(), QStringList{});
        QCOMPARE(ReadAll(f.local), kDefaults);
        QCOMPARE(f.client.applied, QStringList{f.local});
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{f.local});
    }

    // A file that does not load shows why and where; a save over it keeps
    // it first and says where, so that no setting of it is lost.
    void saveOverAFileThatDidNotLoadKeepsIt()
    {
        WindowFixture f(false);
        const QByteArray broken = "<cc_config>\n<options>\n<ncpus>2</ncpus\n</options>\n</cc_config>\n";
        WriteAll(f.local, broken);
        f.Start();
        const QStringList loaded = f.dialogs.Take();
        QVERIFY2(loaded.size() == 1 && loaded[0].startsWith("error|Load cc_config.xml|Failed to load " + f.local + "!\n")
                     && loaded[0].endsWith("(line 3, column 16)"),
                 qPrintable(loaded.join('\n')));
        QCOMPARE(f.PathLine(), QStringLiteral("No file is loaded!"));

        f.dialogs.savePaths << f.local;
        f.W().save->click();
        const QStringList said = f.dialogs.Take();
        QCOMPARE(ReadAll(f.local), kDefaults);
        const QStringList backups = QDir(f.state + "/kestrova/backups").entryList(QDir::Files);
        QVERIFY2(backups.size() == 1, qPrintable(backups.join(", ")));
        const QString backup = QDir::toNativeSeparators(f.state + "/kestrova/backups/" + backups[0]);
        QCOMPARE(ReadAll(backup), broken);
        QVERIFY2(said.size() == 2 && said[1] == "info|Save cc_config.xml|The old file did not load; a copy of it is kept at "
                                                    + backup + ".",
                 qPrintable(said.join('\n')));
    }

    // A save that writes in place keeps a recovery copy until it is done; a
    // file left cut short by one that was killed is offered back from it.
    void cutShortFileOffersTheRecoveryCopy_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("copy loaded") << true;
        QTest::newRow("copy declined") << false;
    }
    void cutShortFileOffersTheRecoveryCopy()
    {
        QFETCH(bool, accepted);
        WindowFixture f(false);
        const QByteArray cut = kChangedFlags.left(kChangedFlags.size() / 2);
        WriteAll(f.local, cut);
        const QString copy = RecoveryCopyPath(f.state + "/kestrova", QFileInfo(f.local).canonicalFilePath());
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()) && WriteAll(copy, kChangedFlags));
        f.dialogs.yesNo << accepted;
        f.Start();
        const QStringList asked = f.dialogs.Take();
        QVERIFY2(asked.size() == 2 && asked[0].startsWith("error|Load cc_config.xml|Failed to load ")
                     && asked[1].startsWith("question|Load cc_config.xml|A save of " + f.local + " was cut short")
                     && asked[1].contains(copy),
                 qPrintable(asked.join('\n')));
        QCOMPARE(f.PathLine(), accepted ? f.local : QStringLiteral("No file is loaded!"));
        QCOMPARE(f.Checked(kCpuSched), accepted);
        if (!accepted)
            return;
        // Save writes the copy's settings back, without asking whether the
        // cut file changed, and keeps the cut file too.
        f.W().save->click();
        QCOMPARE(ReadAll(f.local), kChangedFlags);
        const QStringList said = f.dialogs.Take();
        QVERIFY2(said.size() == 1 && said[0].contains("did not load"), qPrintable(said.join('\n')));
    }

    void saveAs()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        QAction* saveAs = f.W().saveMenu->actions().first();
        saveAs->trigger();   // cancelled
        QVERIFY(f.client.applied.isEmpty());

        const QString other = f.Path("copy.xml");
        f.dialogs.savePaths << other;
        f.Page(0).SetChecked(kCpuSched, false);
        saveAs->trigger();
        const QString ask = "save|" + f.local + "|" + kConfigFilter;
        QCOMPARE(f.dialogs.Take(), (QStringList{ask, ask}));
        QCOMPARE(ReadAll(f.local), kChangedFlags);
        QCOMPARE(ReadAll(other).contains("cpu_sched"), false);
        QCOMPARE(ReadAll(other).contains("<task>0</task>"), true);
        QCOMPARE(f.client.applied, QStringList{other});
        QCOMPARE(f.PathLine(), other);
        QCOMPARE(f.Commands().Recent().Entries(), (QStringList{other, f.local}));
    }

    void deleteAnsweredNoThenYes()
    {
        WindowFixture f;
        const QString a = f.File("a.xml");
        f.settings->setValue(QStringLiteral("Recent File List/File1"), a);
        f.Start();
        f.dialogs.Take();
        const QString ask = "question|Delete cc_config.xml|Do u want to delete the " + f.local + "?";

        f.W().remove->click();
        QCOMPARE(f.dialogs.Take(), QStringList{ask});
        QCOMPARE(ReadAll(f.local), kChangedFlags);
        QCOMPARE(f.PathLine(), f.local);
        QVERIFY(f.client.applied.isEmpty());

        f.dialogs.yesNo << true;
        f.W().remove->click();
        QCOMPARE(f.dialogs.Take(), QStringList{ask});
        QVERIFY(!QFileInfo::exists(f.local));
        // What it held is kept, and the status line says where.
        const QStringList copies = QDir(f.state + "/kestrova/backups").entryList(QDir::Files);
        QVERIFY2(copies.size() == 1 && ReadAll(f.state + "/kestrova/backups/" + copies.value(0)) == kChangedFlags,
                 qPrintable(copies.join(", ")));
        QVERIFY2(f.W().activity->Line().contains(copies.value(0)), qPrintable(f.W().activity->Line()));
        // The client is told after the file is gone, with the deleted file's path.
        QCOMPARE(f.client.applied, QStringList{f.local + " (gone)"});
        QCOMPARE(f.PathLine(), QStringLiteral("No file is loaded!"));
        QVERIFY(!f.W().remove->isEnabled());
        QCOMPARE(f.Checked(kCpuSched), false);   // pages back at their defaults
        QCOMPARE(f.Checked(kTask), true);
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{a});
        QCOMPARE(f.MenuTexts(f.W().openMenu), (QStringList{"&Open...", "From a &client...", "&Projects (app_config.xml)...", "-",
                                                           OpenMenuEntry(1, a)}));

        // The deleted file's entry does not come back with the next start.
        const auto stored = f.Close();
        QCOMPARE(stored->value(QStringLiteral("Recent File List/File1")).toString(), a);
        QVERIFY(!stored->contains(QStringLiteral("Recent File List/File2")));
    }

    // Failures that hold for any user, root included: a folder where the
    // file should be. Nothing changes but the message: the loaded path, the
    // path line, Delete and the recent list stay as they were, the pages
    // keep what the user set, and the client is not told.
    void failedSaveOrDelete_data()
    {
        QTest::addColumn<bool>("loaded");      // the local file is loaded first
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");   // relative to the temporary folder; "" is the loaded file
        QTest::addColumn<QString>("message");  // %1 is the path

        QTest::newRow("save over a folder") << true << "save" << "" << "error|Save cc_config.xml|Failed to save %1!\n";
        QTest::newRow("save as over a folder") << true << "saveas" << "folder.xml"
                                               << "error|Save cc_config.xml|Failed to save %1!\n";
        QTest::newRow("first save over a folder") << false << "save" << "folder.xml"
                                                  << "error|Save cc_config.xml|Failed to save %1!\n";
        QTest::newRow("delete a folder") << true << "delete" << "" << "error|Delete cc_config.xml|Failed to delete %1!\n";
    }
    void failedSaveOrDelete()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, command);
        QFETCH(QString, target);
        QFETCH(QString, message);
        WindowFixture f(loaded);
        if (!loaded)
            QDir().mkpath(f.local);   // the client's file does not load
        QDir(f.dir.path()).mkpath("folder.xml/inside");
        f.Start();
        f.dialogs.Take();
        f.Page(0).SetChecked(kCpuSched, false);
        const QString loadedPath = f.Commands().LoadedPath();
        const QStringList recent = f.Commands().Recent().Entries();

        const QString path = target.isEmpty() ? f.local : f.Path(target);
        if (target.isEmpty()) {
            // The loaded file has been replaced by a folder that holds something.
            QFile::remove(f.local);
            QDir().mkpath(f.local + "/inside");
        } else {
            f.dialogs.savePaths << path;
        }
        if (command == "save") {
            f.W().save->click();
        } else if (command == "saveas") {
            f.W().saveMenu->actions().first()->trigger();
        } else {
            f.dialogs.yesNo << true;
            f.W().remove->click();
        }

        QStringList asked = f.dialogs.Take();
        QVERIFY2(!asked.isEmpty() && asked.last().startsWith(message.arg(path)), qPrintable(asked.join("\n")));
        QVERIFY2(asked.last().size() > message.arg(path).size(), "the reason is missing");
        QVERIFY(f.client.applied.isEmpty());
        QCOMPARE(f.Checked(kCpuSched), false);
        QCOMPARE(f.Commands().LoadedPath(), loadedPath);
        QCOMPARE(f.PathLine(), loaded ? loadedPath : QStringLiteral("No file is loaded!"));
        QCOMPARE(f.W().remove->isEnabled(), loaded);
        QCOMPARE(f.Commands().Recent().Entries(), recent);
    }

    // The save dialog takes names in folders that do not exist; such a name
    // is refused, with the reason, and the dialog comes back.
    void saveNeedsAnExistingFolder_data()
    {
        QTest::addColumn<QString>("chosen");   // relative to the temporary folder
        QTest::addColumn<QString>("folder");   // the one named in the message
        QTest::addColumn<QString>("then");     // chosen next; "" cancels

        QTest::newRow("missing folder, then cancelled") << "missing/folder/cc_config.xml" << "missing/folder" << "";
        QTest::newRow("missing folder, then a good one") << "missing/folder/cc_config.xml" << "missing/folder"
                                                         << "new.xml";
        QTest::newRow("a file as folder") << "plain/cc_config.xml" << "plain" << "new.xml";
    }
    void saveNeedsAnExistingFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, folder);
        QFETCH(QString, then);
        WindowFixture f;
        f.File("plain");
        f.Start();
        f.dialogs.Take();
        const QString refused = f.Path(chosen);
        f.dialogs.savePaths << refused << (then.isEmpty() ? QString() : f.Path(then));
        f.W().saveMenu->actions().first()->trigger();

        const QString ask = "save|" + f.local + "|" + kConfigFilter;
        QCOMPARE(f.dialogs.Take(), (QStringList{ask, "error|Save cc_config.xml|Cannot save " + refused + "!\nThe folder "
                                                         + f.Path(folder) + " does not exist.",
                                                ask}));
        QVERIFY(!QFileInfo::exists(refused));
        QVERIFY(!QFileInfo::exists(f.Path("missing")));
        QVERIFY(QFileInfo(f.Path("plain")).isFile());
        const QString loaded = then.isEmpty() ? f.local : f.Path(then);
        QCOMPARE(f.Commands().LoadedPath(), loaded);
        QCOMPARE(f.Commands().Recent().Entries(), then.isEmpty() ? QStringList{f.local} : (QStringList{loaded, f.local}));
        QCOMPARE(f.client.applied, then.isEmpty() ? QStringList{} : QStringList{loaded});
        if (!then.isEmpty())
            QCOMPARE(ReadAll(loaded), kChangedFlags);
    }

    // On Windows, Qt's dialogs and the stored list give C:/x and
    // //server/share/x; the rest of the program sees only the native form.
    // Elsewhere played with names that hold backslashes, in the temporary
    // folder made the current one.
    void windowsPathsFromQt()
    {
        WindowFixture f(false);
        f.client.pathStyle = PathStyle::Windows;
        const QString current = QDir::currentPath();
        const auto restore = qScopeGuard([&] { QDir::setCurrent(current); });
#ifdef Q_OS_WIN
        const QString qtForm = f.dir.filePath("x/cc_config.xml");
        const QString native = QDir::toNativeSeparators(qtForm);
        QVERIFY(QDir(f.dir.path()).mkdir("x"));
#else
        const QString qtForm = "C:/x/cc_config.xml";
        const QString native = R"(C:\x\cc_config.xml)";
        QVERIFY(QDir::setCurrent(f.dir.path()));
        QVERIFY(QDir(f.dir.path()).mkdir(R"(C:\x)"));   // the folder, a name of its own here
#endif
        f.settings->setValue(QStringLiteral("Recent File List/File1"), qtForm);
        f.settings->setValue(QStringLiteral("Recent File List/File2"), native);
        QVERIFY(WriteAll(native, kChangedFlags));
        f.Start();
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{native});
        f.dialogs.Take();

        f.dialogs.openPaths << qtForm;
        f.Commands().OnOpenFile();
        QCOMPARE(f.dialogs.Take(), (QStringList{"open|" + f.data + "|" + kConfigFilter, Loaded(native)}));
        QCOMPARE(f.PathLine(), native);
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{native});

        f.Page(0).SetChecked(kCpuSched, false);
        f.dialogs.savePaths << "//server/share/cc_config.xml" << qtForm;
        f.W().saveMenu->actions().first()->trigger();
        const QString ask = "save|" + f.local + "|" + kConfigFilter;
        QCOMPARE(f.dialogs.Take(), (QStringList{ask,
                                                R"(error|Save cc_config.xml|Cannot save \\server\share\cc_config.xml!)"
                                                "\nThe folder " R"(\\server\share does not exist.)",
                                                ask}));
        QVERIFY(!ReadAll(native).contains("cpu_sched"));
        QCOMPARE(f.client.applied, QStringList{native});
        QCOMPARE(f.PathLine(), native);
        QCOMPARE(f.Commands().Recent().Entries(), QStringList{native});
    }

    // What no page edits is the loaded file's: a failed load leaves it,
    // Save As writes it to the new file, a load replaces it, Delete clears it.
    void keptContentFollowsTheLoadedFile()
    {
        WindowFixture f(false);
        WriteAll(f.local, "<cc_config><options><exclude_gpu><url>u</url></exclude_gpu></options></cc_config>");
        f.Start();
        QCOMPARE(f.dialogs.Take(), QStringList{Loaded(f.local)});
        QAction* saveAs = f.W().saveMenu->actions().first();

        f.dialogs.openPaths << f.Path("missing.xml");
        f.Commands().OnOpenFile();
        const QString copy = f.Path("copy.xml");
        f.dialogs.savePaths << copy;
        saveAs->trigger();
        QVERIFY2(ReadAll(copy).contains("<exclude_gpu>"), ReadAll(copy).constData());

        const QString plain = f.File("plain.xml");
        f.dialogs.openPaths << plain;
        f.Commands().OnOpenFile();
        f.W().save->click();
        QCOMPARE(ReadAll(plain), kChangedFlags);

        f.dialogs.openPaths << copy;
        f.Commands().OnOpenFile();
        f.dialogs.yesNo << true;
        f.W().remove->click();
        f.dialogs.savePaths << f.local;
        f.W().save->click();
        QCOMPARE(ReadAll(f.local), kDefaults);
    }

    // After the load message, the window says what a save would change in
    // what the client reads, and the Check dialog lists it; a file the
    // pages show as the client reads it gets no such message.
    void loadSaysWhatASaveCannotKeep()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        const QString comma = f.File("comma.xml", "<cc_config>\n<options>\n<exclusive_app>a.exe,b.exe</exclusive_app>\n"
                                                  "</options>\n</cc_config>\n");
        f.dialogs.openPaths << comma;
        f.Commands().OnOpenFile();
        QStringList said = f.dialogs.Take();
        QCOMPARE(said.size(), 3);   // the open dialog, the load, what a save changes
        QCOMPARE(said[1], Loaded(comma));
        QVERIFY2(said[2].contains("A save will change what the client reads from 1 element of this file:\n"
                                  "line 3: options.exclusive_app: the client reads \"a.exe,b.exe\" now; after a save "
                                  "it reads \"a.exe | b.exe\""),
                 qPrintable(said[2]));
        QCOMPARE(f.Commands().LoadChanges().size(), std::size_t(1));

        f.dialogs.openPaths << f.File("plain.xml");
        f.Commands().OnOpenFile();
        said = f.dialogs.Take();
        QCOMPARE(said.size(), 2);
        QVERIFY2(f.Commands().LoadChanges().empty(), "the plain file's load found changes");
    }

    // Save first looks at the loaded file: when another program changed or
    // deleted it since it was loaded (or last saved), the user is asked
    // before it is replaced. The same content written again is no change.
    void saveAsksWhenTheFileChangedOnDisk_data()
    {
        QTest::addColumn<QString>("meanwhile");   // what becomes of the file after the load
        QTest::addColumn<bool>("answer");          // to the question, if there is one

        QTest::newRow("nothing") << "" << false;
        QTest::newRow("written again with the same content") << "same" << false;
        QTest::newRow("changed, the user keeps the change") << "changed" << false;
        QTest::newRow("changed, the user replaces it") << "changed" << true;
        QTest::newRow("deleted, the user saves it again") << "deleted" << true;
    }
    void saveAsksWhenTheFileChangedOnDisk()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, answer);
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        f.Page(0).SetChecked(kCpuSched, false);
        f.Page(0).SetChecked(kTask, true);
        const QByteArray theirs = "<cc_config><options><ncpus>3</ncpus></options></cc_config>\n";
        const QString caption = "question|Save cc_config.xml|";
        QStringList asked;
        if (meanwhile == "same") {
            QTest::qWait(20);   // a time of its own
            QVERIFY(WriteAll(f.local, kChangedFlags));
        } else if (meanwhile == "changed") {
            QVERIFY(WriteAll(f.local, theirs));
            asked << caption + f.local + " has been changed on disk since it was loaded (last modified "
                         + QFileInfo(f.local).lastModified().toString("yyyy-MM-dd HH:mm:ss")
                         + "). Saving replaces those changes with what the window shows. Save anyway?";
        } else if (meanwhile == "deleted") {
            QVERIFY(QFile::remove(f.local));
            asked << caption + f.local + " has been deleted since it was loaded. Save it again?";
        }
        f.dialogs.yesNo << answer;
        f.W().save->click();

        QCOMPARE(f.dialogs.Take(), asked);
        const bool saved = asked.isEmpty() || answer;
        QCOMPARE(ReadAll(f.local), saved ? kDefaults : theirs);
        QCOMPARE(f.client.applied, saved ? QStringList{f.local} : QStringList{});
        // What was saved is what the next save compares with; a change the
        // user kept is asked about again.
        f.W().save->click();
        QCOMPARE(f.dialogs.Take(), saved ? QStringList{} : asked);
    }

    // A save waits while another save holds the file's lock (kestrova-cli,
    // another window), and then writes.
    void saveWaitsForAnotherSave()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        f.Page(0).SetChecked(kCpuSched, false);
        f.Page(0).SetChecked(kTask, true);
        CSaveLock other = CSaveLock::Acquire(f.local.toStdU16String());
        QVERIFY2(other.Status() == CSaveLock::State::Held, "the file cannot be locked here");
        std::thread release([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.Release();
        });
        QElapsedTimer timer;
        timer.start();
        f.W().save->click();
        const qint64 waited = timer.elapsed();
        release.join();
        QVERIFY2(waited >= 250, qPrintable(QStringLiteral("saved after %1 ms, while the lock was held").arg(waited)));
        QCOMPARE(ReadAll(f.local), kDefaults);
        QCOMPARE(f.dialogs.Take(), QStringList{});
    }

    // A file already removed by someone else is as good as deleted.
    // A GPU exclusion the page refuses stops the save, since an exclusion
    // left out lets the project use that GPU: nothing is written or
    // applied, one message says why, and the cell is in its editor. The
    // question before closing keeps the window then.
    void refusedGpuRowStopsTheSave()
    {
        WindowFixture f(false);
        const QByteArray file = "<cc_config><options><exclude_gpu><url>https://a.org/</url></exclude_gpu>"
                                "</options></cc_config>";
        WriteAll(f.local, file);
        f.Start();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.dialogs.Take();
        auto* control = qobject_cast<CTableControl*>(f.Page(5).Control(CPageGpus::kExcludeGpuId));
        QVERIFY(control);
        QTableWidget& table = control->Table();
        // Typed into the Device cell's editor, which starts with its text selected.
        f.W().sheet->setCurrentIndex(5);
        table.setFocus();
        table.setCurrentCell(0, 1);
        table.editItem(table.item(0, 1));
        QTRY_VERIFY(table.indexWidget(table.currentIndex()));
        QWidget* editor = table.indexWidget(table.currentIndex());
        QTest::keyClicks(editor->focusProxy() ? editor->focusProxy() : editor, QStringLiteral("99"));
        QTest::keyClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::Key_Return);
        QTRY_VERIFY(!table.indexWidget(table.currentIndex()));
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("99"));
        f.W().sheet->setCurrentIndex(0);
        f.W().save->setFocus();

        f.Commands().OnSave();
        QCOMPARE(f.dialogs.Take(),
                 QStringList{"error|Save GPUs|Nothing was saved.\n"
                             "Invalid exclude_gpu value: row 1 (https://a.org/): device 99 is not a number from 0 to "
                             "63 or all\n"
                             "A row left out would not be a smaller setting but another one: without its GPU "
                             "exclusion the project runs on that GPU. Correct the selected cell or remove the row, "
                             "then save again."});
        QCOMPARE(ReadAll(f.local), file);
        QVERIFY(f.client.applied.isEmpty());
        QCOMPARE(f.W().sheet->currentIndex(), 5);
        QCOMPARE(table.currentIndex(), table.model()->index(0, 1));
        QVERIFY2(table.indexWidget(table.currentIndex()), "the cell's editor is not open");
        QTRY_VERIFY2(table.isAncestorOf(QApplication::focusWidget()), "the cell has no focus");

        f.dialogs.saveChoices << SaveChoice::Save;
        f.window->close();
        QCOMPARE(f.dialogs.Take().first(),
                 "savechanges|Save cc_config.xml|" + f.local + " has changes that are not saved. Save them first?");
        QVERIFY2(f.window->isVisible(), "a refused save closed the window");
        QCOMPARE(ReadAll(f.local), file);
    }

    // A value another page refuses keeps its page's message and is left
    // out of a file that is written; the account of the save names it.
    void refusedValueNamedInTheAccount()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        f.Page(3).SetText(1018, QStringLiteral("two"));   // ncpus
        f.Commands().OnSave();
        QCOMPARE(f.dialogs.owners, (QList<QWidget*>{&f.Page(3)}));
        QCOMPARE(f.dialogs.Take(), QStringList{"error|Save Option3|Invalid <ncpus> value: two"});
        QVERIFY(ReadAll(f.local).contains("<cpu_sched>1</cpu_sched>"));
        QVERIFY(!ReadAll(f.local).contains("ncpus"));
        QCOMPARE(f.client.applied, QStringList{f.local});
        QCOMPARE(f.W().activity->Line(), "Saved " + f.local + ". Not written: Invalid <ncpus> value: two");
    }

    // The status line says "Saved" for a while after a plain save, and a
    // load clears what it said.
    void statusLine()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        CRpcActivity& activity = *f.W().activity;
        f.Commands().OnSave();
        QCOMPARE(activity.Line(), "Saved " + f.local + ".");
        QTRY_COMPARE_WITH_TIMEOUT(activity.Line(), QString(), CFileCommands::kSavedLineMs + 2000);
        activity.ShowLine(QStringLiteral("localhost:31416: connection refused."));
        f.Commands().OnOpenLocal();
        QCOMPARE(activity.Line(), QString());
    }

    void deleteAFileThatIsGone()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        QFile::remove(f.local);
        f.dialogs.yesNo << true;
        f.W().remove->click();
        QCOMPARE(f.dialogs.Take().size(), 1);
        QCOMPARE(f.client.applied, QStringList{f.local + " (gone)"});
        QCOMPARE(f.PathLine(), QStringLiteral("No file is loaded!"));
        QVERIFY(f.Commands().Recent().Entries().isEmpty());
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
