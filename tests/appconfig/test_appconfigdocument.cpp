// The app_config.xml model: edits keep what no field edits, the check
// names what the client will not do, and a data folder's projects are
// found with their applications and plan classes.
#include "appconfig/appconfigcheck.h"
#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"
#include "support/lineend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

// A client attached to one project with two applications, one of them
// with a GPU version.
const std::string kState = R"(<client_state>
<project><master_url>http://127.0.0.1:1/test_project/</master_url><project_name>Test Project</project_name></project>
<app><name>cpu_app</name></app>
<app><name>gpu_app</name></app>
<app_version><app_name>cpu_app</app_name><version_num>100</version_num></app_version>
<app_version><app_name>gpu_app</app_name><version_num>100</version_num><plan_class>cuda</plan_class></app_version>
<project><master_url>https://einstein.phys.uwm.edu/</master_url><project_name>Einstein@Home</project_name></project>
</client_state>
)";

QByteArray Config(const QByteArray& body)
{
    return "<app_config>\n" + body + "\n</app_config>\n";
}

// Element and severity must match exactly, the message only in part. Other findings may stand
// beside the one looked for, so a true result doesn't mean it is the only one.
bool Has(const std::vector<Finding>& findings, const QString& element, Severity severity, const QString& text)
{
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.element == element && f.severity == severity && f.message.contains(text);
    });
}

// Serves as the failure message: it shows what the check did report when the expected finding is
// absent.
QString Listed(const std::vector<Finding>& findings)
{
    QStringList lines;
    for (const Finding& f : findings)
        lines << QStringLiteral("line %1: %2: %3: %4").arg(f.line).arg(f.element, SeverityName(f.severity), f.message);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The tests share nothing but the constant kState. Most work on text in memory, with /data serving
// just as the prefix of the folders they expect; those that read or write files do so in a
// temporary folder of their own.
class TestAppConfigDocument : public QObject
{
    Q_OBJECT

private slots:
    // Parses a file holding comments, an attribute and elements that no field covers, edits it
    // through the rows and the project values, then renders it. The result is searched for the
    // foreign parts and parsed again to see that the edits arrived.
    void editKeepsWhatNoFieldEdits()
    {
        CAppConfigDocument document;
        QString error;
        QVERIFY2(document.Parse("<!-- before -->\n<app_config mode=\"x\">\n<!-- the GPU app -->\n"
                                "<app><name>gpu_app</name><custom>7</custom>"
                                "<gpu_versions><gpu_usage>0.5</gpu_usage><note>n</note></gpu_versions></app>\n"
                                "<mystery/>\n</app_config>\n",
                                &error),
                 qPrintable(error));
        // A reference into the document, so the assignments below are the edit itself; a copy
        // would leave the document unchanged and still compare equal to nothing new.
        auto& apps = document.Rows(kAppTable);
        QVERIFY2(apps.size() == 1, "one app row");
        apps[0].values["max_concurrent"] = "1";
        // The dotted key names a child of the nested gpu_versions element. The file has gpu_usage
        // there but no cpu_usage, so this value has to be added inside the existing element rather
        // than in a second one.
        apps[0].values["gpu_versions.cpu_usage"] = "0.25";
        AppConfigRow added;
        added.values["app_name"] = "gpu_app";
        added.values["plan_class"] = "cuda";
        // The file has no app_version element, so this row makes the document create one.
        document.Rows(kAppVersionTable).push_back(added);
        document.Project()["project_max_concurrent"] = "3";

        const std::string rendered = document.Render();
        // The searches below are written with plain \n, so they run on converted text, while the
        // second parse gets the rendered text as it is.
        const std::string saved = test::FromSavedLineEnds(rendered);
        // The input has <mystery/> and the output is expected to have <mystery /> with a blank:
        // the element is kept, not its exact spelling.
        for (const char* kept : {"<!-- before -->", "mode=\"x\"", "<!-- the GPU app -->", "<custom>7</custom>",
                                 "<note>n</note>", "<mystery />"})
            QVERIFY2(saved.find(kept) != std::string::npos, qPrintable(QStringLiteral("%1 kept in:\n%2")
                                                                          .arg(QLatin1String(kept),
                                                                               QString::fromStdString(saved))));
        // The shares go into the one gpu_versions, before what else it held.
        QVERIFY2(saved.find("<gpu_usage>0.5</gpu_usage>\n            <cpu_usage>0.25</cpu_usage>\n            "
                            "<note>n</note>")
                     != std::string::npos,
                 saved.c_str());

        CAppConfigDocument reloaded;
        QVERIFY2(reloaded.Parse(rendered, &error), qPrintable(error));
        QCOMPARE(reloaded.Rows(kAppTable)[0].values, apps[0].values);
        QCOMPARE(reloaded.Rows(kAppVersionTable).size(), std::size_t(1));
        QCOMPARE(reloaded.Project().at("project_max_concurrent"), std::string("3"));
        // Rendering what was just parsed must change nothing; otherwise indentation or line ends
        // would drift a little with each save.
        QVERIFY2(reloaded.Render() == rendered, "a second save writes the same text");
    }

    void saveWritesAFileAndRefusesNoXml()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(kAppConfigFileName);
        CAppConfigDocument document;
        QString error;
        QVERIFY2(!document.Load(path, &error), "a missing file does not load");
        // This is well-formed XML with the wrong root, so the message has to name the root that
        // was expected.
        QVERIFY2(!document.Parse("<cc_config/>", &error) && error.contains(QLatin1String("app_config")),
                 qPrintable(error));
        // The root tag is 12 characters long and replaces the first 12 of the 300, which leaves a
        // proper start followed by 288 opening brackets.
        QVERIFY2(!document.Parse(std::string(300, '<').replace(0, 12, "<app_config>"), &error), "no XML");
        // The same document has refused three inputs by now, and must still take a value and
        // render it.
        document.Project()["report_results_immediately"] = "1";
        QVERIFY2(SaveConfigText(path, document.Render()), "saved");
        CAppConfigDocument loaded;
        QVERIFY2(loaded.Load(path, &error), qPrintable(error));
        QCOMPARE(loaded.Project().at("report_results_immediately"), std::string("1"));
    }

    // Each row gives what a user types and the form in which it is stored. A table name of ""
    // stands for the values at project level, outside any app or app_version.
    void typedValues_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normal");   // empty: refused

        QTest::newRow("share") << "app" << "gpu_versions.gpu_usage" << "0.50" << "0.5";
        QTest::newRow("share of 0") << "app" << "gpu_versions.gpu_usage" << "0" << "";
        QTest::newRow("negative CPU share") << "app" << "gpu_versions.cpu_usage" << "-1" << "";
        // Hexadecimal is read as in C, so 0x10 gives 16, and the stored text is the decimal form.
        QTest::newRow("C literal limit") << "app" << "max_concurrent" << "0x10" << "16";
        QTest::newRow("limit with text") << "app" << "max_concurrent" << "2 tasks" << "";
        QTest::newRow("project limit of 0") << "" << "project_max_concurrent" << "0" << "";
        QTest::newRow("flag yes") << "app" << "report_results_immediately" << "yes" << "1";
        QTest::newRow("name beyond the client's buffer") << "app_version" << "cmdline" << QString(256, 'x') << "";
    }

    void typedValues()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, normal);
        // The lookup gives a pointer, null for a name it doesn't know, so a misspelled row stops
        // here instead of being dereferenced below.
        const AppConfigField* f = FindAppConfigField(table.toStdString(), field.toStdString());
        QVERIFY2(f, "the field exists");
        const TypedField read = ReadTypedField(*f, typed);
        // A refusal has no normal value and becomes "" here, which is how the table marks it.
        QCOMPARE(QString::fromStdString(read.normal.value_or(std::string())), normal);
        // A refusal must also name the element, opening bracket included, so that the user can
        // tell which field is meant. The name is passed with its length and so needs no
        // terminating zero.
        QVERIFY2(read.normal || read.error.contains(QLatin1Char('<') + QString::fromUtf8(f->entry->name.data(),
                                                                                          f->entry->name.size())),
                 qPrintable(read.error));
    }

    // The element column is compared whole, so its form matters: findings on a certain row carry
    // its number counted from 1, as in app[1].name, while others give just the path, as in
    // app.max_concurent. Severity travels as an int and is cast back in check().
    void check_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("stateKnown");
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("severity");
        QTest::addColumn<QString>("text");

        QTest::newRow("unknown application")
            << Config("<app><name>gpu_ap</name></app>") << true << "app[1].name" << int(Severity::Ignored)
            << "refers to an unknown application 'gpu_ap'";
        // The application is known but has only a cuda version. The expected text is the part of
        // the message that lists the classes that would work.
        QTest::newRow("plan class of no version")
            << Config("<app_version><app_name>gpu_app</app_name><plan_class>opencl</plan_class></app_version>")
            << true << "app_version[1].plan_class" << int(Severity::Ignored) << "Plan classes of gpu_app: cuda";
        // A share of 2 is merely reported as information, whereas the share of 0 in the next row
        // counts as ignored. The CPU share is given here so that its absence, tested further down,
        // doesn't add a finding.
        QTest::newRow("GPU share beyond one GPU")
            << Config("<app><name>gpu_app</name><gpu_versions><gpu_usage>2</gpu_usage><cpu_usage>1</cpu_usage>"
                      "</gpu_versions></app>")
            << false << "app[1].gpu_versions.gpu_usage" << int(Severity::Info) << "more than one GPU";
        QTest::newRow("GPU share of 0")
            << Config("<app><name>gpu_app</name><gpu_versions><gpu_usage>0</gpu_usage></gpu_versions></app>")
            << false << "app.gpu_versions.gpu_usage" << int(Severity::Ignored) << "must be positive";
        QTest::newRow("GPU share without a CPU share")
            << Config("<app><name>gpu_app</name><gpu_versions><gpu_usage>0.5</gpu_usage></gpu_versions></app>")
            << false << "app[1].gpu_versions" << int(Severity::Ignored) << "ignores gpu_usage alone";
        QTest::newRow("max_concurrent 0") << Config("<app><name>cpu_app</name><max_concurrent>0</max_concurrent></app>")
                                          << false << "app[1].max_concurrent" << int(Severity::Ignored)
                                          << "no limit";
        QTest::newRow("unknown element at the top") << Config("<max_concurent>2</max_concurent>") << false
                                                    << "app_config.max_concurent" << int(Severity::Ignored)
                                                    << "Unknown tag";
        // The misspelling is the point of this row: with a second r it would be the known element
        // of the row for max_concurrent 0. It stands inside an app here and directly under the
        // root in the row before, and the two places give different messages.
        QTest::newRow("unknown element in an app")
            << Config("<app><name>cpu_app</name><max_concurent>2</max_concurent></app>") << false
            << "app.max_concurent" << int(Severity::Ignored) << "without a word";
        // Neither app nor app_config is closed, so the whole file fails to parse and the finding
        // falls on the root instead of a row.
        QTest::newRow("broken file") << QByteArray("<app_config><app><name>x</name>") << false << "app_config"
                                     << int(Severity::Harmful) << "applies nothing";
    }

    void check()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, stateKnown);
        QFETCH(QString, element);
        QFETCH(int, severity);
        QFETCH(QString, text);
        QString error;
        const auto projects = ReadClientState(kState, QStringLiteral("/data"), &error);
        QVERIFY2(projects, qPrintable(error));
        const std::vector<Finding> findings =
            CheckAppConfig(file.toStdString(), stateKnown ? &projects->front() : nullptr);
        QVERIFY2(Has(findings, element, Severity(severity), text), qPrintable(Listed(findings)));
    }

    // The counterpart of check(): the file uses a known application and plan class, a limit above
    // 0 and both shares, so a rule that reports too much shows up here.
    void cleanFileHasNoFindings()
    {
        QString error;
        const auto projects = ReadClientState(kState, QStringLiteral("/data"), &error);
        QVERIFY2(projects, qPrintable(error));
        const auto findings = CheckAppConfig(
            Config("<app><name>gpu_app</name><max_concurrent>1</max_concurrent><gpu_versions><gpu_usage>0.5"
                   "</gpu_usage><cpu_usage>0.5</cpu_usage></gpu_versions></app><app_version><app_name>gpu_app"
                   "</app_name><plan_class>cuda</plan_class><cmdline>-x</cmdline></app_version>")
                .toStdString(),
            &projects->front());
        QVERIFY2(findings.empty(), qPrintable(Listed(findings)));
    }

    void projectsOfAState()
    {
        QString error;
        const auto projects = ReadClientState(kState, QStringLiteral("/data"), &error);
        QVERIFY2(projects && projects->size() == 2, qPrintable(error));
        const ClientProject& test = projects->front();
        QCOMPARE(test.folder, QStringLiteral("/data/projects/127.0.0.1_1_test_project"));
        QCOMPARE(test.apps, (std::vector<std::string>{"cpu_app", "gpu_app"}));
        // cpu_app's version has no plan_class element and is found under the empty class.
        QVERIFY2(test.HasVersion("gpu_app", "cuda") && test.HasVersion("cpu_app", ""), "versions by plan class");
        QCOMPARE(QFileInfo(projects->back().folder).fileName(), QStringLiteral("einstein.phys.uwm.edu"));
        // In kState both apps stand between the two projects, so they belong to the first and the
        // second has none.
        QVERIFY2(projects->back().apps.empty(), "an app belongs to the project before it");

        // One project answers to its URL, to the URL without scheme and closing slash, to its name
        // in another case and to its folder name. The result is compared by address, so it must
        // point into the list passed in, not to a copy.
        for (const QString& name : {QStringLiteral("http://127.0.0.1:1/test_project/"),
                                    QStringLiteral("127.0.0.1:1/test_project"), QStringLiteral("test project"),
                                    QStringLiteral("127.0.0.1_1_test_project")})
            QVERIFY2(FindProject(*projects, name, &error) == &test, qPrintable(name + QStringLiteral(": ") + error));
        // When nothing matches, the message has to offer the projects there are.
        QVERIFY2(!FindProject(*projects, QStringLiteral("seti"), &error) && error.contains(QLatin1String("einstein")),
                 qPrintable(error));
        // A part of one name or URL alone; a part of both is no choice.
        QVERIFY2(FindProject(*projects, QStringLiteral("Einstein"), &error) == &projects->back(), qPrintable(error));
        // Both "Test Project" and "Einstein@Home" contain an e, so the search is refused rather
        // than settled by order.
        QVERIFY2(!FindProject(*projects, QStringLiteral("e"), &error) && error.contains(QLatin1String("more than one")),
                 qPrintable(error));
    }

    // The folder the client would use for a project's URL, which must be
    // one plain name inside projects/: a URL that makes it "." or ".." would
    // have a save write beside the projects.
    void projectFolderFromTheUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");   // empty: none

        QTest::newRow("plain") << "https://einstein.phys.uwm.edu/" << "einstein.phys.uwm.edu";
        QTest::newRow("port and path") << "http://127.0.0.1:1/test_project/" << "127.0.0.1_1_test_project";
        QTest::newRow("the folder above") << "http://.." << "";
        // Dropping the closing slash leaves "..", so the name has to be judged after the URL is
        // converted, not before.
        QTest::newRow("the folder above, with a slash") << "http://../" << "";
        QTest::newRow("the folder itself") << "http://." << "";
        QTest::newRow("nothing after the scheme") << "http://" << "";
        // The slash turns into an underscore, which makes .._x one ordinary name that no longer
        // leads upwards.
        QTest::newRow("dots within a name") << "http://../x" << ".._x";
        QTest::newRow("longer than a file name") << "http://" + QString(300, u'a') << "";
    }
    void projectFolderFromTheUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, folder);
        // The project has a URL and no name, so nothing but the URL can supply the folder.
        const std::string state = "<client_state><project><master_url>" + url.toStdString()
                                + "</master_url></project></client_state>";
        QString error;
        const auto projects = ReadClientState(state, QStringLiteral("/data"), &error);
        // A URL that gives no folder doesn't drop the project or fail the reading: the project is
        // still listed.
        QVERIFY2(projects && projects->size() == 1, qPrintable(error));
        const ClientProject& project = projects->front();
        if (folder.isEmpty()) {
            // An empty folder must come with a reason in folderProblem, so that a caller has
            // something to tell the user.
            QVERIFY2(project.folder.isEmpty() && !project.folderProblem.isEmpty(),
                     qPrintable("a folder outside projects/: " + project.folder));
        } else {
            QCOMPARE(project.folder, "/data/projects/" + folder);
        }
    }

    // Without client_state.xml the folders under projects/ stand in for the projects and lend them
    // their names. Once the file exists but can't be parsed, the same folder must yield an error
    // and no projects, not fall back to those names.
    void projectsOfAFolderWithoutState()
    {
        QTemporaryDir dir;
        QVERIFY2(QDir(dir.path()).mkpath(QStringLiteral("projects/www.example.org_p")), "project folder");
        QString error;
        const auto projects = ListProjects(dir.path(), &error);
        QVERIFY2(projects.size() == 1 && projects.front().name == QLatin1String("www.example.org_p"), qPrintable(error));

        QFile state(dir.filePath(QStringLiteral("client_state.xml")));
        QVERIFY2(state.open(QIODevice::WriteOnly) && state.write("<client_state><project>") > 0, "state written");
        // Closing writes out the buffered text, which ListProjects then reads through a handle of
        // its own.
        state.close();
        QVERIFY2(ListProjects(dir.path(), &error).empty() && error.contains(QLatin1String("client_state.xml")),
                 qPrintable(error));
    }
};

// Nothing here needs a window, so the tests run on a core application and work without a display.
QTEST_GUILESS_MAIN(TestAppConfigDocument)
#include "test_appconfigdocument.moc"
