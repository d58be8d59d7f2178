/*
 * Replays how the client reads app_config.xml, token by token, and records the values it ends up
 * with, the lines they came from, its messages and the elements it passed over.
 * ReadAppConfigAsClient runs a fresh CReader, whose ReadConfig hands each app and app_version to a
 * nested reader working on the same m_xml; on success that stops at the row's end tag. A false
 * from a nested reader ends the whole read, but rows and values gathered before it stay in the
 * result. DumpReading prints a reading as text in a fixed order.
 */
#include "appconfigreading.h"

#include "dumpformat.h"
#include "catalogue/clientxml.h"
#include "document/clientvalue.h"

#include <algorithm>
#include <cstdio>

namespace kestrova {

namespace {

using Outcome = CClientXmlReader::Outcome;
using Failure = CClientXmlReader::Failure;

// The client's messages print a tag or a text with "%.128s".
std::string Clip(std::string_view text)
{
    // With no NUL, find gives npos and min picks 128; substr stops by itself at the end of a
    // shorter text.
    return std::string(text.substr(0, std::min(text.find('\0'), std::size_t{128})));
}

class CReader
{
public:
    explicit CReader(std::string_view text) : m_xml(text) {}

    AppConfigReading Run()
    {
        if (!m_xml.ParseStart("app_config"))
            Message("Missing <app_config> in app_config.xml");
        else
            m_reading.parsed = ReadConfig();
        // The result is moved out, so a CReader is good for one Run.
        return std::move(m_reading);
    }

private:
    void Message(std::string text) { m_reading.messages.push_back({m_xml.TagLine(), std::move(text)}); }

    // A text kept in one of the client's 256-byte arrays. The array is
    // read into directly: where the client then gives up (a tag or a
    // second token where the end tag should be), it holds what it found.
    template <typename Read, typename Field>
    bool Track(Read read, std::string_view name, Field& field, std::map<std::string, int>& lines)
    {
        // Taken before the read, which moves the reader on, so that the line is that of the
        // element's own tag.
        const int line = m_xml.TagLine();
        if (!(this->*read)(name, field))
            return false;
        // A repeated element overwrites both value and line, so the last one read counts. A text
        // that ReadText keeps from a failed read gets no line.
        lines[std::string(name)] = line;
        return true;
    }
    void Skipped(std::string_view where)
    {
        // End tags and plain text are not listed. The reader is not moved here; the caller decides
        // how to go on.
        if (m_xml.IsTag() && !m_xml.Tag().starts_with('/'))
            m_reading.skipped.push_back({m_xml.TagLine(), std::string(where) + "." + m_xml.Tag()});
    }

    bool ReadText(std::string_view name, std::string& field)
    {
        const CClientXmlReader::Value value = m_xml.ParseText(name, CClientXmlReader::kFixedTextCapacity);
        if (value.outcome == Outcome::Read) {
            field = value.text;
            return true;
        }
        // The field changes although the result is false: when a tag follows the text of a name,
        // the text found so far is stored. After other failures the field keeps its old value.
        if (value.outcome == Outcome::Failed
            && (value.failure == Failure::Markup || value.failure == Failure::NoEndTag))
            field = value.text;
        return false;
    }
    bool ReadInteger(std::string_view name, int& field)
    {
        const CClientXmlReader::Value value = m_xml.ParseInteger(name);
        if (value.outcome != Outcome::Read)
            return false;
        // Narrowed before it is stored, so a caller's test such as n > 0 sees the int and not the
        // wider number.
        field = NarrowToInt(value.integer);
        return true;
    }
    bool ReadReal(std::string_view name, double& field)
    {
        const CClientXmlReader::Value value = m_xml.ParseReal(name);
        if (value.outcome != Outcome::Read)
            return false;
        field = value.real;
        return true;
    }
    bool ReadFlag(std::string_view name, bool& field)
    {
        const CClientXmlReader::Value value = m_xml.ParseFlag(name);
        if (value.outcome != Outcome::Read)
            return false;
        field = value.flag;
        return true;
    }

    // APP_CONFIGS::parse. Text at this level ends the read; so does a
    // fault inside an app or app_version.
    bool ReadConfig()
    {
        while (m_xml.NextTag()) {
            const std::string tag = m_xml.Tag();
            if (!m_xml.IsTag()) {
                Message("unexpected text '" + Clip(tag) + "' in app_config.xml");
                return false;
            }
            if (tag == "/app_config")
                return true;
            if (tag == "app") {
                AppReading app;
                app.line = m_xml.TagLine();
                if (!ReadApp(app))
                    return false;
                // Added once its end tag was met; an app cut short by a fault is left out, while
                // its messages stay.
                m_reading.apps.push_back(app);
                // Zero is no limit. A negative number does count here, unlike for the project's
                // own limit below.
                if (app.maxConcurrent)
                    AddLimit(app.maxConcurrent);
                continue;
            }
            if (tag == "app_version") {
                AppVersionReading version;
                version.line = m_xml.TagLine();
                if (!ReadAppVersion(version))
                    return false;
                m_reading.versions.push_back(version);
                continue;
            }
            // Read into a local so that a value of 0 or less leaves an earlier limit in place: 4
            // followed by 0 stays 4. The refused element is still a known one and gets no message.
            int n = 0;
            const int line = m_xml.TagLine();
            if (ReadInteger("project_max_concurrent", n)) {
                if (n > 0) {
                    m_reading.lines["project_max_concurrent"] = line;
                    m_reading.projectMaxConcurrent = n;
                    AddLimit(n);
                }
                continue;
            }
            if (Track(&CReader::ReadFlag, "report_results_immediately", m_reading.reportResultsImmediately,
                      m_reading.lines))
                continue;
            // At this level an unknown tag gets a message; inside a row it goes to the skipped
            // list alone. A known element whose value could not be read ends up here as well.
            Message("Unknown tag in app_config.xml: " + Clip(tag));
            m_xml.SkipElement();
        }
        Message("Missing </app_config> in app_config.xml");
        return false;
    }

    void AddLimit(int n)
    {
        m_reading.projectHasMaxConcurrent = true;
        // Zero stands for none yet, so the first limit is taken as it is; min against 0 would stay
        // at 0. Limits of 4, 2 and 3 give 4, 2 and 2 in turn.
        m_reading.projectMinMaxConcurrent =
            m_reading.projectMinMaxConcurrent ? std::min(m_reading.projectMinMaxConcurrent, n) : n;
    }

    // APP_CONFIG::parse. Its tokens are compared as they come, texts as
    // well as tags, and what it does not know is skipped up to an end tag
    // of that name (a text's too).
    bool ReadApp(AppReading& app)
    {
        while (m_xml.NextTag()) {
            if (m_xml.Tag() == "/app")
                return true;
            if (Track(&CReader::ReadText, "name", app.name, app.lines))
                continue;
            if (Track(&CReader::ReadInteger, "max_concurrent", app.maxConcurrent, app.lines))
                continue;
            if (m_xml.Tag() == "gpu_versions") {
                // The nested reader has already left its message, so the fault is passed up
                // without a second one.
                if (!ReadGpuVersions(app))
                    return false;
                continue;
            }
            if (Track(&CReader::ReadFlag, "fraction_done_exact", app.fractionDoneExact, app.lines))
                continue;
            if (Track(&CReader::ReadFlag, "report_results_immediately", app.reportResultsImmediately, app.lines))
                continue;
            Skipped("app");
            m_xml.SkipElement();
        }
        Message("Missing </app> in app_config.xml");
        return false;
    }

    // APP_CONFIG::parse_gpu_versions: a refused share leaves the one
    // before; what it does not know it reads past token by token.
    bool ReadGpuVersions(AppReading& app)
    {
        while (m_xml.NextTag()) {
            if (m_xml.Tag() == "/gpu_versions")
                return true;
            double x = 0;
            const int line = m_xml.TagLine();
            if (ReadReal("gpu_usage", x)) {
                // A gpu_usage of 0.5 followed by one of 0 leaves 0.5 and its line, with a message
                // for the 0.
                if (x <= 0) {
                    Message("gpu_usage must be positive in app_config.xml");
                } else {
                    app.gpuUsage = x;
                    app.lines["gpu_versions.gpu_usage"] = line;
                }
                continue;
            }
            if (ReadReal("cpu_usage", x)) {
                // Zero is taken here, unlike for gpu_usage.
                if (x < 0) {
                    Message("cpu_usage must be non-negative in app_config.xml");
                } else {
                    app.cpuUsage = x;
                    app.lines["gpu_versions.cpu_usage"] = line;
                }
                continue;
            }
            // No SkipElement follows, so the children of an unknown element are still seen: a
            // gpu_usage inside one counts as if it stood directly in gpu_versions.
            Skipped("app.gpu_versions");
        }
        Message("Missing </gpu_versions> in app_config.xml");
        return false;
    }

    // APP_VERSION_CONFIG::parse: text ends the read.
    bool ReadAppVersion(AppVersionReading& version)
    {
        while (m_xml.NextTag()) {
            if (!m_xml.IsTag()) {
                Message("unexpected text '" + Clip(m_xml.Tag()) + "' in app_config.xml");
                return false;
            }
            if (m_xml.Tag() == "/app_version")
                return true;
            auto& l = version.lines;
            // The chain stops at the first name that reads. The two numbers are stored without a
            // range check, so a negative ngpus is kept as read.
            if (Track(&CReader::ReadText, "app_name", version.appName, l)
                || Track(&CReader::ReadText, "plan_class", version.planClass, l)
                || Track(&CReader::ReadText, "cmdline", version.cmdline, l)
                || Track(&CReader::ReadReal, "avg_ncpus", version.avgNcpus, l)
                || Track(&CReader::ReadReal, "ngpus", version.ngpus, l))
                continue;
            Skipped("app_version");
            m_xml.SkipElement();
        }
        Message("Missing </app_version> in app_config.xml");
        return false;
    }

    CClientXmlReader m_xml;
    AppConfigReading m_reading;
};

using dump::Escaped;
using dump::Real;

} // namespace

AppConfigReading ReadAppConfigAsClient(std::string_view text)
{
    return CReader(text).Run();
}

// Line numbers and skipped elements are not printed, so two readings that differ in nothing else
// give the same text. Without withMessages, differences in the messages do not show either.
std::string DumpReading(const AppConfigReading& r, bool withMessages)
{
    std::string out = "parsed " + std::to_string(r.parsed ? 1 : 0) + "\n";
    out += "project_max_concurrent " + std::to_string(r.projectMaxConcurrent) + "\n";
    out += "project_has_mc " + std::to_string(r.projectHasMaxConcurrent ? 1 : 0) + "\n";
    out += "project_min_mc " + std::to_string(r.projectMinMaxConcurrent) + "\n";
    out += "report_results_immediately " + std::to_string(r.reportResultsImmediately ? 1 : 0) + "\n";
    for (const AppReading& a : r.apps)
        out += "app name=" + Escaped(a.name) + " max_concurrent=" + std::to_string(a.maxConcurrent)
             + " gpu_usage=" + Real(a.gpuUsage) + " cpu_usage=" + Real(a.cpuUsage)
             + " fraction_done_exact=" + std::to_string(a.fractionDoneExact ? 1 : 0)
             + " report_results_immediately=" + std::to_string(a.reportResultsImmediately ? 1 : 0) + "\n";
    for (const AppVersionReading& v : r.versions)
        out += "app_version app_name=" + Escaped(v.appName) + " plan_class=" + Escaped(v.planClass)
             + " cmdline=" + Escaped(v.cmdline) + " avg_ncpus=" + Real(v.avgNcpus) + " ngpus=" + Real(v.ngpus)
             + "\n";
    if (withMessages) {
        for (const ReaderMessage& m : r.messages)
            out += "message " + Escaped(m.text) + "\n";
    }
    return out;
}

} // namespace kestrova
