/*
 * Turns what the client makes of an app_config.xml into a list of findings, each with a place, a
 * severity, a text and a line. CheckAppConfig reads the text once through ReadAppConfigAsClient
 * and judges that result: first the reader's messages and skipped elements, then the app rows,
 * then the app_version rows. Application names and plan classes are compared only when the
 * project's state is known; the other checks work without a project. Findings are gathered by
 * kind, so a last sort brings them into line order.
 */
#include "appconfigcheck.h"

#include "appconfigreading.h"

#include <QStringList>

#include <algorithm>

namespace kestrova {

namespace {

QString Q(const std::string& text)
{
    // The bytes are taken as UTF-8; invalid sequences become replacement characters instead of
    // failing.
    return QString::fromStdString(text);
}

// Rows count from 1 in the findings: table "app" with index 0 gives "app[1]".
QString Row(const char* table, std::size_t index)
{
    return QStringLiteral("%1[%2]").arg(QLatin1String(table)).arg(index + 1);
}

// The line of the setting at `path`, or `fallback` when the row has no such element. Callers pass
// the row's own line, so a finding about an absent setting still points at its row.
int LineOf(const std::map<std::string, int>& lines, const std::string& path, int fallback)
{
    const auto it = lines.find(path);
    return it == lines.end() ? fallback : it->second;
}

// The names in one line, parted by blanks; "none" keeps the sentence around it whole when the
// project lists no application.
QString KnownApps(const ClientProject& project)
{
    QStringList names;
    for (const std::string& app : project.apps)
        names << Q(app);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(" "));
}

// The client's own messages: where it stops reading, and what it refuses.
void AddMessages(const AppConfigReading& reading, std::vector<Finding>& out)
{
    for (const ReaderMessage& m : reading.messages) {
        const QString text = Q(m.text);
        // The kind of a message is told by its opening words alone, so these texts must match the
        // reader's exactly. The prefix is 31 characters long, which leaves the element's name
        // after substr(31).
        if (m.text.starts_with("Unknown tag in app_config.xml: ")) {
            out.push_back({QStringLiteral("app_config.") + Q(m.text.substr(31)), Severity::Ignored,
                           text + QStringLiteral(": the client does not know this element and skips it."), m.line});
        } else if (m.text.starts_with("gpu_usage") || m.text.starts_with("cpu_usage")) {
            // Both gpu_usage and cpu_usage have 9 characters, so one cut serves either name.
            out.push_back({QStringLiteral("app.gpu_versions.") + Q(m.text.substr(0, 9)), Severity::Ignored,
                           text + QStringLiteral(": the client keeps the value before."), m.line});
        } else {
            // Whatever matches neither form above counts as the point where reading stops. A new
            // kind of reader message that does not stop the client needs a branch of its own
            // before this one.
            out.push_back({QStringLiteral("app_config"), Severity::Harmful,
                           text + QStringLiteral(": the client stops reading here and applies nothing of the file."),
                           m.line});
        }
    }
}

} // namespace

std::vector<Finding> CheckAppConfig(std::string_view text, const ClientProject* project)
{
    const AppConfigReading reading = ReadAppConfigAsClient(text);
    std::vector<Finding> out;
    AddMessages(reading, out);
    // The text is a dotted path and the message names its last part: "app.foo" gives "foo".
    // Without a dot, rfind returns npos, and npos + 1 wraps to 0, which takes the whole text.
    for (const ReaderMessage& skipped : reading.skipped)
        out.push_back({Q(skipped.text), Severity::Ignored,
                       QStringLiteral("The client does not read <%1> here and passes over it without a word.")
                           .arg(Q(skipped.text.substr(skipped.text.rfind('.') + 1))),
                       skipped.line});
    // A project without a URL counts as unknown, just like null. This flag also guards each use of
    // `project` below, so a new check that reads the project must test it first.
    const bool stateKnown = project && !project->url.isEmpty();

    for (std::size_t i = 0; i < reading.apps.size(); ++i) {
        const AppReading& app = reading.apps[i];
        const QString where = Row("app", i);
        // Tested before the lookup, so a nameless app gets this one finding and is not reported as
        // unknown as well.
        if (app.name.empty()) {
            out.push_back({where + QStringLiteral(".name"), Severity::Ignored,
                           QStringLiteral("An app without a name: the client matches it with no application."),
                           app.line});
        } else if (stateKnown && !project->HasApp(app.name)) {
            out.push_back({where + QStringLiteral(".name"), Severity::Ignored,
                           QStringLiteral("Your app_config.xml file refers to an unknown application '%1'. Known "
                                          "applications: %2")
                               .arg(Q(app.name), KnownApps(*project)),
                           LineOf(app.lines, "name", app.line)});
        }
        // The lines map tells a 0 written in the file from a setting that is absent; only the
        // written one is reported.
        if (app.lines.contains("max_concurrent") && app.maxConcurrent == 0)
            out.push_back({where + QStringLiteral(".max_concurrent"), Severity::Ignored,
                           QStringLiteral("max_concurrent 0 is no limit: to run none of these tasks, suspend "
                                          "them; otherwise give the most that may run at once."),
                           LineOf(app.lines, "max_concurrent", app.line)});
        // A share of exactly 1 passes; 1.5 is reported, as information only.
        if (app.gpuUsage > 1)
            out.push_back({where + QStringLiteral(".gpu_versions.gpu_usage"), Severity::Info,
                           QStringLiteral("Warning: gpu_usage %1 is more than one GPU per task; a share of one GPU "
                                          "is at most 1 (0.5 runs two tasks on each GPU).")
                               .arg(app.gpuUsage),
                           LineOf(app.lines, "gpu_versions.gpu_usage", app.line)});
        // True when just one of the two is above 0. With gpu_usage 0.5 and cpu_usage 0 the finding
        // names gpu_usage and points at its line; with both at 0 or both above 0 there is none.
        if ((app.gpuUsage > 0) != (app.cpuUsage > 0))
            out.push_back({where + QStringLiteral(".gpu_versions"), Severity::Ignored,
                           QStringLiteral("The client applies gpu_versions only when both gpu_usage and cpu_usage "
                                          "are above 0; it ignores %1 alone.")
                               .arg(app.gpuUsage > 0 ? QStringLiteral("gpu_usage") : QStringLiteral("cpu_usage")),
                           LineOf(app.lines, app.gpuUsage > 0 ? "gpu_versions.gpu_usage" : "gpu_versions.cpu_usage",
                                  app.line)});
    }
    for (std::size_t i = 0; i < reading.versions.size(); ++i) {
        const AppVersionReading& version = reading.versions[i];
        const QString where = Row("app_version", i);
        if (!stateKnown)
            continue;
        // The plan class is looked at only once the application is known, so a wrong name yields
        // one finding, not two.
        if (!project->HasApp(version.appName)) {
            out.push_back({where + QStringLiteral(".app_name"), Severity::Ignored,
                           QStringLiteral("Your app_config.xml file refers to an unknown application '%1'. Known "
                                          "applications: %2")
                               .arg(Q(version.appName), KnownApps(*project)),
                           LineOf(version.lines, "app_name", version.line)});
        } else if (!project->HasVersion(version.appName, version.planClass)) {
            // Here "(none)" stands for a version without a plan class, while a bare "none" below
            // means that the project has no version of this application at all. A class shared by
            // several versions is listed once for each.
            QStringList classes;
            for (const ProjectVersion& v : project->versions) {
                if (v.app == version.appName)
                    classes << (v.planClass.empty() ? QStringLiteral("(none)") : Q(v.planClass));
            }
            out.push_back({where + QStringLiteral(".plan_class"), Severity::Ignored,
                           QStringLiteral("Entry in app_config.xml for app '%1', plan class '%2' doesn't match any "
                                          "app versions. Plan classes of %1: %3")
                               .arg(Q(version.appName), Q(version.planClass),
                                    classes.isEmpty() ? QStringLiteral("none") : classes.join(QStringLiteral(" "))),
                           LineOf(version.lines, "plan_class", version.line)});
        }
    }
    // Stable, so findings on the same line stay in the order they were gathered: messages, skipped
    // elements, apps, versions.
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return out;
}

} // namespace kestrova
