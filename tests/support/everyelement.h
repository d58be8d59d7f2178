#pragma once

// A cc_config.xml made from the option catalogue: the elements a predicate
// picks, each set to a value other than its default that a client on
// loopback can take without harm, nested as the catalogue nests them.

#include "catalogue/catalogue.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kestrova::test {

// A value of the element's kind other than its default.
inline std::string NonDefaultValue(const CatalogueEntry& entry)
{
    // Where the generic choice would be wrong or unsafe: a proxy or web
    // address that points at a discard port on this machine, GPU types the
    // client knows, sizes that keep the client's logs as they are, and
    // numbers whose default-plus-one still means the default (ncpus 0).
    static const std::map<std::string_view, std::string_view> kChosen = {
        {"alt_platform", "i686-pc-linux-gnu"},
        {"count", "1"},
        {"device_nums", "0"},
        {"force_auth", "basic"},
        {"http_server_name", "127.0.0.1"},
        {"http_server_port", "9"},
        {"max_stderr_file_size", "4194304"},
        {"max_stdout_file_size", "4194304"},
        {"ncpus", "1"},
        {"no_proxy", "localhost"},
        {"peak_flops", "1e9"},
        {"socks_server_name", "127.0.0.1"},
        {"socks_server_port", "9"},
        {"url", "http://127.0.0.1:9/"},
    };
    if (const auto chosen = kChosen.find(entry.name); chosen != kChosen.end())
        return std::string(chosen->second);
    if (entry.name == "type")
        return entry.section == "options.exclude_gpu" ? "NVIDIA" : "kestrova_coproc";

    switch (entry.kind) {
    case OptionKind::Flag:
        return entry.defaultValue == "1" ? "0" : "1";
    case OptionKind::Integer:
    case OptionKind::IntegerList:
    case OptionKind::Real:
        return entry.defaultValue.empty() ? "1" : std::to_string(std::stoi(std::string(entry.defaultValue)) + 1);
    case OptionKind::Text:
    case OptionKind::TextList:
        return "kestrova-" + std::string(entry.name);
    case OptionKind::Structure:
    case OptionKind::StructureList:
        break;
    }
    return {};
}

// The elements of `section` that `pick` accepts, at `indent`, structures
// with their children (a structure the catalogue does not look into is
// written empty).
inline std::string SectionElements(std::string_view section, const std::function<bool(const CatalogueEntry&)>& pick,
                                   int indent)
{
    std::string out;
    const std::string pad(std::size_t(indent), ' ');
    for (const CatalogueEntry* entry : SectionOptions(section)) {
        if (!pick(*entry))
            continue;
        const std::string name(entry->name);
        if (entry->IsStructure()) {
            const std::string path = entry->Path().toStdString();
            out += pad + '<' + name + ">\n" + SectionElements(path, pick, indent + 4) + pad + "</" + name + ">\n";
        } else {
            out += pad + '<' + name + '>' + NonDefaultValue(*entry) + "</" + name + ">\n";
        }
    }
    return out;
}

inline std::string EveryElementFile(const std::function<bool(const CatalogueEntry&)>& pick)
{
    return "<cc_config>\n" + SectionElements("", pick, 4) + "</cc_config>\n";
}

} // namespace kestrova::test
