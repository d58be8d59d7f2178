#include "dumpdiff.h"

#include <algorithm>

namespace kestrova::test {

namespace {

std::string_view Trimmed(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& values)
{
    if (values.empty())
        return "(none)";
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "[" : ", [") + value + "]";
    return text;
}

} // namespace

DumpOptions ReadDump(std::string_view dump)
{
    DumpOptions options;
    const std::vector<std::string_view> lines = Lines(dump);
    // "log_flags", "options" or "options.proxy_info"; empty at the root.
    std::string section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trimmed(lines[i]);
        if (line == "<cc_config>" || line == "</cc_config>" || line.empty())
            continue;
        if (line == "<log_flags>" || line == "<options>") {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        if (line == "</log_flags>" || line == "</options>") {
            section.clear();
            continue;
        }
        if (section == "options" && line == "<proxy_info>") {
            section = "options.proxy_info";
            continue;
        }
        if (section == "options.proxy_info" && line == "</proxy_info>") {
            section = "options";
            continue;
        }
        const std::string prefix = section.empty() ? std::string() : section + ".";
        // A structure: every line up to its end tag is its value.
        if (section == "options" && (line == "<exclude_gpu>" || line == "<coproc>")) {
            const std::string name(line.substr(1, line.size() - 2));
            const std::string end = "</" + name + ">";
            std::string value;
            for (++i; i < lines.size() && Trimmed(lines[i]) != end; ++i)
                value.append(Trimmed(lines[i])).append("\n");
            options[prefix + name].push_back(value);
            continue;
        }
        // <name/>, or <name>value</name> where a value may hold line ends.
        const std::size_t close = line.find('>');
        if (line.size() > 2 && line.front() == '<' && close != std::string_view::npos) {
            if (line[close - 1] == '/' && close + 1 == line.size()) {
                options[prefix + std::string(line.substr(1, close - 2))].push_back("1");
                continue;
            }
            const std::string name(line.substr(1, close - 1));
            const std::string end = "</" + name + ">";
            std::string text(line.substr(close + 1));
            while (!text.ends_with(end) && i + 1 < lines.size())
                text.append("\n").append(lines[++i]);
            if (text.ends_with(end))
                text.resize(text.size() - end.size());
            options[prefix + name].push_back(text);
            continue;
        }
        // Nothing CC_CONFIG::write prints; kept so that it still counts.
        options[prefix + "?"].push_back(std::string(line));
    }
    return options;
}

std::vector<std::string> DumpDifferences(std::string_view before, std::string_view after)
{
    const DumpOptions first = ReadDump(before);
    const DumpOptions second = ReadDump(after);
    std::vector<std::string> names;
    for (const auto& [name, values] : first) {
        const auto other = second.find(name);
        if (other == second.end() || other->second != values)
            names.push_back(name);
    }
    for (const auto& [name, values] : second) {
        if (!first.contains(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string DescribeDumpDifferences(std::string_view before, std::string_view after)
{
    const DumpOptions first = ReadDump(before);
    const DumpOptions second = ReadDump(after);
    std::string text;
    for (const std::string& name : DumpDifferences(before, after)) {
        const auto a = first.find(name);
        const auto b = second.find(name);
        text += name + ": " + Joined(a == first.end() ? std::vector<std::string>() : a->second) + " -> "
              + Joined(b == second.end() ? std::vector<std::string>() : b->second) + "\n";
    }
    return text;
}

} // namespace kestrova::test
