// The General flags page.
#include "catalogue/catalogue.h"
#include "pages/pageoption.h"
#include "support/memorycontrols.h"
#include "support/pagestate.h"
#include "support/sectionio.h"

#include <QTest>

#include <algorithm>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The page's table in key order: element, id, tab.
struct Flag
{
    const char* name;
    int id;
    int tab;
};
// The flags of newer clients have tabs from 23 on.
constexpr Flag kFlags[] = {
    {"abort_jobs_on_exit", 1002, 1},
    {"allow_gui_rpc_get", 1036, 23},
    {"allow_multiple_clients", 1003, 2},
    {"allow_remote_gui_rpc", 1004, 3},
    {"disallow_attach", 1005, 4},
    {"dont_check_file_sizes", 1006, 5},
    {"dont_contact_ref_site", 1007, 6},
    {"dont_suspend_nci", 1037, 24},
    {"dont_use_docker", 1038, 25},
    {"dont_use_vbox", 1039, 26},
    {"dont_use_wsl", 1040, 27},
    {"exit_after_finish", 1041, 28},
    {"exit_before_start", 1034, 21},
    {"exit_when_idle", 1008, 7},
    {"fetch_minimal_work", 1009, 8},
    {"fetch_on_update", 1035, 22},
    {"http_1_0", 1010, 9},
    {"lower_client_priority", 1042, 29},
    {"no_alt_platform", 1011, 10},
    {"no_disk_usage", 1043, 30},
    {"no_gpus", 1012, 11},
    {"no_info_fetch", 1044, 31},
    {"no_opencl", 1045, 32},
    {"no_priority_change", 1013, 12},
    {"no_rdp_check", 1046, 33},
    {"os_random_only", 1014, 13},
    {"prioritize_gpu", 1047, 34},
    {"report_results_immediately", 1001, 14},
    {"run_apps_manually", 1015, 15},
    {"simple_gui_only", 1016, 16},
    {"skip_cpu_benchmarks", 1048, 35},
    {"stderr_head", 1049, 36},
    {"suppress_net_info", 1017, 17},
    {"unsigned_apps_ok", 1050, 37},
    {"use_all_gpus", 1018, 18},
    {"use_certs", 1019, 19},
    {"use_certs_only", 1020, 20},
    {"vbox_window", 1051, 38},
};

int IdOf(const char* name)
{
    for (const Flag& f : kFlags) {
        if (qstrcmp(f.name, name) == 0)
            return f.id;
    }
    throw std::logic_error(std::string("no flag ") + name);
}

QStringList Checked(Bound<CPageOption>& b)
{
    QStringList names;
    for (const Flag& f : kFlags) {
        if (b.controls.IsChecked(f.id))
            names << f.name;
    }
    return names;
}

} // namespace

class TestPageOption : public QObject
{
    Q_OBJECT

private slots:
    void templateIsDialog129()
    {
        Bound<CPageOption> b;
        const PageTemplate& t = b.page.Template();
        QCOMPARE(t.templateId, 129);
        QCOMPARE(QString(t.title), QString("Options1"));
        QCOMPARE(t.width, 340);
        QCOMPARE(t.height, 183);
        QCOMPARE(QString(b.page.SectionName()), QString("options"));

        // 38 boxes, 10 high, captioned with the element name, in tab order,
        // each with the catalogue's tool tip.
        std::vector<Flag> byTab(std::begin(kFlags), std::end(kFlags));
        std::sort(byTab.begin(), byTab.end(), [](const Flag& a, const Flag& c) { return a.tab < c.tab; });
        QCOMPARE(t.controls.size(), byTab.size());
        for (std::size_t i = 0; i < byTab.size(); ++i) {
            const ControlSpec& c = t.controls[i];
            QCOMPARE(c.kind, ControlKind::CheckBox);
            QCOMPARE(c.id, byTab[i].id);
            QCOMPARE(QString(c.text), QString(byTab[i].name));
            QCOMPARE(c.height, 10);
            QVERIFY(!c.toolTip);
            QCOMPARE(ControlToolTip(t, c), OptionToolTip(*FindOption("options", byTab[i].name)));
        }
        // The first 22 stand in two columns, 14 at x = 7 and 8 at x = 124, rows
        // 12 apart from 7, and read top to bottom, left to right, they are in
        // key order.
        std::vector<const ControlSpec*> byPlace;
        for (const ControlSpec& c : t.controls) {
            if (c.id < 1036)
                byPlace.push_back(&c);
        }
        std::vector<const Flag*> first22;
        for (const Flag& f : kFlags) {
            if (f.tab <= 22)
                first22.push_back(&f);
        }
        std::sort(byPlace.begin(), byPlace.end(),
                  [](auto* a, auto* c) { return std::pair(a->x, a->y) < std::pair(c->x, c->y); });
        for (std::size_t i = 0; i < byPlace.size(); ++i) {
            QCOMPARE(QString(byPlace[i]->text), QString(first22[i]->name));
            QCOMPARE(byPlace[i]->x, i < 14 ? 7 : 124);
            QCOMPARE(byPlace[i]->y, 7 + 12 * int(i < 14 ? i : i - 14));
        }
        // The page's table in template order: the widths and places.
        QCOMPARE(Describe(t), (QStringList{
                                  "check 1002 \"abort_jobs_on_exit\" 7,7 79x10",
                                  "check 1003 \"allow_multiple_clients\" 7,19 84x10",
                                  "check 1004 \"allow_remote_gui_rpc\" 7,31 86x10",
                                  "check 1005 \"disallow_attach\" 7,43 65x10",
                                  "check 1006 \"dont_check_file_sizes\" 7,55 85x10",
                                  "check 1007 \"dont_contact_ref_site\" 7,67 87x10",
                                  "check 1008 \"exit_when_idle\" 7,91 64x10",
                                  "check 1009 \"fetch_minimal_work\" 7,103 79x10",
                                  "check 1010 \"http_1_0\" 7,127 45x10",
                                  "check 1011 \"no_alt_platform\" 7,139 67x10",
                                  "check 1012 \"no_gpus\" 7,151 43x10",
                                  "check 1013 \"no_priority_change\" 7,163 78x10",
                                  "check 1014 \"os_random_only\" 124,7 78x10",
                                  "check 1001 \"report_results_immediately\" 124,19 103x10",
                                  "check 1015 \"run_apps_manually\" 124,31 78x10",
                                  "check 1016 \"simple_gui_only\" 124,43 78x10",
                                  "check 1017 \"suppress_net_info\" 124,55 78x10",
                                  "check 1018 \"use_all_gpus\" 124,67 78x10",
                                  "check 1019 \"use_certs\" 124,79 78x10",
                                  "check 1020 \"use_certs_only\" 124,91 78x10",
                                  "check 1034 \"exit_before_start\" 7,79 73x10",
                                  "check 1035 \"fetch_on_update\" 7,115 71x10",
                                  "check 1036 \"allow_gui_rpc_get\" 124,103 78x10",
                                  "check 1037 \"dont_suspend_nci\" 124,115 74x10",
                                  "check 1038 \"dont_use_docker\" 124,127 72x10",
                                  "check 1039 \"dont_use_vbox\" 124,139 64x10",
                                  "check 1040 \"dont_use_wsl\" 124,151 60x10",
                                  "check 1041 \"exit_after_finish\" 124,163 74x10",
                                  "check 1042 \"lower_client_priority\" 241,7 90x10",
                                  "check 1043 \"no_disk_usage\" 241,19 64x10",
                                  "check 1044 \"no_info_fetch\" 241,31 62x10",
                                  "check 1045 \"no_opencl\" 241,43 50x10",
                                  "check 1046 \"no_rdp_check\" 241,55 62x10",
                                  "check 1047 \"prioritize_gpu\" 241,67 64x10",
                                  "check 1048 \"skip_cpu_benchmarks\" 241,79 88x10",
                                  "check 1049 \"stderr_head\" 241,91 56x10",
                                  "check 1050 \"unsigned_apps_ok\" 241,103 76x10",
                                  "check 1051 \"vbox_window\" 241,115 58x10",
                              }));
    }

    void startsAndResetsUnchecked()
    {
        Bound<CPageOption> b;
        QCOMPARE(Checked(b), QStringList{});
        for (const Flag& f : kFlags)
            b.controls.SetChecked(f.id, true);
        b.page.ResetControls();
        QCOMPARE(Checked(b), QStringList{});
        QCOMPARE(Saved(b.page), QStringList{});
    }

    void loadAndSave_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("saved");

        QTest::newRow("none of the names") << QByteArray("<options><ncpus>2</ncpus><bogus>1</bogus></options>")
                                           << QStringList{} << QStringList{};
        QTest::newRow("on") << QByteArray("<options><no_gpus>1</no_gpus></options>") << QStringList{"no_gpus"}
                            << QStringList{"no_gpus=1"};
        // As the client reads a flag: any non-zero C literal is on, and a
        // text it refuses leaves what came before.
        QTest::newRow("C literals")
            << QByteArray("<options><no_gpus>0</no_gpus><use_certs>true</use_certs><http_1_0>01</http_1_0>"
                          "<exit_after_finish>2</exit_after_finish><skip_cpu_benchmarks>01</skip_cpu_benchmarks>"
                          "<no_opencl>1</no_opencl><no_opencl>yes</no_opencl><vbox_window>0x0</vbox_window></options>")
            << QStringList{"exit_after_finish", "http_1_0", "no_opencl", "skip_cpu_benchmarks"}
            << QStringList{"exit_after_finish=1", "http_1_0=1", "no_opencl=1", "skip_cpu_benchmarks=1"};
        QTest::newRow("other pages' elements") << QByteArray("<options><http_server_name>1</http_server_name>"
                                                             "<proxy_info><no_gpus>1</no_gpus></proxy_info></options>")
                                               << QStringList{} << QStringList{};
        QTest::newRow("wrong case") << QByteArray("<options><No_gpus>1</No_gpus></options>") << QStringList{}
                                    << QStringList{};
        QTest::newRow("last occurrence wins")
            << QByteArray("<options><use_certs>1</use_certs><use_certs>0</use_certs>"
                          "<no_gpus>0</no_gpus><no_gpus>1</no_gpus></options>")
            << QStringList{"no_gpus"} << QStringList{"no_gpus=1"};
        QTest::newRow("white space around 1") << QByteArray("<options><use_certs>\n  1 \t</use_certs></options>")
                                              << QStringList{"use_certs"} << QStringList{"use_certs=1"};
        QTest::newRow("no text is on")
            << QByteArray("<options><no_gpus/><use_certs> </use_certs><http_1_0><!-- c -->0</http_1_0>"
                          "<exit_when_idle><x/></exit_when_idle></options>")
            << QStringList{"no_gpus", "use_certs"} << QStringList{"no_gpus=1", "use_certs=1"};
        QTest::newRow("key order")
            << QByteArray("<options><use_certs_only>1</use_certs_only><use_certs>1</use_certs>"
                          "<report_results_immediately>1</report_results_immediately>"
                          "<fetch_on_update>1</fetch_on_update><exit_when_idle>1</exit_when_idle>"
                          "<exit_before_start>1</exit_before_start></options>")
            << QStringList{"exit_before_start", "exit_when_idle", "fetch_on_update", "report_results_immediately",
                           "use_certs", "use_certs_only"}
            << QStringList{"exit_before_start=1", "exit_when_idle=1", "fetch_on_update=1",
                           "report_results_immediately=1", "use_certs=1", "use_certs_only=1"};
    }
    void loadAndSave()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, saved);
        Bound<CPageOption> b;
        b.controls.SetChecked(IdOf("os_random_only"), true);   // load starts from the defaults
        LoadXml(b.page, section);
        QCOMPARE(Checked(b), checked);
        QCOMPARE(Saved(b.page), saved);
    }

    void everyFlagHasItsIdAndRoundTrips()
    {
        for (const Flag& f : kFlags) {
            Bound<CPageOption> b;
            LoadXml(b.page, QByteArray("<options><") + f.name + ">1</" + f.name + "></options>");
            QCOMPARE(Checked(b), QStringList{f.name});
            QVERIFY2(b.controls.IsChecked(f.id), f.name);
            QCOMPARE(Saved(b.page), QStringList{QString(f.name) + "=1"});
        }
        Bound<CPageOption> all;
        for (const Flag& f : kFlags)
            all.controls.SetChecked(f.id, true);
        QStringList expected;
        for (const Flag& f : kFlags)
            expected << QString(f.name) + "=1";
        QCOMPARE(Saved(all.page), expected);
    }
};

QTEST_GUILESS_MAIN(TestPageOption)
#include "test_pageoption.moc"
