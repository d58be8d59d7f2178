/*
 * Drives the tab sheet as a user would and checks how many pages it takes, when its pages scroll,
 * and how clicks and keys change the current page. Apart from the page limit test, the tests build
 * their sheet through Fixture, which keeps the page pointers in the order added, so that index i
 * in its list and in the sheet mean the same page. They show the window before reading sizes or
 * visibility, since Qt reports a widget as visible only once its window is shown.
 */
#include "app/tabsheet.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace kestrova;

namespace {

// A page that asks for a given size and needs all of it.
class SizedPage : public QWidget
{
public:
    explicit SizedPage(QSize hint)
        : m_hint(hint)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    // Equal to the size hint, so that a resizable scroll area has to scroll the page when room
    // runs out; a smaller minimum would let it squeeze the page and no scroll bar would appear.
    QSize minimumSizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

} // namespace

class TestTabSheet : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        CTabSheet sheet;
        QList<QWidget*> pages;
        // The widest page is the second and the tallest the third, so the largest size, 300x520,
        // belongs to no single page. The scroll rows rely on this: each shrinks one dimension and
        // expects just one page to scroll.
        explicit Fixture(std::initializer_list<QSize> sizes = {{200, 100}, {300, 80}, {150, 520}})
        {
            int id = 129;
            for (QSize size : sizes) {
                pages << new SizedPage(size);
                sheet.AddPage(QStringLiteral("Page%1").arg(pages.size()), pages.last(), id++);
            }
        }
        bool Show()
        {
            sheet.show();
            return QTest::qWaitForWindowExposed(&sheet);
        }
        // Index of the one visible page, -1 when not exactly one is visible.
        int Visible() const
        {
            int visible = -1;
            for (int i = 0; i < pages.size(); ++i) {
                if (pages[i]->isVisible()) {
                    // A second visible page ends the search with -1, so a sheet showing two pages
                    // at once can't pass for one showing the right page.
                    if (visible >= 0)
                        return -1;
                    visible = i;
                }
            }
            return visible;
        }
    };

private slots:
    void holdsAtMostSixteenPages()
    {
        CTabSheet sheet;
        for (int i = 0; i < CTabSheet::kMaxPages; ++i)
            QVERIFY(sheet.AddPage(QString::number(i), new QWidget, 200 + i));
        QWidget refused;
        QVERIFY(!sheet.AddPage(QStringLiteral("17"), &refused, 999));
        QCOMPARE(sheet.count(), CTabSheet::kMaxPages);
        // A refused page must not be adopted: it lives on this function's stack and stays the
        // caller's.
        QCOMPARE(refused.parentWidget(), nullptr);
        // Indexes start at 0 and ids at 200, so the sixteenth page has index 15 and id 215; the
        // refused 999 has replaced nothing.
        QCOMPARE(sheet.TemplateId(15), 215);
        QCOMPARE(sheet.tabText(15), QStringLiteral("15"));
    }

    // At the size the sheet asks for every page shows whole; a sheet made
    // smaller scrolls the pages that no longer fit, which keep their size,
    // and a larger one gives every page all its room.
    void pagesScrollRatherThanShrink_data()
    {
        QTest::addColumn<QSize>("change");        // to the sheet's size hint
        QTest::addColumn<QList<int>>("scrollDown");   // pages with a vertical scroll bar
        QTest::addColumn<QList<int>>("scrollAcross");

        QTest::newRow("as asked") << QSize(0, 0) << QList<int>{} << QList<int>{};
        QTest::newRow("larger") << QSize(80, 60) << QList<int>{} << QList<int>{};
        // With 520 of height at the size hint, 40 less leaves 480: too low for page 2, still ample
        // for the pages 100 and 80 high. In the next row 300 less 60 leaves 240, too narrow for
        // page 1 alone.
        QTest::newRow("lower than the tallest page") << QSize(0, -40) << QList<int>{2} << QList<int>{};
        QTest::newRow("narrower than the widest page") << QSize(-60, 0) << QList<int>{} << QList<int>{1};
    }
    void pagesScrollRatherThanShrink()
    {
        QFETCH(QSize, change);
        QFETCH(QList<int>, scrollDown);
        QFETCH(QList<int>, scrollAcross);
        Fixture f;
        QCOMPARE(f.sheet.LargestPage(), QSize(300, 520));   // taller than a scroll area asks for by itself
        f.sheet.resize(f.sheet.sizeHint() + change);
        QVERIFY(f.Show());
        for (int i = 0; i < f.pages.size(); ++i) {
            // Each page is made current before it is measured, as the scroll bars of a hidden page
            // are never visible.
            f.sheet.setCurrentIndex(i);
            auto* scroller = qobject_cast<QScrollArea*>(f.sheet.widget(i));
            QVERIFY(scroller);
            QCOMPARE(f.sheet.Page(i), f.pages[i]);
            // Qt posts layout requests as events; they are handled here so that the sizes read
            // next are the final ones.
            QCoreApplication::sendPostedEvents();
            const QSize size = f.pages[i]->size();
            const QString where = QStringLiteral("page %1 is %2x%3").arg(i).arg(size.width()).arg(size.height());
            QVERIFY2(size.width() >= f.pages[i]->sizeHint().width() && size.height() >= f.pages[i]->sizeHint().height(),
                     qPrintable(where));
            QVERIFY2(scroller->verticalScrollBar()->isVisible() == scrollDown.contains(i), qPrintable(where));
            QVERIFY2(scroller->horizontalScrollBar()->isVisible() == scrollAcross.contains(i), qPrintable(where));
            // A page that fits fills the whole display area.
            if (!scrollDown.contains(i))
                QCOMPARE(size.height(), scroller->viewport()->height());
            if (!scrollAcross.contains(i))
                QCOMPARE(size.width(), scroller->viewport()->width());
        }
    }

    void switchesByMouseAndKeyboard_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("shown");

        QTest::newRow("click another tab") << 0 << "click 2" << 2;
        QTest::newRow("click the current tab") << 1 << "click 1" << 1;
        QTest::newRow("right arrow on the tabs") << 0 << "key Right" << 1;
        QTest::newRow("left arrow on the tabs") << 2 << "key Left" << 1;
        QTest::newRow("ctrl+tab in a page") << 1 << "ctrl Tab" << 2;
        QTest::newRow("ctrl+tab wraps") << 2 << "ctrl Tab" << 0;
        QTest::newRow("ctrl+shift+tab in a page") << 1 << "ctrl Backtab" << 0;
    }
    void switchesByMouseAndKeyboard()
    {
        QFETCH(int, start);
        QFETCH(QString, input);
        QFETCH(int, shown);

        Fixture f;
        f.sheet.setCurrentIndex(start);
        QVERIFY(f.Show());
        const QList<QWidget*> before = f.pages;
        const QStringList words = input.split(' ');
        QTabBar* bar = f.sheet.tabBar();
        if (words[0] == "click") {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(words[1].toInt()).center());
        } else if (words[0] == "key") {
            QTest::keyClick(bar, words[1] == "Right" ? Qt::Key_Right : Qt::Key_Left);
        } else {
            // Both directions send Key_Tab and differ in Shift alone. The key goes to the page,
            // not the tab bar: a plain widget ignores it, and it travels up the parents to the
            // sheet.
            QTest::keyClick(f.pages[start], Qt::Key_Tab,
                            words[1] == "Tab" ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        }

        QCOMPARE(f.sheet.currentIndex(), shown);
        // The index alone could change while the old page stays on screen, so the visible page is
        // checked as well.
        QCOMPARE(f.Visible(), shown);
        for (int i = 0; i < f.pages.size(); ++i)
            QCOMPARE(f.sheet.Page(i), before[i]);   // shown and hidden, never made anew
    }
};

QTEST_MAIN(TestTabSheet)
#include "test_tabsheet.moc"
