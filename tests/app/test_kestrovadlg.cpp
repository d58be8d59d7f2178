#include "app/aboutdlg.h"
#include "app/links.h"
#include "app/tablecontrol.h"
#include "pages/pagegpus.h"
#include "pages/pageoption2.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace kestrova;
using namespace kestrova::test;

// Qt Test runs the private slots as test functions, and a slot named with _data fills the rows for
// the slot of the same name without it. Every test builds its own fixture, so none depends on what
// another left behind.
class TestKestrovaDlg : public QObject
{
    Q_OBJECT

    // Presses and releases the left button at x on a button's middle line.
    static void ClickAt(QPushButton* button, int x)
    {
        // The x chooses the part of a split button: 5 lands on the command part, width() - 5 on
        // the drop-down part. The y is rounded down, so a button 25 pixels high is hit at 12.
        const QPoint at(x, button->height() / 2);
        QTest::mousePress(button, Qt::LeftButton, {}, at);
        QTest::mouseRelease(button, Qt::LeftButton, {}, at);
    }

    // The whole recorded question: kind, title and text, parted by bars. The tests compare it in
    // full, so a change of the window's wording has to be repeated here.
    static QString UnsavedQuestion(const QString& path)
    {
        return "savechanges|Save cc_config.xml|" + path + " has changes that are not saved. Save them first?";
    }
    // An edit made as the user makes it: a click on a check box of the Logging page.
    static void EditCpuSched(WindowFixture& f)
    {
        // This also leaves Logging as the current tab, whatever page was shown before.
        f.window->Widgets().sheet->setCurrentIndex(0);
        // A click toggles, so a second call takes the edit back; unsavedEditsSaved relies on that.
        // With the fixture's file loaded the box starts checked, and one call clears it.
        qobject_cast<QAbstractButton*>(f.Page(0).Control(kCpuSched))->click();
    }

private slots:
    void showsItsPartsInPlace()
    {
        WindowFixture f;
        f.Start();
        // The geometry checks below need the layout to have run, which the first showing brings
        // about.
        QVERIFY(f.Show());
        const auto& w = f.W();
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Kestrova"));

        QStringList titles;
        QList<int> templates;
        for (int i = 0; i < w.sheet->count(); ++i) {
            titles << w.sheet->tabText(i);
            templates << w.sheet->TemplateId(i);
        }
        // The order matters beyond this test: others reach pages by index, such as 0 for Logging
        // and 5 for GPUs.
        QCOMPARE(titles, (QStringList{"Logging", "Options1", "Options2", "Options3", "Proxy", "GPUs"}));
        QCOMPARE(templates, (QList<int>{130, 129, 131, 132, 133, 134}));
        QCOMPARE(w.sheet->currentIndex(), 0);

        const QList<QPushButton*> buttons{w.help, w.remove, w.save, w.open, w.exit};
        QStringList texts, tips;
        for (QPushButton* b : buttons)
            texts << b->text(), tips << b->toolTip();
        QCOMPARE(texts, (QStringList{"&Help", "&Delete", "&Save", "&Open", "E&xit"}));
        QCOMPARE(tips, (QStringList{"Browse online documentation for all those options.",
                                    "Delete currently loaded cc_config.xml.",
                                    "Save and apply currently loaded cc_config.xml.",
                                    "Open the local in-use cc_config.xml.", ""}));
        // Path line on top, pages below it, one row of buttons at the bottom in this order.
        QVERIFY(w.path->isReadOnly());
        // QRect's bottom() is the last row inside the rectangle, so a strict comparison means no
        // overlap but still lets the two touch: a line at y 0 with height 20 has bottom 19, and
        // pages starting at 20 pass.
        QVERIFY(w.path->geometry().bottom() < w.sheet->geometry().top());
        // Each button is measured against Help for the row and against its left neighbour for the
        // order; the first has no neighbour, hence the test on i.
        for (int i = 0; i < buttons.size(); ++i) {
            QVERIFY(buttons[i]->geometry().top() > w.sheet->geometry().bottom());
            QCOMPARE(buttons[i]->y(), w.help->y());
            if (i > 0)
                QVERIFY(buttons[i - 1]->geometry().right() < buttons[i]->geometry().left());
            // A push button in a QDialog is auto-default unless told otherwise, and Enter would
            // then press it from another control. enterAndEsc counts on this being off.
            QVERIFY2(!buttons[i]->autoDefault() && !buttons[i]->isDefault(), qPrintable(buttons[i]->text()));
        }

        // The last entry is there because Start loaded the local file, which put it in the recent
        // list.
        QCOMPARE(f.MenuTexts(w.openMenu), (QStringList{"&Open...", "From a &client...", "&Projects (app_config.xml)...", "-", "&1 " + f.local}));
        QCOMPARE(f.MenuTexts(w.saveMenu), (QStringList{"Save &As...", "Apply to C&lients...", "-", "&Check..."}));
        QCOMPARE(f.MenuTexts(w.helpMenu), (QStringList{"&English", "C&hinese", "-", "Project &Website",
                                                         "Email to Au&thor", "-", "&About Kestrova..."}));
        QCOMPARE(w.open->DropDownMenu(), w.openMenu);
        QCOMPARE(w.save->DropDownMenu(), w.saveMenu);
        QCOMPARE(w.help->DropDownMenu(), w.helpMenu);
    }

    // The window opens within the screen, as large as its largest page
    // where the screen has room, and no control of any page is squeezed
    // below the size it needs: a page too large for the window scrolls.
    void opensWithEveryPageWhole()
    {
        WindowFixture f;
        f.Start();
        // Taken before the first showing and compared again after it, so that showing the window
        // may not resize it.
        const QSize initial = f.window->size();
        QVERIFY(f.Show());
        const QSize screen = f.window->screen()->availableGeometry().size();
        // The sizes depend on the fonts, style and screen of the machine, so every failure message
        // below carries them.
        const QString sizes = QStringLiteral("window %1x%2, asks for %3x%4, screen %5x%6")
                                  .arg(initial.width()).arg(initial.height())
                                  .arg(f.window->sizeHint().width()).arg(f.window->sizeHint().height())
                                  .arg(screen.width()).arg(screen.height());
        QVERIFY2(initial.width() <= screen.width() && initial.height() <= screen.height(), qPrintable(sizes));
        // sizeHint() leaves out the window frame, so the title bar is added to the height. With a
        // hint of 600, a title bar of 30 and 620 free pixels the screen is not roomy, and only the
        // screen bounds and the controls' own sizes are checked.
        const bool roomy = f.window->sizeHint().width() <= screen.width()
                           && f.window->sizeHint().height() + f.window->style()->pixelMetric(QStyle::PM_TitleBarHeight)
                                  <= screen.height();
        if (roomy)
            QVERIFY2(initial == f.window->sizeHint(), qPrintable(sizes));
        QCOMPARE(f.window->size(), initial);
        const auto& w = f.W();
        for (int i = 0; i < w.sheet->count(); ++i) {
            w.sheet->setCurrentIndex(i);
            // Switching the page posts layout requests; they have to be handled before scroll bars
            // and controls are measured.
            QCoreApplication::sendPostedEvents();
            auto* scroller = qobject_cast<QScrollArea*>(w.sheet->widget(i));
            QVERIFY(scroller);
            if (roomy)
                QVERIFY2(!scroller->verticalScrollBar()->isVisible() && !scroller->horizontalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("page %1 scrolls; ").arg(i) + sizes));
            // Direct children only: the inner parts of a composite control are laid out by that
            // control, not by the page.
            for (QWidget* control : f.Page(i).findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Takes the larger value in each direction: a hint of 50x20 and a set minimum of
                // 0x24 need 50x24. A widget without a hint reports -1x-1, which the set minimum,
                // at least 0x0, replaces.
                const QSize need = control->minimumSizeHint().expandedTo(control->minimumSize());
                QVERIFY2(control->width() >= need.width() && control->height() >= need.height(),
                         qPrintable(QStringLiteral("page %1: %2 \"%3\" is %4x%5, needs %6x%7")
                                        .arg(i).arg(control->metaObject()->className())
                                        .arg(control->property("text").toString())
                                        .arg(control->width()).arg(control->height())
                                        .arg(need.width()).arg(need.height())));
            }
        }
    }

    // Tab goes through the buttons, the tabs, the shown page and the path
    // line.
    void tabOrder()
    {
        WindowFixture f;
        f.Start();
        f.window->show();
        // QApplication::focusWidget() is null while no window of the program is active, so being
        // visible is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        const auto& w = f.W();
        // The first control of the first page has the focus at start.
        QCOMPARE(QApplication::focusWidget(), f.Page(0).Control(kTask));
        const QList<QWidget*> expected{w.help, w.remove, w.save, w.open, w.exit, w.sheet->tabBar(),
                                       f.Page(0).Control(kTask)};
        // Starts from the first expected stop, so six Tab presses give the seven entries.
        w.help->setFocus();
        QList<QWidget*> seen{QApplication::focusWidget()};
        // Each Tab goes to whatever has the focus by then, as it would from a keyboard. The loop
        // stops by count, so a wrong order ends in a failed comparison and not in an endless walk.
        while (seen.size() < expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget();
        }
        QCOMPARE(seen, expected);
        // Compared with the state just before, so the check holds whatever the loaded file says
        // about this flag.
        const bool task = f.Checked(kTask);
        QTest::keyClick(f.Page(0).Control(kTask), Qt::Key_Space);
        QCOMPARE(f.Checked(kTask), !task);
        // After the path line, the last stop, Tab comes back to Help.
        f.W().path->setFocus();
        // The stops between the first check box and the path line are not walked; the wrap to Help
        // is tested from the path line itself.
        QTest::keyClick(f.W().path, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.help);
    }

    void startUp_data()
    {
        QTest::addColumn<QString>("localFile");   // "" for none, "nodata" for no data folder
        QTest::addColumn<QString>("message");     // with %1 for the path tried
        QTest::addColumn<bool>("loaded");
        // Separate from "loaded", since a missing local file still counts as loaded with the
        // client's defaults.
        QTest::addColumn<bool>("exists");          // the file loaded exists: it enters the recent list

        QTest::newRow("local file") << QString(kChangedFlags) << "info|Load cc_config.xml|%1 has been loaded successfully."
                                    << true << true;
        // The client runs on its defaults without the file: the pages show
        // them, and Save creates the file where the client reads it.
        QTest::newRow("no local file") << ""
                                       << "info|Load cc_config.xml|There is no %1 yet, so the client runs on its "
                                          "defaults, which the pages show. Save creates the file."
                                       << true << false;
        // What does not parse says why and where, after the load's message.
        QTest::newRow("unreadable local file") << "<cc_config><log_flags>"
                                               << "error|Load cc_config.xml|Failed to load %1!\nError reading Element value. (at the end of the file)" << false << true;
        QTest::newRow("misspelt end tag") << "<cc_config>\n<options>\n</optionz>\n</cc_config>\n"
                                          << "error|Load cc_config.xml|Failed to load %1!\nError reading end tag. (line 3, column 1)" << false << true;
#ifdef Q_OS_WIN
        // A client run without an installation keeps its data in its
        // current folder: the file of that name there is loaded.
        QTest::newRow("no data folder") << "nodata" << "info|Load cc_config.xml|%1 has been loaded successfully."
                                        << true << true;
#else
        // A file of that name in the current folder is not the client's.
        QTest::newRow("no data folder") << "nodata"
                                        << "error|Load cc_config.xml|The BOINC client's data folder was not found, "
                                           "so there is no local cc_config.xml to load. Open a file or a client "
                                           "from the Open menu."
                                        << false << false;
#endif
    }
    void startUp()
    {
        QFETCH(QString, localFile);
        QFETCH(QString, message);
        QFETCH(bool, loaded);
        QFETCH(bool, exists);

        // With false the test decides itself what the local file holds, or that there is none. It
        // has to be written before Start, which loads it.
        WindowFixture f(false);
        QTemporaryDir startFolder;
        const QString previousFolder = QDir::currentPath();
        // Runs on an early return from a failed check too. It is declared after startFolder and so
        // destroyed before it: the process has left the folder by the time QTemporaryDir removes
        // it, which Windows would otherwise refuse.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previousFolder); });
        if (localFile == "nodata") {
            // Cleared before Start, because the search for the local file happens there.
            f.client.dataDirectory.clear();
            QVERIFY(QDir::setCurrent(startFolder.path()));
            WriteAll(startFolder.filePath(QStringLiteral("cc_config.xml")), kChangedFlags);
        }
        else if (!localFile.isEmpty())
            WriteAll(f.local, localFile.toUtf8());
        // Without a data folder there is nothing to put before the name, so the path tried is the
        // bare file name, relative to the current folder.
        const QString tried = localFile == "nodata" ? QStringLiteral("cc_config.xml") : f.local;

        // The message comes before the window is first shown.
        QList<bool> visible;
        // Visibility is read right after Start and before any Show, so it also proves that Start
        // leaves the window hidden.
        f.Start();
        for (QWidget* owner : f.dialogs.owners)
            visible << owner->isVisible();
        // Exactly one dialog, with the window as its owner: a second message or one without a
        // parent fails here.
        QCOMPARE(f.dialogs.owners, (QList<QWidget*>{f.window.get()}));
        QCOMPARE(visible, QList<bool>{false});
        QCOMPARE(f.dialogs.Take(), QStringList{message.arg(tried)});

        // Three outcomes are told apart from here on. An existing file gives its path, a recent
        // entry and its flags; a missing one gives the path with defaults and no recent entry; a
        // failed load gives no path and disables Delete.
        QCOMPARE(f.Commands().LoadedPath(), loaded ? tried : QString());
        QCOMPARE(f.PathLine(), loaded ? tried : QStringLiteral("No file is loaded!"));
        QCOMPARE(f.W().remove->isEnabled(), loaded);
        QCOMPARE(f.Commands().Recent().Entries(), loaded && exists ? QStringList{tried} : QStringList{});
        // kChangedFlags has cpu_sched on and task off, the reverse of the defaults, so these two
        // boxes show whose values the page holds.
        QCOMPARE(f.Checked(kCpuSched), loaded && exists);
        QCOMPARE(f.Checked(kTask), !(loaded && exists));
        // Loading alone must not make the client read anything.
        QVERIFY(f.client.applied.isEmpty());
    }

    // Enter never closes the window. Esc closes it from the window's own
    // controls; inside a page it does nothing, so the edits stay.
    void enterAndEsc_data()
    {
        QTest::addColumn<int>("page");        // -1 for the window's own controls
        QTest::addColumn<QString>("target");  // a part of the window, or a page's control id
        QTest::addColumn<bool>("escCloses");

        // These names double as the keys of the parts table in enterAndEsc, so both have to change
        // together.
        for (const char* part : {"help", "delete", "save", "open", "exit", "tab bar", "path line"})
            QTest::newRow(part) << -1 << part << true;
        // Control ids travel as text, so one column serves both kinds of target; the test turns
        // them back with toInt().
        QTest::newRow("Logging check box") << 0 << QString::number(kTask) << false;
        QTest::newRow("Options1 check box") << 1 << "1011" << false;
        QTest::newRow("Options2 alt_platform field") << 2 << "1004" << false;
        QTest::newRow("Options2 force_auth list") << 2 << QString::number(CPageOption2::kForceAuthId) << false;
        QTest::newRow("Options3 digits-only field") << 3 << "1020" << false;
        QTest::newRow("Proxy password field") << 4 << "1007" << false;
        QTest::newRow("GPUs exclusion table") << 5 << QString::number(CPageGpus::kExcludeGpuId) << false;
    }
    void enterAndEsc()
    {
        QFETCH(int, page);
        QFETCH(QString, target);
        QFETCH(bool, escCloses);
        WindowFixture f;
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();
        const auto& w = f.W();
        const QHash<QString, QWidget*> parts{{"help", w.help}, {"delete", w.remove}, {"save", w.save},
                                             {"open", w.open}, {"exit", w.exit}, {"tab bar", w.sheet->tabBar()},
                                             {"path line", w.path}};
        if (page >= 0)
            w.sheet->setCurrentIndex(page);
        // An unknown part name or control id gives null, and the check below names the target
        // before anything uses it.
        QWidget* widget = page < 0 ? parts.value(target) : f.Page(page).Control(target.toInt());
        QVERIFY2(widget, qPrintable(target));
        // Of a table, the keys go to its cells.
        if (auto* table = qobject_cast<CTableControl*>(widget)) {
            // The table needs a row first: without one there is no cell to make current or to send
            // keys to.
            table->SetRows({{QStringLiteral("https://a.org/"), QStringLiteral("all"), QStringLiteral("all"),
                             QStringLiteral("all"), QString()}});
            widget = &table->Table();
            table->Table().setCurrentCell(0, 0);
        }
        f.Page(0).SetChecked(kCpuSched, false);   // an edit not saved

        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // The focus is set anew before each key, since the key before may have moved it.
            widget->setFocus();
            QTest::keyClick(widget, key);
            QVERIFY2(f.window->isVisible(), "Enter closed the window");
        }
        widget->setFocus();
        // Esc that closes asks about the edit first: discarded here.
        f.dialogs.saveChoices << SaveChoice::Discard;
        // The discard is queued for every row, also where Esc must not close; there no question
        // comes and the answer stays unused.
        QTest::keyClick(widget, Qt::Key_Escape);
        // One comparison serves both kinds of row: visible has to be the opposite of escCloses.
        QVERIFY2(f.window->isVisible() != escCloses, escCloses ? "Esc left the window open" : "Esc closed the window");
        if (escCloses)
            QCOMPARE(f.window->result(), int(QDialog::Rejected));
        else
            QCOMPARE(w.sheet->currentIndex(), page);
        // Nothing written or applied, the edit still on the page.
        QCOMPARE(f.dialogs.Take(), escCloses ? QStringList{UnsavedQuestion(f.local)} : QStringList{});
        // The requests were last emptied before the Enter keys, so these checks cover them as
        // well: Enter on Save would have applied the file, and Enter on Open would have asked
        // about the edit.
        QVERIFY(f.client.applied.isEmpty());
        QCOMPARE(ReadAll(f.local), kChangedFlags);
        QCOMPARE(f.Checked(kCpuSched), false);
    }

    void closeBoxAndExitClose()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        QVERIFY(f.Show());
        // Closing only hides the window; the fixture still owns it, which is why it can be shown
        // again below.
        QVERIFY(f.window->close());
        QVERIFY(!f.window->isVisible());

        QVERIFY(f.Show());
        QTest::mouseClick(f.W().exit, Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.window->result(), int(QDialog::Rejected));
        // Without an edit neither way out asks anything.
        QCOMPARE(f.dialogs.Take(), QStringList{});
    }

    // With an edit not saved, every way out of the loaded file asks first:
    // Cancel keeps the window, the file and the edit; Discard goes on.
    void unsavedEditsAsk_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("afterDiscard");   // what follows a discard; "closed" for the window gone
        QTest::newRow("Exit") << "exit" << "closed";
        QTest::newRow("close box, Alt+F4") << "close" << "closed";
        QTest::newRow("Esc") << "esc" << "closed";
        QTest::newRow("Open button") << "open button" << "loaded local";
        QTest::newRow("Open...") << "open file" << "open dialog";
        QTest::newRow("From a client...") << "from a client" << "client dialog";
        QTest::newRow("recent entry") << "recent" << "loaded other";
    }
    void unsavedEditsAsk()
    {
        QFETCH(QString, way);
        QFETCH(QString, afterDiscard);
        WindowFixture f;
        const QString other = f.File("other.xml", kDefaults);
        f.Start();
        // Added after Start, so it goes before the local file in the recent list and carries the
        // number 1 that the menu lookup below uses.
        f.Commands().Recent().Add(other);
        QVERIFY(f.Show());
        f.dialogs.Take();
        const auto& w = f.W();
        // The same action runs twice, once cancelled and once discarded, so both answers are
        // tested on the same way out. A way not named in the chain falls to the recent entry.
        const auto go = [&] {
            if (way == "exit")
                w.exit->click();
            else if (way == "close")
                f.window->close();
            else if (way == "esc")
                QTest::keyClick(w.help, Qt::Key_Escape);
            else if (way == "open button")
                ClickAt(w.open, 5);
            else if (way == "open file")
                f.MenuItem(w.openMenu, QStringLiteral("&Open..."))->trigger();
            else if (way == "from a client")
                f.MenuItem(w.openMenu, QStringLiteral("From a &client..."))->trigger();
            else
                f.MenuItem(w.openMenu, "&1 " + other)->trigger();
        };
        EditCpuSched(f);
        QVERIFY(f.Commands().IsModified());

        go();   // Cancel: the question's empty answer
        QCOMPARE(f.dialogs.Take(), QStringList{UnsavedQuestion(f.local)});
        QVERIFY2(f.window->isVisible(), "Cancel closed the window");
        // The cancelled action must leave all three alone: the loaded path, the edit on the page
        // and the file on disk.
        QCOMPARE(f.PathLine(), f.local);
        QVERIFY2(!f.Checked(kCpuSched), "Cancel lost the edit");
        QCOMPARE(ReadAll(f.local), kChangedFlags);

        f.dialogs.saveChoices << SaveChoice::Discard;
        go();
        // The request that has to follow the question. "closed" needs none, as the window just
        // goes, so only the question is expected for it.
        const QHash<QString, QString> next{{"closed", QString()},
                                           {"loaded local", Loaded(f.local)},
                                           {"open dialog", "open|" + f.data + "|" + kConfigFilter},
                                           {"client dialog", "client|localhost|31416|no local"},
                                           {"loaded other", Loaded(other)}};
        QStringList expected{UnsavedQuestion(f.local)};
        if (afterDiscard != "closed")
            expected << next.value(afterDiscard);
        // The order counts: the question has to come before the file is loaded or another dialog
        // opens.
        QCOMPARE(f.dialogs.Take(), expected);
        QCOMPARE(f.window->isVisible(), afterDiscard != "closed");
        QCOMPARE(ReadAll(f.local), kChangedFlags);
        // Discarding drops the edit without writing it or having the client apply it.
        QVERIFY(f.client.applied.isEmpty());
    }

    // The question is exact: an edit undone asks nothing. Save saves, then
    // closes; a save that does not happen keeps the window.
    void unsavedEditsSaved()
    {
        WindowFixture f;
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();
        // Two clicks bring the box back to its loaded state, so the modified state has to come
        // from comparing values, not from a flag set by the first click.
        EditCpuSched(f);
        EditCpuSched(f);
        QVERIFY(!f.Commands().IsModified());
        f.W().exit->click();
        QCOMPARE(f.dialogs.Take(), QStringList{});
        QVERIFY(!f.window->isVisible());

        QVERIFY(f.Show());
        EditCpuSched(f);
        // A file cannot be opened for writing where a folder has its name, so the save fails.
        QFile::remove(f.local);
        QVERIFY(QDir().mkdir(f.local));   // a folder in its place: the save fails
        f.dialogs.saveChoices << SaveChoice::Save;
        f.W().exit->click();
        QStringList asked = f.dialogs.Take();
        QCOMPARE(asked.size(), 2);   // the question, the failure
        QCOMPARE(asked.first(), UnsavedQuestion(f.local));
        // Only the start is compared; what follows the path is left open.
        QVERIFY2(asked.last().startsWith("error|Save cc_config.xml|Failed to save " + f.local), qPrintable(asked.last()));
        QVERIFY2(f.window->isVisible(), "a failed save closed the window");

        // rmdir removes only an empty folder, so this also shows that the failed save put nothing
        // into it.
        QVERIFY(QDir().rmdir(f.local));
        // No new edit is needed: the failed save left the old one pending, so Exit asks again.
        f.dialogs.saveChoices << SaveChoice::Save;
        f.dialogs.yesNo << true;   // write it again where it was deleted
        f.W().exit->click();
        // Only the first request is compared, because the yes/no question about the deleted file
        // comes after it.
        QCOMPARE(f.dialogs.Take().first(), UnsavedQuestion(f.local));
        QVERIFY(!f.window->isVisible());
        QVERIFY(!ReadAll(f.local).contains("cpu_sched"));
        // Exactly one entry: the failed save before must not have reached the client.
        QCOMPARE(f.client.applied, QStringList{f.local});
    }

    // The window's shortcuts, with the menus closed.
    void keyboardShortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        // The trailing bar matters: "save|" matches the Save As request but not the question about
        // unsaved changes, which starts with "savechanges|".
        QTest::addColumn<QString>("asked");   // the first request, "" for none
        QTest::addColumn<bool>("saved");
        QTest::newRow("Ctrl+S saves") << QKeySequence(Qt::CTRL | Qt::Key_S) << "" << true;
        QTest::newRow("Ctrl+O opens") << QKeySequence(Qt::CTRL | Qt::Key_O) << "open|" << false;
        QTest::newRow("Ctrl+Shift+S saves as") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << "save|" << false;
        QTest::newRow("F7 checks") << QKeySequence(Qt::Key_F7) << "run|Check" << false;
        QTest::newRow("Ctrl+Shift+A applies to clients") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)
                                                         << "run|Apply to Clients" << false;
    }
    void keyboardShortcuts()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, asked);
        QFETCH(bool, saved);
        WindowFixture f;
        f.Start();
        f.window->show();
        // Shortcuts work only in the active window, and the keys below are sent to the focus
        // widget, which needs one too.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.dialogs.Take();
        // The edit makes the saved file differ from the loaded one, so a save can be seen. The
        // other rows go without, or the question about it would come ahead of the request they
        // expect.
        if (saved)
            EditCpuSched(f);
        QTest::keySequence(QApplication::focusWidget(), keys);
        const QStringList got = f.dialogs.Take();
        if (asked.isEmpty())
            QCOMPARE(got, QStringList{});
        else
            QVERIFY2(!got.isEmpty() && got.first().startsWith(asked), qPrintable(got.join('\n')));
        // Works both ways: Ctrl+S has to change the file, and every other shortcut has to leave it
        // as it was.
        QCOMPARE(ReadAll(f.local) != kChangedFlags, saved);
        QCOMPARE(f.client.applied, saved ? QStringList{f.local} : QStringList{});
    }

    // Every menu item has a letter of its own within its menu.
    void menusReachableByKeyboard()
    {
        WindowFixture f;
        f.Start();
        // A second recent file, so that the numbered entries are also checked against each other.
        f.Commands().Recent().Add(f.File("other.xml"));
        for (QMenu* menu : {f.W().openMenu, f.W().saveMenu, f.W().helpMenu}) {
            QSet<QChar> letters;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                // A doubled ampersand shows a plain one and marks no letter, so it is taken out
                // first: "A && &B" becomes "A  &B" and yields b.
                const QString text = QString(action->text()).replace(QStringLiteral("&&"), QString());
                const qsizetype at = text.indexOf(u'&');
                // An ampersand at the very end marks nothing, hence the second condition.
                QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(action->text() + " has no letter"));
                // Access letters ignore case, so "&S" and "&s" in one menu would clash.
                const QChar letter = text.at(at + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(action->text() + " repeats a letter"));
                letters.insert(letter);
            }
        }
    }

    // GPU tables loaded at start-up: each column as wide as its texts.
    void gpuColumnsFitTheirTexts()
    {
        WindowFixture f(false);
        const QString url = QStringLiteral("https://einsteinathome.org/");
        const QString app = QStringLiteral("einstein_O3AS");
        WriteAll(f.local, "<cc_config><options><exclude_gpu><url>" + url.toUtf8() + "</url><device_num>1</device_num>"
                          "<app>" + app.toUtf8() + "</app></exclude_gpu></options></cc_config>");
        f.Start();
        QVERIFY(f.Show());
        f.W().sheet->setCurrentIndex(5);
        auto* control = qobject_cast<CTableControl*>(f.Page(5).Control(CPageGpus::kExcludeGpuId));
        QVERIFY(control);
        const QTableWidget& table = control->Table();
        const QFontMetrics metrics = table.fontMetrics();
        const QString widths = QStringLiteral("URL %1 px, Application %2 px")
                                   .arg(table.columnWidth(0)).arg(table.columnWidth(3));
        qInfo("%s", qPrintable(widths));
        // Strictly wider than the text, as a cell also needs some margin around it.
        QVERIFY2(table.columnWidth(0) > metrics.horizontalAdvance(url), qPrintable(widths));
        // The upper bound catches a column stretched far beyond its text. With a text of 90 pixels
        // and an average character of 7, the width has to lie between 90 and 2 * 90 + 2 * 7 = 194.
        QVERIFY2(table.columnWidth(3) > metrics.horizontalAdvance(app)
                     && table.columnWidth(3) < 2 * metrics.horizontalAdvance(app) + 2 * metrics.averageCharWidth(),
                 qPrintable(widths));
    }

    // The drop-down part of Open, Save and Help shows its menu and runs no
    // command; the rest of the button runs the button's command.
    void splitButtons()
    {
        WindowFixture f;
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();
        const auto& w = f.W();
        // The unsaved edit serves as a marker: a reload would check the box again, and a save
        // would change the file.
        f.Page(0).SetChecked(kCpuSched, false);

        ClickAt(w.save, w.save->width() - 5);
        QVERIFY(w.saveMenu->isVisible());
        QCOMPARE(ReadAll(f.local), kChangedFlags);
        // An open popup menu takes the mouse input, so each menu is closed before the next button
        // is clicked.
        w.saveMenu->close();
        ClickAt(w.help, w.help->width() - 5);
        QVERIFY(w.helpMenu->isVisible());
        w.helpMenu->close();
        ClickAt(w.open, w.open->width() - 5);
        QVERIFY(w.openMenu->isVisible());
        QCOMPARE(f.Checked(kCpuSched), false);   // nothing reloaded
        // The answer is for the menu item, not for the click that opened the menu: that click
        // asked nothing.
        f.dialogs.saveChoices << SaveChoice::Discard;
        w.openMenu->actions().first()->trigger();   // "&Open...", cancelled
        w.openMenu->close();
        QCOMPARE(f.dialogs.Take(), (QStringList{UnsavedQuestion(f.local), "open|" + f.data + "|" + kConfigFilter}));
        // Also covers the click on Help's drop-down part, which must not have opened the
        // documentation.
        QVERIFY(f.client.opened.isEmpty());

        // A second discard is needed: the cancelled file dialog loaded nothing, so the edit is
        // still on the page and Open asks once more.
        f.dialogs.saveChoices << SaveChoice::Discard;
        ClickAt(w.open, 5);
        QCOMPARE(f.dialogs.Take(), (QStringList{UnsavedQuestion(f.local), Loaded(f.local)}));
        // The box is checked again, so the command part of Open did reload the file.
        QCOMPARE(f.Checked(kCpuSched), true);
        f.Page(0).SetChecked(kCpuSched, false);
        ClickAt(w.save, 5);
        QVERIFY(ReadAll(f.local) != kChangedFlags);
        ClickAt(w.help, 5);
        // Exactly one link, from the last click.
        QCOMPARE(f.client.opened, QList<QUrl>{LinkTarget(Link::EnglishDoc)});
    }

    void linksOpenTheBuildSettings_data()
    {
        // The item is the menu text with its ampersand, since the lookup in the Help menu goes by
        // that text.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("target");
        QTest::newRow("English") << "&English" << KESTROVA_URL_DOC_EN;
        QTest::newRow("Chinese") << "C&hinese" << KESTROVA_URL_DOC_ZH;
        QTest::newRow("Project Website") << "Project &Website" << KESTROVA_URL_PROJECT;
        QTest::newRow("Email to Author") << "Email to Au&thor" << KESTROVA_URL_MAIL;
    }
    void linksOpenTheBuildSettings()
    {
        QFETCH(QString, item);
        QFETCH(QString, target);
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        f.MenuItem(f.W().helpMenu, item)->trigger();
        // The full list is compared, so an item that opens two links fails as well.
        QCOMPARE(f.client.opened, QList<QUrl>{QUrl(target)});
        QCOMPARE(f.dialogs.Take(), QStringList{});
    }

    void aboutBox()
    {
        WindowFixture f;
        f.Start();
        f.dialogs.Take();
        QStringList texts;
        // Called while the box is run, so its contents can be read before it goes away. A failed
        // check inside returns only from the lambda; the test goes on, though the failure is still
        // recorded.
        f.dialogs.onRun = [&](QDialog& dialog) {
            // Labels without text are skipped, so the expected list holds only what can be read in
            // the box.
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    texts << label->text();
            }
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                texts << button->text() + (button->isDefault() ? " (default)" : "");
            QVERIFY(qobject_cast<CAboutDlg*>(&dialog));
            QCOMPARE(dialog.parentWidget(), f.window.get());
        };
        f.MenuItem(f.W().helpMenu, QStringLiteral("&About Kestrova..."))->trigger();
        QCOMPARE(f.dialogs.Take(), QStringList{"run|About Kestrova"});
        // The labels come first, then the button, each in child order. Had the callback not run,
        // the list would be empty and fail here.
        QCOMPARE(texts, (QStringList{"Kestrova, v1.3.0", KESTROVA_CREDIT, "OK (default)"}));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QTEST_MAIN(TestKestrovaDlg)
#include "test_kestrovadlg.moc"
