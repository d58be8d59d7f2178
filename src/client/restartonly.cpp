#include "restartonly.h"

#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

namespace kestrova {

namespace {

// PROVISIONAL list, to be replaced by the catalogue's start-only entries.
// The client binds its GUI RPC socket, detects and excludes GPUs and reads
// its coprocessors once, at start.
constexpr std::string_view kStartOnly[] = {
    "no_gpus",          "use_all_gpus",     "ignore_nvidia_dev", "ignore_cuda_dev", "ignore_ati_dev",
    "ignore_intel_dev", "ignore_apple_dev", "coproc",            "allow_remote_gui_rpc",
};

bool IsStartOnly(const std::string& name)
{
    for (std::string_view known : kStartOnly) {
        if (name == known)
            return true;
    }
    return false;
}

// Each start-only element's values in file order, a structure printed
// whole; names in the order they first come.
struct StartOnlyValues
{
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> values;
};

StartOnlyValues Read(std::string_view text)
{
    StartOnlyValues out;
    if (text.empty())
        return out;
    // NULs behind the text keep the parser inside it when the text ends in
    // the middle of a UTF-8 sequence.
    std::string padded(text);
    padded.append(8, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return out;
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* options = root ? root->FirstChildElement("options") : nullptr;
    if (!options)
        return out;
    for (const TiXmlElement* element = options->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        const std::string name = element->ValueStr();
        if (!IsStartOnly(name))
            continue;
        if (!out.values.contains(name))
            out.order.push_back(name);
        TiXmlPrinter printer;
        element->Accept(&printer);
        out.values[name].push_back(printer.Str());
    }
    return out;
}

} // namespace

QStringList RestartOnlyOptions(std::string_view text, std::string_view previous)
{
    const StartOnlyValues now = Read(text);
    QStringList names;
    if (previous.empty()) {
        for (const std::string& name : now.order)
            names << QString::fromStdString(name);
        return names;
    }
    const StartOnlyValues before = Read(previous);
    for (const std::string& name : now.order) {
        const auto was = before.values.find(name);
        if (was == before.values.end() || was->second != now.values.at(name))
            names << QString::fromStdString(name);
    }
    for (const std::string& name : before.order) {
        if (!now.values.contains(name))
            names << QString::fromStdString(name);
    }
    return names;
}

} // namespace kestrova
