/*
 * Checks a push button that can carry a drop-down menu: a left release near its right end opens
 * the menu, while one elsewhere is an ordinary click. Each test builds a Fixture, shows its host
 * window and then sends mouse events or grabs the button's picture. The menu is attached by the
 * tests themselves, so that the same button can also be tried without one.
 */
#include "app/xbuttonxp.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace kestrova;

class TestXButtonXP : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QWidget host;
        // A child of host, which deletes it; the fixture needs no delete of its own.
        CXButtonXP* button = new CXButtonXP(QStringLiteral("&Open"), &host);
        QMenu menu;
        Fixture()
        {
            menu.addAction(QStringLiteral("&Open..."));
            host.setGeometry(40, 40, 200, 80);
            button->setGeometry(10, 10, 100, 30);
        }
        bool Show()
        {
            host.show();
            return QTest::qWaitForWindowExposed(&host);
        }
    };

private slots:
    // Where the left button is released decides between the menu and a click.
    void releaseZones_data()
    {
        QTest::addColumn<bool>("withMenu");
        // The button is 100 wide, so 5 means x = 95 and 95 means x = 5. The last pixel is at width
        // - 1, which is why the right edge row uses 1 and not 0.
        QTest::addColumn<int>("fromRight");   // release at x = width - fromRight
        QTest::addColumn<bool>("menuOpens");

        QTest::newRow("right edge") << true << 1 << true;
        QTest::newRow("menu zone") << true << 5 << true;
        QTest::newRow("inner edge of the zone") << true << CXButtonXP::kMenuZoneWidth << true;
        QTest::newRow("just left of the zone") << true << CXButtonXP::kMenuZoneWidth + 1 << false;
        QTest::newRow("left part") << true << 95 << false;
        QTest::newRow("no menu, right edge") << false << 5 << false;
    }
    void releaseZones()
    {
        QFETCH(bool, withMenu);
        QFETCH(int, fromRight);
        QFETCH(bool, menuOpens);

        Fixture f;
        if (withMenu)
            f.button->SetDropDownMenu(&f.menu);
        QVERIFY(f.Show());
        QSignalSpy clicked(f.button, &QPushButton::clicked);

        const QPoint at(f.button->width() - fromRight, f.button->height() / 2);
        QTest::mousePress(f.button, Qt::LeftButton, {}, at);
        // The checks below run while the menu is still open, so the release must return without
        // waiting for a choice.
        QTest::mouseRelease(f.button, Qt::LeftButton, {}, at);

        QCOMPARE(f.menu.isVisible(), menuOpens);
        // One release gives either the menu or a click, never both.
        QCOMPARE(clicked.count(), menuOpens ? 0 : 1);
        QVERIFY2(!f.button->isDown(), "the button must not stay pressed");
        if (menuOpens) {
            // Just below the button, its left edges in line.
            QCOMPARE(f.menu.pos(), f.button->mapToGlobal(QPoint(0, f.button->height())));
        }
        // An open popup takes the mouse input, so it is closed before the next row runs.
        f.menu.close();
    }

    void otherButtonsNeverOpenTheMenu()
    {
        Fixture f;
        f.button->SetDropDownMenu(&f.menu);
        QVERIFY(f.Show());
        // Well inside the menu zone, at x = 95, so only the choice of mouse button can keep the
        // menu closed.
        const QPoint at(f.button->width() - 5, f.button->height() / 2);
        QTest::mousePress(f.button, Qt::RightButton, {}, at);
        QTest::mouseRelease(f.button, Qt::RightButton, {}, at);
        QVERIFY(!f.menu.isVisible());
    }

    // The drop-down mark is drawn at the right end only while a menu is set.
    void drawsTheMarkWithAMenu()
    {
        Fixture f;
        QVERIFY(f.Show());
        const QRect zone(f.button->width() - CXButtonXP::kMenuZoneWidth, 0, CXButtonXP::kMenuZoneWidth,
                         f.button->height());
        // Only the menu zone is compared, so a change elsewhere on the button can't pass for the
        // mark. The last comparison needs the button in the same state as here, since it expects
        // an identical picture.
        const QImage plain = f.button->grab().toImage().copy(zone);
        f.button->SetDropDownMenu(&f.menu);
        const QImage marked = f.button->grab().toImage().copy(zone);
        QVERIFY2(plain != marked, "no drop-down mark drawn");
        f.button->SetDropDownMenu(nullptr);
        QCOMPARE(f.button->grab().toImage().copy(zone), plain);
    }
};

QTEST_MAIN(TestXButtonXP)
#include "test_xbuttonxp.moc"
