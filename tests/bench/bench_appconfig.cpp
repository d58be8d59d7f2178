// Listing the projects of a data folder and opening one's app_config.xml,
// as the Projects window and kestrova-cli --project do: a client of fifty
// projects, each with its applications, versions, files and twenty tasks
// in client_state.xml (about 1 MB), and an app_config.xml in each folder.
#include "appconfig/appconfigcheck.h"
#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

constexpr int kProjects = 50;

QString Url(int p)
{
    return QStringLiteral("https://project%1.example.org/boinc/").arg(p);
}

std::string ProjectState(int p)
{
    std::string s = "<project>\n    <master_url>" + Url(p).toStdString() + "</master_url>\n    <project_name>Project "
                  + std::to_string(p) + "</project_name>\n";
    for (int i = 0; i < 30; ++i)
        s += "    <setting_" + std::to_string(i) + ">" + std::to_string(i * 7) + "</setting_" + std::to_string(i) + ">\n";
    s += "</project>\n";
    for (int a = 0; a < 4; ++a)
        s += "<app>\n    <name>app_" + std::to_string(a) + "</name>\n    <user_friendly_name>App " + std::to_string(a)
           + "</user_friendly_name>\n</app>\n";
    for (int f = 0; f < 40; ++f)
        s += "<file>\n    <name>file_" + std::to_string(p) + "_" + std::to_string(f) + "</name>\n    <nbytes>123456"
             "</nbytes>\n    <max_nbytes>0</max_nbytes>\n    <md5_cksum>0123456789abcdef0123456789abcdef</md5_cksum>\n"
             "    <status>1</status>\n</file>\n";
    for (int v = 0; v < 8; ++v)
        s += "<app_version>\n    <app_name>app_" + std::to_string(v % 4) + "</app_name>\n    <version_num>" +
             std::to_string(100 + v) + "</version_num>\n    <platform>x86_64-pc-linux-gnu</platform>\n" +
             (v >= 4 ? "    <plan_class>cuda</plan_class>\n    <coproc><type>NVIDIA</type><count>1</count></coproc>\n"
                     : "") +
             "    <file_ref>\n        <file_name>file_" + std::to_string(p) + "_" + std::to_string(v) +
             "</file_name>\n        <main_program/>\n    </file_ref>\n</app_version>\n";
    for (int t = 0; t < 20; ++t) {
        const std::string name = "task_" + std::to_string(p) + "_" + std::to_string(t);
        s += "<workunit>\n    <name>" + name + "</name>\n    <app_name>app_" + std::to_string(t % 4) +
             "</app_name>\n    <version_num>100</version_num>\n    <rsc_fpops_est>1e13</rsc_fpops_est>\n"
             "    <command_line>--seed " + std::to_string(t) + "</command_line>\n</workunit>\n";
        s += "<result>\n    <name>" + name + "_0</name>\n    <wu_name>" + name + "</wu_name>\n"
             "    <report_deadline>1900000000</report_deadline>\n    <received_time>1800000000</received_time>\n"
             "    <state>2</state>\n</result>\n";
    }
    return s;
}

class CDataFolder
{
public:
    CDataFolder()
    {
        std::string state = "<client_state>\n<host_info><p_ncpus>16</p_ncpus></host_info>\n";
        for (int p = 0; p < kProjects; ++p) {
            state += ProjectState(p);
            const QString folder = m_dir.filePath(QStringLiteral("projects/") + ProjectFolderName(Url(p)));
            QDir().mkpath(folder);
            QFile file(folder + QLatin1Char('/') + kAppConfigFileName);
            file.open(QIODevice::WriteOnly);
            file.write("<app_config>\n  <app>\n    <name>app_1</name>\n    <max_concurrent>2</max_concurrent>\n"
                       "    <gpu_versions><gpu_usage>0.5</gpu_usage><cpu_usage>0.2</cpu_usage></gpu_versions>\n"
                       "  </app>\n  <app_version>\n    <app_name>app_1</app_name>\n    <plan_class>cuda</plan_class>\n"
                       "    <cmdline>-v</cmdline>\n  </app_version>\n  <!-- kept -->\n</app_config>\n");
        }
        state += "</client_state>\n";
        m_stateBytes = state.size();
        QFile file(m_dir.filePath(QStringLiteral("client_state.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(state.data(), qint64(state.size()));
    }
    QString Path() const { return m_dir.path(); }
    std::size_t StateBytes() const { return m_stateBytes; }

private:
    QTemporaryDir m_dir;
    std::size_t m_stateBytes = 0;
};

void ListAndOpen(benchmark::State& state)
{
    static const CDataFolder folder;
    std::size_t rows = 0;
    for (auto _ : state) {
        QString error;
        const std::vector<ClientProject> projects = ListProjects(folder.Path(), &error);
        const ClientProject* project = FindProject(projects, QStringLiteral("Project 37"), &error);
        if (!project) {
            state.SkipWithError("project not found");
            break;
        }
        CAppConfigDocument document;
        if (!document.Load(project->folder + QLatin1Char('/') + kAppConfigFileName, &error)) {
            state.SkipWithError("app_config.xml not loaded");
            break;
        }
        const std::string text = document.Render();
        const std::vector<Finding> findings = CheckAppConfig(text, project);
        rows = document.Rows(kAppTable).size() + document.Rows(kAppVersionTable).size() + findings.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["state_bytes"] = double(folder.StateBytes());
    state.counters["rows"] = double(rows);
}
BENCHMARK(ListAndOpen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
