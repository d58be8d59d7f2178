#include "app/pagegrid.h"
#include "app/pagewidget.h"
#include "document/configdocument.h"
#include "fakes.h"
#include "pages/pageset.h"
#include "support/memorycontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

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

// The fixture and every real page.
QList<const PageTemplate*> AllTemplates(CPageSet& pages)
{
    QList<const PageTemplate*> out{&kFixture};
    for (COptionPage* page : pages.All())
        out << &page->Template();
    return out;
}

// The controls in the order Tab reaches them; a control made of several
// widgets (a table with its buttons) counts once, by itself.
QStringList FocusOrder(QWidget& page)
{
    QStringList ids;
    QWidget* w = &page;
    while ((w = w->nextInFocusChain()) != &page) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget* control = w;
        while (control && control->parentWidget() != &page)
            control = control->parentWidget();
        if (!control)
            continue;
        const QString id = control->property("id").toString();
        if (ids.isEmpty() || ids.last() != id)
            ids << id;
    }
    return ids;
}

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
                    if (ca.row < cb.row)
                        QVERIFY2(ra.center().y() < rb.center().y(), qPrintable(where + ": rows"));
                    if (ca.row == cb.row) {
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

    void logFlagsCarryTheirToolTips()
    {
        CPageLogging logging;
        FakeDialogs dialogs;
        CPageWidget page(logging.Template(), dialogs);
        for (const ControlSpec& control : logging.Template().controls)
            QCOMPARE(page.Control(control.id)->toolTip(), QString::fromUtf8(control.toolTip));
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
            options += indent + "<" + element + ">" + text.toUtf8() + "</" + element + ">\r\n";
        }
        if (!wrapper.isEmpty())
            options = "        <" + wrapper + ">\r\n" + options + "        </" + wrapper + ">\r\n";
        const QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cc_config>\r\n    <log_flags />\r\n"
                                "    <options>\r\n"
                                + options + "    </options>\r\n</cc_config>\r\n";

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
