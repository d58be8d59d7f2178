/*
 * Turns the catalogue's option entries into flat field lists and converts single values into the
 * normal form kept in FieldValues. BuildFields flattens a table once, and the lookups search that
 * cached list. ReadFieldValue takes an element as the client would; ReadTypedField takes a user's
 * text, is stricter and gives a reason when it refuses. Both ask ClientRefuses about numbers and
 * format them alike, so the same value loaded or typed gives the same string.
 */
#include "appconfigfields.h"

#include "document/clientvalue.h"
#include "catalogue/appconfigcatalogue.h"

#include <tinyxml.h>

#include <algorithm>

namespace kestrova {

namespace {

using K = OptionKind;

std::vector<AppConfigField> BuildFields(std::string_view table)
{
    std::vector<AppConfigField> fields;
    for (const CatalogueEntry* entry : AppConfigSectionOptions(table)) {
        if (entry->kind == K::StructureList)
            continue;
        if (entry->kind == K::Structure) {
            // The children are looked up as a section named by both parts, such as
            // "app.gpu_versions". They take the structure's place in the order, with paths such as
            // "gpu_versions.gpu_usage". One level is flattened: inner entries are added whatever
            // their kind.
            const std::string child = std::string(table) + "." + std::string(entry->name);
            for (const CatalogueEntry* inner : AppConfigSectionOptions(child))
                fields.push_back({std::string(entry->name) + "." + std::string(inner->name), inner,
                                  std::string(entry->name)});
            continue;
        }
        fields.push_back({std::string(entry->name), entry, {}});
    }
    return fields;
}

std::string IntegerText(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace

const std::vector<AppConfigField>& AppConfigFields(std::string_view table)
{
    // Built on the first call and kept to the end of the program, so references and pointers into
    // these lists stay valid. An unknown table gets the empty list, not an error.
    static const std::vector<AppConfigField> project = BuildFields("");
    static const std::vector<AppConfigField> apps = BuildFields(kAppTable);
    static const std::vector<AppConfigField> versions = BuildFields(kAppVersionTable);
    static const std::vector<AppConfigField> none;
    if (table.empty())
        return project;
    if (table == kAppTable)
        return apps;
    if (table == kAppVersionTable)
        return versions;
    return none;
}

const AppConfigField* FindAppConfigField(std::string_view table, std::string_view path)
{
    const auto& fields = AppConfigFields(table);
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const AppConfigField& f) { return f.path == path; });
    return it == fields.end() ? nullptr : &*it;
}

bool IsAppConfigContainer(std::string_view table, std::string_view name)
{
    const auto& fields = AppConfigFields(table);
    // An empty name is ruled out first, because fields outside a structure have an empty container
    // and would match it.
    return !name.empty()
        && std::any_of(fields.begin(), fields.end(), [&](const AppConfigField& f) { return f.container == name; });
}

bool ClientRefuses(const AppConfigField& field, double value)
{
    // The test goes by path alone. The max_concurrent of an app is not covered, so 0 passes there,
    // while project_max_concurrent refuses 0.
    if (field.path == "gpu_versions.gpu_usage")
        return value <= 0;
    if (field.path == "gpu_versions.cpu_usage")
        return value < 0;
    if (field.path == "project_max_concurrent")
        return value <= 0;
    return false;
}

std::optional<std::string> ReadFieldValue(const AppConfigField& field, const TiXmlElement& element)
{
    switch (field.entry->kind) {
    case K::Flag:
        if (const auto flag = ReadFlag(element))
            return *flag ? "1" : "0";
        return std::nullopt;
    case K::Integer:
        // Negative numbers outside the refused ranges are kept as read: a max_concurrent of -1
        // loads as "-1", though ReadTypedField would refuse it.
        if (const auto value = ReadInteger(element); value && !ClientRefuses(field, *value))
            return IntegerText(*value);
        return std::nullopt;
    case K::Real:
        if (const auto value = ReadReal(element); value && !ClientRefuses(field, *value))
            return ShortestReal(*value);
        return std::nullopt;
    case K::Text: {
        const ElementValue value = ReadElementValue(element);
        if (value.shape == ElementValue::Shape::Unreadable)
            return std::nullopt;
        return std::string(TrimBlanks(value.text));
    }
    default:
        return std::nullopt;
    }
}

TypedField ReadTypedField(const AppConfigField& field, QStringView text)
{
    const QString name = QString::fromLatin1(field.entry->name.data(), qsizetype(field.entry->name.size()));
    const auto refuse = [&](const QString& why) {
        return TypedField{std::nullopt, QStringLiteral("Invalid <%1> value: %2: %3").arg(name, text.toString(), why)};
    };
    switch (field.entry->kind) {
    case K::Flag: {
        const QString t = TrimBlanks(text).toString().toLower();
        if (t == QLatin1String("yes") || t == QLatin1String("true"))
            return {"1", {}};
        if (t == QLatin1String("no") || t == QLatin1String("false"))
            return {"0", {}};
        // A nonzero integer becomes "1", so 2 and -1 do too.
        if (const auto value = TypedInteger(text))
            return {*value ? "1" : "0", {}};
        return refuse(QStringLiteral("0 or 1"));
    }
    case K::Integer: {
        const auto value = TypedInteger(text);
        // Whether 0 itself is refused picks the wording: project_max_concurrent asks for a number
        // above 0, max_concurrent for 0 or more.
        if (!value || *value < 0 || ClientRefuses(field, *value))
            return refuse(ClientRefuses(field, 0) ? QStringLiteral("a whole number above 0 (unset it for no limit)")
                                                  : QStringLiteral("a whole number of 0 or more"));
        return {IntegerText(*value), {}};
    }
    case K::Real: {
        const auto value = TypedReal(text);
        if (!value || ClientRefuses(field, *value) || *value < 0)
            return refuse(field.path == "gpu_versions.gpu_usage" ? QStringLiteral("a share above 0, such as 0.5")
                                                                 : QStringLiteral("a number of 0 or more"));
        return {ShortestReal(*value), {}};
    }
    case K::Text: {
        const std::string utf8 = TrimBlanks(text).toString().toStdString();
        // The limit counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256 and
        // are refused.
        if (utf8.size() > kAppConfigTextMax)
            return refuse(QStringLiteral("longer than the client's %1 bytes").arg(kAppConfigTextMax));
        // The length is given because the set starts with NUL; without it the view would be empty
        // and the search would find nothing.
        if (utf8.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
            return refuse(QStringLiteral("a line break or NUL"));
        return {utf8, {}};
    }
    default:
        return refuse(QStringLiteral("not a value"));
    }
}

} // namespace kestrova
