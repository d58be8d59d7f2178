#include "app/dialogunits.h"
#include "app/pagegrid.h"
#include "app/pagewidget.h"
#include "app/tablecontrol.h"
#include "catalogue/catalogue.h"
#include "app/tabsheet.h"
#include "document/configdocument.h"
#include "fakes.h"
#include "pages/pageoption4.h"
#include "pages/pageset.h"
#include "support/lineend.h"
#include "support/memorycontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace kestrova;
using namespace kestrova::test;

namespace {

using K = ControlKind;

// Two label-and-field columns with a hint, a field wider than its column,
// a gap between rows, a list, a check box, and a second column of fields
// whose row tops differ by two units from the first.
const PageTemplate kFixture{900, "Fixture", 400, 120, {
    {K::Edit, 1004, nullptr, 112, 15, 94, 14},                          // 0
    {K::Label, -1, "alt_platform", 56, 15, 40, 8},                      // 1
    {K::Edit, 1005, nullptr, 112, 31, 94, 14, EditStyle::DigitsOnly},   // 2
    {K::Label, -1, "exclusive_app", 50, 31, 46, 8},                     // 3
    {K::Edit, 1007, nullptr, 112, 55, 174, 14, EditStyle::Masked},      // 4
    {K::Label, -1, "client_download_url", 32, 55, 64, 16},              // 5
    {K::Label, -1, "(comma separated)", 216, 31, 63, 8},                // 6
    {K::ComboBox, 1010, nullptr, 112, 71, 94, 39},                      // 7
    {K::Label, -1, "force_auth", 60, 71, 36, 8},                        // 8
    {K::CheckBox, 1020, "no_gpus", 7, 87, 50, 10, EditStyle::Plain, "No GPU work."},   // 9
    {K::Label, -1, "ncpus", 300, 17, 20, 8},                            // 10
    {K::Edit, 1018, nullptr, 330, 17, 48, 14, EditStyle::DigitsOnly},   // 11
}};

// A field of each style that judges typed characters, and a plain one.
const PageTemplate kTyped{901, "Typed", 200, 60, {
    {K::Edit, 1, nullptr, 10, 10, 60, 14, EditStyle::Plain},
    {K::Edit, 2, nullptr, 10, 26, 60, 14, EditStyle::DigitsOnly},
    {K::Edit, 3, nullptr, 10, 42, 60, 14, EditStyle::Decimal},
}};

// A table whose first column is hidden and whose type column offers
// choices, with a field above it, a check box beside it and one below it.
const TableColumn kGpuColumns[] = {
    {QStringLiteral("key"), {}, QStringLiteral("k"), QString(), true, QStringLiteral("key")},
    {QStringLiteral("URL"), {}, QString(), QStringLiteral("The project's address."), false, QStringLiteral("url")},
    {QStringLiteral("Device"), {}, QStringLiteral("all"), QStringLiteral("A device number, or all."), false,
     QStringLiteral("device")},
    {QStringLiteral("Type"), {QStringLiteral("all"), QStringLiteral("NVIDIA"), QStringLiteral("ATI")},
     QStringLiteral("all"), QStringLiteral("The GPU type."), false, QStringLiteral("type")},
};
constexpr int kField = 1;
constexpr int kTableId = 2;
constexpr int kBelow = 3;
constexpr int kBeside = 4;
const PageTemplate kTables{902, "Tables", 300, 160, {
    {K::Edit, kField, nullptr, 7, 7, 100, 14},
    {K::Table, kTableId, "exclude_gpu", 7, 25, 220, 100, EditStyle::Plain, "GPU exclusions.", kGpuColumns},
    {K::CheckBox, kBeside, "beside", 235, 60, 50, 10},
    {K::CheckBox, kBelow, "below", 7, 130, 50, 10},
}};

using Rows = QList<QStringList>;

// The fixtures and every real page.
QList<const PageTemplate*> AllTemplates(CPageSet& pages)
{
    QList<const PageTemplate*> out{&kFixture, &kTables};
    for (COptionPage* page : pages.All())
        out << &page->Template();
    return out;
}

// The widgets Tab stops at, in order.
QList<QWidget*> FocusStops(QWidget& page)
{
    QList<QWidget*> stops;
    QWidget* w = &page;
    while ((w = w->nextInFocusChain()) != &page) {
        if (page.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    }
    return stops;
}

// The stops named by the "id" property of the page's control they belong
// to, a control with several stops (a table) named once.
QStringList FocusOrder(QWidget& page)
{
    QStringList ids;
    for (QWidget* w : FocusStops(page)) {
        while (w->parentWidget() != &page)
            w = w->parentWidget();
        const QString id = w->property("id").toString();
        if (ids.isEmpty() || ids.last() != id)
            ids << id;
    }
    return ids;
}

// The table page on a tab of a dialog, as the main window holds its pages:
// Enter and Esc reach the dialog unless something on the way takes them.
struct TableHost
{
    FakeDialogs dialogs;
    QDialog dialog;
    CPageWidget* page = new CPageWidget(kTables, dialogs);
    CTableControl* control = qobject_cast<CTableControl*>(page->Control(kTableId));
    QTableWidget& table = control->Table();

    TableHost()
    {
        auto* sheet = new CTabSheet(&dialog);
        sheet->AddPage(QStringLiteral("Tables"), page, kTables.templateId);
        (new QVBoxLayout(&dialog))->addWidget(sheet);
    }
    bool Show()
    {
        dialog.show();
        return QTest::qWaitForWindowActive(&dialog);
    }
    QWidget* Editor(int row, int column) const { return table.indexWidget(table.model()->index(row, column)); }
    void Click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers,
                          table.visualRect(table.model()->index(row, 1)).center());
    }
    // Keys go where the keyboard sends them: to the focus widget.
    static void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    static void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
};

} // namespace

class TestPageWidget : public QObject
{
    Q_OBJECT

private slots:
    void plansRowsColumnsAndSpans()
    {
        const GridPlan plan = PlanGrid(kFixture);
        // row, column, span, right-aligned, per control in template order.
        const QList<QList<int>> expected{
            {0, 2, 1, 0}, {0, 1, 1, 1}, {1, 2, 1, 0}, {1, 1, 1, 1}, {2, 2, 2, 0}, {2, 1, 1, 1},
            {1, 3, 1, 0}, {3, 2, 1, 0}, {3, 1, 1, 1}, {4, 0, 1, 0}, {0, 4, 1, 1}, {0, 5, 1, 0},
        };
        QCOMPARE(int(plan.cells.size()), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const GridCell& c = plan.cells[i];
            QCOMPARE((QList<int>{c.row, c.column, c.columnSpan, c.alignRight ? 1 : 0}), expected[i]);
        }
        QCOMPARE(plan.gapAbove, (std::vector<int>{0, 0, 8, 0, 0}));
        QCOMPARE(plan.columnCount, 6);
        // Only a table spans the rows within its height; a list's height is its drop-down.
        QCOMPARE(plan.cells[7].rowSpan, 1);
        const GridPlan tables = PlanGrid(kTables);
        QList<QList<int>> cells;
        for (const GridCell& c : tables.cells)
            cells << QList<int>{c.row, c.column, c.rowSpan, c.columnSpan};
        QCOMPARE(cells, (QList<QList<int>>{{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 1, 1, 1}, {3, 0, 1, 1}}));
        // The table fills its own height: only the 5 units between its bottom
        // and the box below are a gap.
        QCOMPARE(tables.gapAbove, (std::vector<int>{0, 0, 0, 5}));
    }

    // On screen, every page keeps its template's arrangement: rows top to
    // bottom, controls of a row side by side in their order and on one
    // line, columns lined up on their left edges (leading labels on their
    // right edges).
    void keepsTheTemplateArrangement()
    {
        CPageSet pages;
        for (const PageTemplate* t : AllTemplates(pages)) {
            FakeDialogs dialogs;
            CPageWidget page(*t, dialogs);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            const GridPlan plan = PlanGrid(*t);
            const auto& controls = t->controls;
            for (std::size_t a = 0; a < controls.size(); ++a) {
                for (std::size_t b = 0; b < controls.size(); ++b) {
                    const GridCell &ca = plan.cells[a], &cb = plan.cells[b];
                    const QRect ra = page.layout()->itemAt(int(a))->geometry();
                    const QRect rb = page.layout()->itemAt(int(b))->geometry();
                    const QString where = QStringLiteral("page %1, controls %2 and %3").arg(t->templateId).arg(a).arg(b);
                    // A table stands beside the controls of the rows it spans.
                    const bool aCoversB = controls[a].kind == K::Table && cb.row >= ca.row && cb.row < ca.row + ca.rowSpan;
                    const bool bCoversA = controls[b].kind == K::Table && ca.row >= cb.row && ca.row < cb.row + cb.rowSpan;
                    if (ca.row < cb.row && !aCoversB)
                        QVERIFY2(ra.bottom() < rb.top(), qPrintable(where + ": rows"));
                    if (aCoversB)
                        QVERIFY2(ra.top() <= rb.top() && rb.bottom() <= ra.bottom(), qPrintable(where + ": beside a table"));
                    if (ca.row == cb.row || aCoversB || bCoversA) {
                        if (!aCoversB && !bCoversA)
                            QVERIFY2(qAbs(ra.center().y() - rb.center().y()) <= 2, qPrintable(where + ": one line"));
                        if (controls[a].x < controls[b].x)
                            QVERIFY2(ra.right() < rb.left(), qPrintable(where + ": side by side"));
                    }
                    if (ca.column == cb.column && ca.alignRight == cb.alignRight)
                        QVERIFY2(ca.alignRight ? ra.right() == rb.right() : ra.left() == rb.left(),
                                 qPrintable(where + ": column"));
                }
            }
        }
    }

    void tabOrderIsTemplateOrder()
    {
        CPageSet pages;
        for (const PageTemplate* t : AllTemplates(pages)) {
            FakeDialogs dialogs;
            CPageWidget page(*t, dialogs);
            QStringList expected;
            for (const ControlSpec& control : t->controls) {
                if (control.kind != ControlKind::Label) {
                    expected << QString::number(control.id);
                    page.Control(control.id)->setProperty("id", control.id);
                }
            }
            QCOMPARE(FocusOrder(page), expected);
        }
    }

    void fieldsFollowTheirStyle()
    {
        FakeDialogs dialogs;
        CPageWidget page(kFixture, dialogs);
        auto* digits = qobject_cast<QLineEdit*>(page.Control(1005));
        auto* masked = qobject_cast<QLineEdit*>(page.Control(1007));
        auto* plain = qobject_cast<QLineEdit*>(page.Control(1004));
        QTest::keyClicks(digits, "1a2-3 4,5");
        QCOMPARE(page.Text(1005), QStringLiteral("12345"));
        QTest::keyClicks(plain, "1a2-3 4,5");
        QCOMPARE(page.Text(1004), QStringLiteral("1a2-3 4,5"));
        QCOMPARE(masked->echoMode(), QLineEdit::Password);
        QTest::keyClicks(masked, "s3cret x");
        QCOMPARE(page.Text(1007), QStringLiteral("s3cret x"));
        QCOMPARE(page.Control(1020)->toolTip(), QStringLiteral("No GPU work."));
        QCOMPARE(qobject_cast<QCheckBox*>(page.Control(1020))->text(), QStringLiteral("no_gpus"));
        QCOMPARE(page.Control(-1), nullptr);
    }

    // A field judges only the characters typed, whatever it holds already.
    void typedCharacters_data()
    {
        QTest::addColumn<int>("field");          // 1 plain, 2 digits-only, 3 decimal
        QTest::addColumn<QString>("held");       // set, as a load does, before the typing
        QTest::addColumn<bool>("selectAll");     // Ctrl+A first: the typing replaces the text
        QTest::addColumn<bool>("inputMethod");   // typed as one input method commit
        QTest::addColumn<QString>("typed");      // at the end of the text
        QTest::addColumn<QString>("result");

        QTest::newRow("digits only") << 2 << "" << false << false << "1a2-3 4,5.6" << "123456";
        QTest::newRow("digits only, holding a letter") << 2 << "10s" << false << false << "x-7" << "10s7";
        QTest::newRow("digits only, all replaced") << 2 << "10s" << true << false << "x7" << "7";
        QTest::newRow("digits only, input method")
            << 2 << "10s" << false << true << QString::fromUtf16(u"x\uff17" "7") << "10s7";   // a full-width 7
        QTest::newRow("decimal, one point") << 3 << "" << false << false << "1.5.2x" << "1.52";
        QTest::newRow("decimal, holding a point") << 3 << "0.5" << false << false << ".7" << "0.57";
        QTest::newRow("decimal, holding two points") << 3 << "1.2.3" << false << false << "4." << "1.2.34";
        QTest::newRow("decimal, the point replaced") << 3 << "1.5" << true << false << ".25" << ".25";
        QTest::newRow("decimal, input method") << 3 << "2" << false << true << "..5" << "2.5";
        QTest::newRow("plain takes everything") << 1 << "10s" << false << false << "x-7" << "10sx-7";
    }
    void typedCharacters()
    {
        QFETCH(int, field);
        QFETCH(QString, held);
        QFETCH(bool, selectAll);
        QFETCH(bool, inputMethod);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        FakeDialogs dialogs;
        CPageWidget page(kTyped, dialogs);
        auto* edit = qobject_cast<QLineEdit*>(page.Control(field));
        page.SetText(field, held);
        QTest::keyClick(edit, Qt::Key_End);
        if (selectAll)
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (inputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(edit, &commit);
        } else {
            QTest::keyClicks(edit, typed);
        }
        QCOMPARE(page.Text(field), result);
        // Editing keys are not typed characters.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(page.Text(field), result.chopped(1));
    }

    // Every control of every page has a tool tip: a log flag its own, the
    // others the catalogue's, which says since when clients read it.
    void controlsCarryTheirToolTips()
    {
        CPageSet pages;
        FakeDialogs dialogs;
        for (COptionPage* p : pages.All()) {
            const PageTemplate& t = p->Template();
            CPageWidget page(t, dialogs);
            for (const ControlSpec& control : t.controls) {
                if (control.kind == ControlKind::Label)
                    continue;
                const QString tip = page.Control(control.id)->toolTip();
                QVERIFY2(!tip.isEmpty(), qPrintable(QString("%1: control %2 has no tool tip").arg(t.title).arg(control.id)));
                QCOMPARE(tip, control.toolTip ? QString::fromUtf8(control.toolTip) : ControlToolTip(t, control));
            }
        }
        CPageOption options;
        CPageWidget general(options.Template(), dialogs);
        QVERIFY2(general.Control(1047)->toolTip().contains("since 8.2.9"), "prioritize_gpu says which clients read it");
    }

    // The widgets answer the page contract as the in-memory controls do,
    // on which the pages' own tests rely.
    void answersLikeTheMemoryControls()
    {
        FakeDialogs dialogs;
        CPageWidget page(kFixture, dialogs);
        MemoryControls memory(kFixture);
        auto script = [](IPageControls& c) {
            QStringList out;
            c.SetChecked(1020, true);
            out << QString::number(c.IsChecked(1020));
            c.SetChecked(1020, false);
            out << QString::number(c.IsChecked(1020));
            c.SetText(1004, QStringLiteral("a,b，c"));
            out << c.Text(1004);
            out << QString::number(c.ComboSelection(1010)) << QString::number(c.ComboCount(1010));
            for (const char* item : {"none", "basic", "digest", "gss-negotiate", "ntlm"})
                c.ComboAppend(1010, QString::fromUtf8(item));
            c.ComboSetSelection(1010, 0);
            out << QString::number(c.ComboSelection(1010)) << QString::number(c.ComboCount(1010));
            for (const char* prefix : {"NTLM", "gss", "n", "basic-auth", "Dig", ""})
                out << QString::number(c.ComboSelectPrefix(1010, QString::fromUtf8(prefix)))
                    << QString::number(c.ComboSelection(1010));
            c.ComboSetSelection(1010, 7);
            out << QString::number(c.ComboSelection(1010)) << c.ComboItemText(1010, 3);
            return out;
        };
        const QStringList expected = script(memory);
        QCOMPARE(script(page), expected);
        QCOMPARE(expected.mid(7, 4), (QStringList{"4", "4", "3", "3"}));   // NTLM, then gss
    }

    // The page hears of what the user types, not of what it sets itself:
    // a proxy server name typed turns its switch on and fixes it, and the
    // switch is free again once the name is gone.
    void typedServerNameFixesItsSwitch()
    {
        FakeDialogs dialogs;
        CPageOption4 proxy;
        CPageWidget widget(proxy.Template(), dialogs);
        proxy.Create(widget);
        widget.show();
        auto* name = qobject_cast<QLineEdit*>(widget.Control(1012));     // http_server_name
        auto* useProxy = qobject_cast<QCheckBox*>(widget.Control(1019)); // use_http_proxy
        QVERIFY(name && useProxy);
        QVERIFY2(useProxy->toolTip().contains("on by itself when a server is named"), qPrintable(useProxy->toolTip()));

        widget.SetText(1012, QStringLiteral("set by the page"));
        QVERIFY2(!useProxy->isChecked() && useProxy->isEnabled(), "the page's own SetText is no edit");
        widget.SetText(1012, QString());

        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("proxy"));
        QVERIFY2(useProxy->isChecked() && !useProxy->isEnabled(), "a typed server name fixes use_http_proxy on");
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QVERIFY2(!useProxy->isChecked() && useProxy->isEnabled(), "without a name the switch is the user's again");
    }

    // On the Proxy page each switch sits on the row of the setting it goes
    // with, to its right.
    void proxySwitchesBesideTheirSettings_data()
    {
        QTest::addColumn<int>("switchId");
        QTest::addColumn<int>("fieldId");
        QTest::newRow("use_http_proxy, http_server_name") << 1019 << 1012;
        QTest::newRow("use_socks_proxy, socks_server_name") << 1020 << 1009;
        QTest::newRow("use_http_auth, http_user_name") << 1021 << 1018;
        QTest::newRow("socks5_remote_dns, socks_version") << 1022 << 1008;
        QTest::newRow("no_autodetect, no_proxy") << 1023 << 1016;
    }
    void proxySwitchesBesideTheirSettings()
    {
        QFETCH(int, switchId);
        QFETCH(int, fieldId);
        CPageSet pages;
        FakeDialogs dialogs;
        CPageWidget widget(pages.All()[4]->Template(), dialogs);
        QCOMPARE(widget.TemplateId(), 133);
        widget.resize(widget.sizeHint());
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QRect box = widget.Control(switchId)->geometry();
        const QRect field = widget.Control(fieldId)->geometry();
        QVERIFY2(std::abs(box.center().y() - field.center().y()) <= field.height() / 2 && box.left() > field.right(),
                 qPrintable(QStringLiteral("switch at %1,%2, field at %3,%4")
                                .arg(box.x()).arg(box.center().y()).arg(field.x()).arg(field.center().y())));
    }

    // A line edit cuts its text at 32,767 characters unless told otherwise.
    void everyFieldTakesLongText()
    {
        CPageSet pages;
        const QString text(40000, u'7');
        for (COptionPage* page : pages.All()) {
            FakeDialogs dialogs;
            CPageWidget widget(page->Template(), dialogs);
            for (const ControlSpec& control : page->Template().controls) {
                if (control.kind != ControlKind::Edit)
                    continue;
                widget.SetText(control.id, text);
                QVERIFY2(widget.Text(control.id) == text,
                         qPrintable(QStringLiteral("page %1, field %2 holds %3 characters")
                                        .arg(page->Template().templateId)
                                        .arg(control.id)
                                        .arg(widget.Text(control.id).size())));
            }
        }
    }

    // Long values come back whole from a load and a save over the real widgets.
    void longValuesSurviveLoadAndSave_data()
    {
        QTest::addColumn<QByteArray>("element");   // below its wrapper, if any
        QTest::addColumn<QString>("value");        // %1 is the value's number
        QTest::addColumn<int>("count");

        QTest::newRow("program names joined to 48,000 characters")
            << QByteArray("exclusive_app") << QString(310, u'x') + "_%1.exe" << 150;
        QTest::newRow("a 40,000-character server name")
            << QByteArray("proxy_info/http_server_name") << QString(40000, u'h') << 1;
        QTest::newRow("a 40,000-character password")
            << QByteArray("proxy_info/http_user_passwd") << QString(40000, u'p') << 1;
    }
    void longValuesSurviveLoadAndSave()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, value);
        QFETCH(int, count);
        const QByteArray wrapper = element.contains('/') ? element.left(element.indexOf('/')) : QByteArray();
        const QByteArray indent(wrapper.isEmpty() ? 8 : 12, ' ');
        element = element.mid(element.indexOf('/') + 1);
        QByteArray options;
        for (int i = 0; i < count; ++i) {
            const QString text = value.contains("%1") ? value.arg(i, 4, 10, QChar(u'0')) : value;
            options += indent + "<" + element + ">" + text.toUtf8() + "</" + element + ">" + kEol;
        }
        if (!wrapper.isEmpty())
            options = "        <" + wrapper + ">" + kEol + options + "        </" + wrapper + ">" + kEol;
        const QByteArray file = WithSavedLineEnds("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n    <log_flags />\n"
                                                  "    <options>\n")
                                + options + WithSavedLineEnds("    </options>\n</cc_config>\n");

        CPageSet pages;
        FakeDialogs dialogs;
        std::vector<std::unique_ptr<CPageWidget>> widgets;
        for (COptionPage* page : pages.All()) {
            widgets.push_back(std::make_unique<CPageWidget>(page->Template(), dialogs));
            page->Create(*widgets.back());
        }
        QStringList messages;
        const auto owner = [&](const QString& text, const QString&, MessageKind) { messages << text; };
        CKeptContent kept;
        QVERIFY2(ParseDocument(file, QStringLiteral("long.xml"), pages.All(), kept, owner),
                 qPrintable(messages.join("\n")));
        const QByteArray saved = QByteArray::fromStdString(RenderDocument(pages.All(), kept));
        QVERIFY2(saved == file, qPrintable(QStringLiteral("%1 of %2 elements saved, %3 of %4 bytes")
                                               .arg(saved.count("<" + element + ">"))
                                               .arg(count)
                                               .arg(saved.size())
                                               .arg(file.size())));
    }

    // A table takes what the page has to spare; the rows around it keep
    // their heights and places.
    void tableTakesTheSpareRoom()
    {
        FakeDialogs dialogs;
        CPageWidget page(kTables, dialogs);
        page.resize(page.sizeHint());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto at = [&](int id) { return page.Control(id)->geometry(); };
        const QRect table = at(kTableId), field = at(kField), below = at(kBelow), beside = at(kBeside);
        QVERIFY2(table.height() >= DialogUnitsY(page.fontMetrics(), 100), "the table is lower than its template");
        QVERIFY2(table.width() >= DialogUnitsX(page.fontMetrics(), 220), "the table is narrower than its template");

        page.resize(page.sizeHint() + QSize(100, 150));
        QCOMPARE(at(kTableId).size(), table.size() + QSize(100, 150));
        QCOMPARE(at(kField).topLeft(), field.topLeft());
        QCOMPARE(at(kField).height(), field.height());
        QCOMPARE(at(kBelow).size(), below.size());
        QCOMPARE(at(kBelow).top() - at(kTableId).bottom(), below.top() - table.bottom());
        QCOMPARE(at(kBeside).left() - at(kTableId).right(), beside.left() - table.right());
    }

    // Rows come back as set, each cut or filled to the table's columns,
    // hidden ones included, from the widgets as from the in-memory controls.
    void tableRowsRoundTrip_data()
    {
        QTest::addColumn<Rows>("set");
        QTest::addColumn<Rows>("read");

        const Rows two{{"k7", "https://a.example/", "0", "NVIDIA"}, {"k8", "https://b.example/", "all", "all"}};
        QTest::newRow("none") << Rows{} << Rows{};
        QTest::newRow("hidden column kept") << two << two;
        QTest::newRow("empty cells") << Rows{{"", "", "", ""}} << Rows{{"", "", "", ""}};
        QTest::newRow("short row filled") << Rows{{"k7", "https://a.example/"}} << Rows{{"k7", "https://a.example/", "", ""}};
        QTest::newRow("long row cut") << Rows{{"a", "b", "c", "d", "e"}} << Rows{{"a", "b", "c", "d"}};
        const QString url = "https://" + QString(40000, u'u') + ".example/";
        QTest::newRow("40,000-character cell") << Rows{{"k", url, "1", "ATI"}} << Rows{{"k", url, "1", "ATI"}};
    }
    void tableRowsRoundTrip()
    {
        QFETCH(Rows, set);
        QFETCH(Rows, read);
        FakeDialogs dialogs;
        CPageWidget page(kTables, dialogs);
        MemoryControls memory(kTables);
        for (IPageControls* controls : std::initializer_list<IPageControls*>{&page, &memory}) {
            // Setting replaces what was there.
            controls->SetTableRows(kTableId, {{"old", "old", "old", "old"}, {"older"}, {"oldest"}});
            controls->SetTableRows(kTableId, set);
            QCOMPARE(controls->TableRows(kTableId), read);
        }
    }

    void tableDescribesItself()
    {
        FakeDialogs dialogs;
        CPageWidget page(kTables, dialogs);
        auto* control = qobject_cast<CTableControl*>(page.Control(kTableId));
        QVERIFY(control);
        QTableWidget& table = control->Table();
        for (int c = 0; c < int(std::size(kGpuColumns)); ++c) {
            QCOMPARE(table.model()->headerData(c, Qt::Horizontal).toString(), kGpuColumns[c].title);
            QCOMPARE(table.model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), kGpuColumns[c].toolTip);
            QCOMPARE(table.isColumnHidden(c), kGpuColumns[c].hidden);
        }
        QCOMPARE(control->toolTip(), QStringLiteral("GPU exclusions."));
        QCOMPARE(table.accessibleName(), QStringLiteral("exclude_gpu"));
        QCOMPARE(control->AddButton().accessibleName(), QStringLiteral("Add a row to exclude_gpu"));
        QCOMPARE(control->RemoveButton().accessibleName(), QStringLiteral("Remove the selected rows of exclude_gpu"));
        for (QPushButton* button : {&control->AddButton(), &control->RemoveButton()})
            QVERIFY2(!button->autoDefault() && !button->isDefault(), "Enter in a page would click a table's button");

        // Tab: the field, the table, its buttons, then the check boxes.
        const QList<QWidget*> stops = FocusStops(page);
        QCOMPARE(stops, (QList<QWidget*>{page.Control(kField), &table, &control->AddButton(), &control->RemoveButton(),
                                         page.Control(kBeside), page.Control(kBelow)}));

        // Columns as wide as their texts, measured before the table is
        // first shown (rows loaded at start-up), a very long one held back;
        // a text stays on one line.
        page.SetTableRows(kTableId, {{"k", "https://" + QString(40000, u'u') + ".example/", "all", "intel_gpu"}});
        const int longest = DialogUnitsX(page.fontMetrics(), 120);
        const QFontMetrics metrics = table.fontMetrics();
        QCOMPARE(table.columnWidth(1), longest);
        QVERIFY2(table.columnWidth(2) >= table.horizontalHeader()->sectionSizeHint(2), "the Device title is cut");
        QVERIFY2(table.columnWidth(3) > metrics.horizontalAdvance(QStringLiteral("intel_gpu")),
                 qPrintable(QStringLiteral("the Type column is %1 pixels wide").arg(table.columnWidth(3))));
        page.SetTableRows(kTableId, {{"k", "https://a.example/", "all", "all"}});
        QVERIFY2(table.columnWidth(1) > metrics.horizontalAdvance(QStringLiteral("https://a.example/"))
                     && table.columnWidth(1) < longest,
                 qPrintable(QStringLiteral("the URL column is %1 pixels wide").arg(table.columnWidth(1))));
        QVERIFY2(table.columnWidth(3) < 2 * table.horizontalHeader()->sectionSizeHint(3)
                                            + metrics.horizontalAdvance(QStringLiteral("NVIDIA")),
                 qPrintable(QStringLiteral("the last column is %1 pixels wide").arg(table.columnWidth(3))));
        QVERIFY(!table.wordWrap());
    }

    // Typing into a cell that is not being edited replaces its text, in a
    // column with choices as in a plain one; a list is as wide as its
    // longest choice; Tab in an editor goes on to the next shown cell, row
    // after row, and leaves the table after the last one.
    void typingAndTabInCells()
    {
        TableHost h;
        QVERIFY(h.Show());
        h.page->SetTableRows(kTableId, {{"k", "https://a.example/", "all", "all"}, {"k", "https://b.example/", "2", "ATI"}});
        h.table.setFocus();
        for (int column : {2, 3, 1}) {
            h.table.setCurrentCell(0, column);
            QTest::keyClick(&h.table, Qt::Key_1);
            QVERIFY2(h.Editor(0, column), "typing opened no editor");
            h.Key(Qt::Key_Return);
            QTRY_VERIFY(!h.Editor(0, column));
            QCOMPARE(h.table.item(0, column)->text(), QStringLiteral("1"));
        }
        h.table.setCurrentCell(0, 3);
        h.table.editItem(h.table.item(0, 3));
        auto* combo = qobject_cast<QComboBox*>(h.Editor(0, 3));
        QVERIFY(combo);
        QVERIFY2(combo->width() >= combo->fontMetrics().horizontalAdvance(QStringLiteral("NVIDIA")),
                 qPrintable(QStringLiteral("the list is %1 pixels wide").arg(combo->width())));

        // From (0, 3) through the second row; the hidden first column is passed over.
        const QList<QPair<int, int>> cells{{1, 1}, {1, 2}, {1, 3}};
        for (const auto& [row, column] : cells) {
            h.Key(Qt::Key_Tab);
            QTRY_VERIFY2(h.Editor(row, column), qPrintable(QStringLiteral("no editor at %1, %2").arg(row).arg(column)));
            QCOMPARE(h.table.currentIndex(), h.table.model()->index(row, column));
        }
        h.Key(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&h.control->AddButton()));
        QCOMPARE(h.page->TableRows(kTableId),
                 (Rows{{"k", "1", "1", "1"}, {"k", "https://b.example/", "2", "ATI"}}));
    }

    // Add appends a row of the initial texts and edits its first shown
    // cell; Remove and Delete take the selected rows.
    void addRowStartsEditing()
    {
        TableHost h;
        QVERIFY(h.Show());
        QVERIFY2(!h.control->RemoveButton().isEnabled(), "Remove is enabled with nothing selected");
        for (const char* url : {"https://a.example/", "https://b.example/"}) {
            QTest::mouseClick(&h.control->AddButton(), Qt::LeftButton);
            QCOMPARE(h.table.currentColumn(), 1);
            QWidget* editor = h.Editor(h.table.rowCount() - 1, 1);
            QVERIFY2(editor && editor->hasFocus(), "Add started no edit");
            h.Type(QString::fromUtf8(url));
            h.Key(Qt::Key_Return);
        }
        QTRY_VERIFY(!h.Editor(1, 1));
        QCOMPARE(h.page->TableRows(kTableId),
                 (Rows{{"k", "https://a.example/", "all", "all"}, {"k", "https://b.example/", "all", "all"}}));
        QVERIFY2(h.control->RemoveButton().isEnabled(), "the added row is not selected");
    }

    void removeRows_data()
    {
        QTest::addColumn<QList<int>>("selected");   // rows clicked, the second and further with Ctrl
        QTest::addColumn<bool>("deleteKey");        // else the Remove button
        QTest::addColumn<QStringList>("left");

        QTest::newRow("one row") << QList<int>{1} << false << QStringList{"a", "c"};
        QTest::newRow("two rows apart") << QList<int>{0, 2} << false << QStringList{"b"};
        QTest::newRow("nothing selected") << QList<int>{} << false << QStringList{"a", "b", "c"};
        QTest::newRow("Delete key, one row") << QList<int>{2} << true << QStringList{"a", "b"};
        QTest::newRow("Delete key, two rows") << QList<int>{0, 1} << true << QStringList{"c"};
    }
    void removeRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, deleteKey);
        QFETCH(QStringList, left);
        TableHost h;
        h.page->SetTableRows(kTableId, {{"ka", "a", "0", "all"}, {"kb", "b", "1", "all"}, {"kc", "c", "2", "all"}});
        QVERIFY(h.Show());
        for (int i = 0; i < selected.size(); ++i)
            h.Click(selected[i], i ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(h.control->RemoveButton().isEnabled(), !selected.isEmpty());
        if (deleteKey) {
            QCOMPARE(QApplication::focusWidget(), &h.table);
            h.Key(Qt::Key_Delete);
        } else {
            QTest::mouseClick(&h.control->RemoveButton(), Qt::LeftButton);
        }
        QStringList urls;
        for (const QStringList& row : h.page->TableRows(kTableId)) {
            QCOMPARE(row[0], "k" + row[1]);   // the hidden cell went with its row
            urls << row[1];
        }
        QCOMPARE(urls, left);
        QVERIFY2(!h.control->RemoveButton().isEnabled(), "Remove is enabled with nothing selected");
        QVERIFY(h.dialog.isVisible());
    }

    // A cell being edited: the page reads its text without waiting for the
    // editor to close; Enter and Delete act in the editor and Esc cancels
    // the edit, none of them closes the dialog, and the page's other edits
    // stay; rows set meanwhile are not overwritten by the old editor.
    void cellEditor_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("typed");   // after End
        QTest::addColumn<QString>("then");    // "read", "enter", "esc", "tab", "backtab", "delete", "set rows"
        QTest::addColumn<QString>("cell");    // the cell's text read at the end
        QTest::addColumn<bool>("stillOpen");

        const QString url = QStringLiteral("https://a.example/");
        QTest::newRow("read while editing") << 1 << url << "x" << "read" << url + "x" << true;
        QTest::newRow("read while choosing") << 3 << "all" << "" << "read nvidia" << "NVIDIA" << true;
        QTest::newRow("any text in a column with choices") << 3 << "all" << "_x" << "read" << "all_x" << true;
        QTest::newRow("Enter commits") << 1 << url << "x" << "enter" << url + "x" << false;
        QTest::newRow("Enter commits a choice") << 3 << "all" << "" << "enter nvidia" << "NVIDIA" << false;
        QTest::newRow("Esc cancels") << 1 << url << "x" << "esc" << url << false;
        QTest::newRow("Esc cancels a choice") << 3 << "all" << "_x" << "esc" << "all" << false;
        QTest::newRow("Tab commits and goes on") << 1 << url << "x" << "tab" << url + "x" << false;
        QTest::newRow("Tab from the last cell leaves the table") << 3 << "all" << "_x" << "tab" << "all_x" << false;
        QTest::newRow("Shift+Tab commits and goes back") << 3 << "all" << "_x" << "backtab" << "all_x" << false;
        QTest::newRow("Shift+Tab from the first cell leaves the table")
            << 1 << url << "x" << "backtab" << url + "x" << false;
        QTest::newRow("Delete deletes a character") << 1 << url << "" << "delete" << url.mid(1) << false;
        QTest::newRow("rows set while editing") << 1 << url << "x" << "set rows" << "https://new.example/" << false;
        QTest::newRow("a 40,000-character cell")
            << 1 << QString(40000, u'u') << "x" << "enter" << QString(40000, u'u') + "x" << false;
    }
    void cellEditor()
    {
        QFETCH(int, column);
        QFETCH(QString, held);
        QFETCH(QString, typed);
        QFETCH(QString, then);
        QFETCH(QString, cell);
        QFETCH(bool, stillOpen);
        TableHost h;
        QVERIFY(h.Show());
        QTest::keyClicks(h.page->Control(kField), "other edit");
        h.page->SetChecked(kBelow, true);
        QStringList row{"k", "https://b.example/", "0", "ATI"};
        row[column] = held;
        h.page->SetTableRows(kTableId, {row});

        h.table.setFocus();
        h.table.setCurrentCell(0, column);
        h.table.editItem(h.table.item(0, column));
        QVERIFY(h.Editor(0, column));
        QTRY_VERIFY(h.Editor(0, column)->isAncestorOf(QApplication::focusWidget()) || h.Editor(0, column)->hasFocus());
        h.Key(Qt::Key_End);
        h.Type(typed);
        if (then.endsWith(" nvidia")) {   // a choice picked from the list
            auto* combo = qobject_cast<QComboBox*>(h.Editor(0, column));
            QVERIFY(combo);
            combo->setCurrentIndex(combo->findText(QStringLiteral("NVIDIA")));
            then.chop(7);
        }
        const Rows newRows{{"n", "https://new.example/", "1", "NVIDIA"}};
        if (then == "enter") {
            h.Key(Qt::Key_Return);
        } else if (then == "esc") {
            h.Key(Qt::Key_Escape);
        } else if (then == "tab" || then == "backtab") {
            // Shift+Tab arrives as Backtab.
            QTest::keyClick(QApplication::focusWidget(), then == "tab" ? Qt::Key_Tab : Qt::Key_Backtab,
                            then == "tab" ? Qt::NoModifier : Qt::ShiftModifier);
            // To the next (previous) cell's editor, or out of the table from its end.
            const int next = column + (then == "tab" ? 1 : -1);
            if (next >= 1 && next <= 3)
                QTRY_VERIFY2(h.Editor(0, next), "Tab opened no editor in the next cell");
            else
                QCOMPARE(QApplication::focusWidget(),
                         then == "tab" ? static_cast<QWidget*>(&h.control->AddButton()) : h.page->Control(kField));
        } else if (then == "delete") {
            h.Key(Qt::Key_Home);
            h.Key(Qt::Key_Delete);
            QCOMPARE(h.table.rowCount(), 1);
            h.Key(Qt::Key_Enter);
        } else if (then == "set rows") {
            h.page->SetTableRows(kTableId, newRows);
            QTest::mouseClick(h.page->Control(kField), Qt::LeftButton);   // the focus leaves the table
        }
        QVERIFY2(h.dialog.isVisible(), "the key closed the dialog");
        QCOMPARE(h.page->TableRows(kTableId).value(0).value(column), cell);
        QTRY_COMPARE(bool(h.Editor(0, column)), stillOpen);
        QCoreApplication::processEvents();
        QCOMPARE(h.page->TableRows(kTableId), then == "set rows" ? newRows : Rows{(row[column] = cell, row)});
        QCOMPARE(h.page->Text(kField), QStringLiteral("other edit"));
        QVERIFY(h.page->IsChecked(kBelow));
        QCOMPARE(h.dialog.result(), 0);
    }

    void messagesAreOwnedByThePage()
    {
        FakeDialogs dialogs;
        CPageWidget page(kFixture, dialogs);
        page.MessageBox(QStringLiteral("Invalid x value: y"), QStringLiteral("Save Option2"), MessageKind::Error);
        QCOMPARE(dialogs.owners, (QList<QWidget*>{&page}));
        QCOMPARE(dialogs.Take(), QStringList{"error|Save Option2|Invalid x value: y"});
    }
};

QTEST_MAIN(TestPageWidget)
#include "test_pagewidget.moc"
