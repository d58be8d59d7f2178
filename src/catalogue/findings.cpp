#include "check.h"

#include "catalogue.h"
#include "document/xmltext.h"

#include <QStringList>

#include <tinyxml.h>

#include <algorithm>
#include <map>
#include <string>

// What is done with the check's findings: their lines in a file, their
// names and their summary.

namespace kestrova {

namespace {

// Each element's paths as findings name them, with its line: a numbered
// path ("options.exclude_gpu[2]") and the plain one, which the last
// occurrence keeps; children below both, as deep as a client reads.
void CollectLines(const TiXmlElement& parent, const std::vector<std::string>& prefixes,
                  std::map<std::string, int, std::less<>>& counts, std::map<std::string, int, std::less<>>& lines,
                  int depth = 0)
{
    if (depth > 3)
        return;
    for (const TiXmlElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
        std::vector<std::string> paths;
        for (const std::string& prefix : prefixes) {
            const std::string plain = JoinPath(prefix, child->ValueStr());
            const int count = ++counts[plain];
            const std::string numbered = plain + '[' + std::to_string(count) + ']';
            lines[plain] = child->Row();
            lines[numbered] = child->Row();
            paths.push_back(plain);
            paths.push_back(numbered);
        }
        CollectLines(*child, paths, counts, lines, depth + 1);
    }
}

} // namespace

void PlaceFindingsIn(std::string_view text, std::vector<Finding>& findings)
{
    TiXmlDocument document;
    const bool parsed = ParseText(document, text);
    const TiXmlElement* root = parsed ? document.RootElement() : nullptr;
    std::map<std::string, int, std::less<>> counts, lines;
    if (root)
        CollectLines(*root, {std::string()}, counts, lines);
    for (Finding& finding : findings) {
        if (finding.line == 0)
            continue;
        if (!root) {
            finding.line = 0;
            continue;
        }
        // The element, else the nearest ancestor the file has, else the root.
        std::string path = finding.element.toStdString();
        finding.line = root->Row();
        while (!path.empty() && path != "cc_config") {
            if (const auto it = lines.find(path); it != lines.end()) {
                finding.line = it->second;
                break;
            }
            const std::size_t dot = path.rfind('.');
            path.resize(dot == std::string::npos ? 0 : dot);
        }
    }
}

QString SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Ignored: return QStringLiteral("ignored");
    case Severity::Harmful: return QStringLiteral("harmful");
    case Severity::RestartNeeded: return QStringLiteral("restart needed");
    case Severity::Info: return QStringLiteral("info");
    }
    return {};
}

bool HasProblems(const std::vector<Finding>& findings)
{
    return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
        return finding.severity == Severity::Ignored || finding.severity == Severity::Harmful;
    });
}

QString SummarizeFindings(const std::vector<Finding>& findings, const ClientVersion& version)
{
    // "a 7.20 client", "an 8.2 client", "an 11.0 client".
    const QString series = version.SeriesName();
    const bool vowel = series.startsWith(u'8') || series.startsWith(QStringLiteral("11."))
                    || series.startsWith(QStringLiteral("18."));
    const QString client = (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + series + QStringLiteral(" client");
    if (findings.empty())
        return QStringLiteral("Nothing to report for %1.").arg(client);

    const auto count = [&](Severity severity) {
        return std::count_if(findings.begin(), findings.end(),
                             [severity](const Finding& finding) { return finding.severity == severity; });
    };
    struct Part
    {
        Severity severity;
        const char* one;
        const char* many;
    };
    static constexpr Part kParts[] = {
        {Severity::Harmful, "1 harmful element", "%1 harmful elements"},
        {Severity::Ignored, "1 element %2 will ignore", "%1 elements %2 will ignore"},
        {Severity::RestartNeeded, "1 option that needs a client restart", "%1 options that need a client restart"},
        {Severity::Info, "1 note", "%1 notes"},
    };
    QStringList parts;
    for (const Part& part : kParts) {
        const auto n = count(part.severity);
        if (n == 1)
            parts << QString::fromLatin1(part.one).replace(QStringLiteral("%2"), client);
        else if (n > 1)
            parts << QString::fromLatin1(part.many).arg(n).replace(QStringLiteral("%2"), client);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace kestrova
