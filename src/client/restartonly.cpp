#include "restartonly.h"

#include "catalogue/catalogue.h"
#include "document/xmltext.h"

#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

namespace kestrova {

namespace {

// What the catalogue says the client reads only when it starts.
bool IsStartOnly(const std::string& name)
{
    const CatalogueEntry* entry = FindOption("options", name);
    return entry && entry->startOnly;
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
    TiXmlDocument document;
    if (!ParseText(document, text))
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
