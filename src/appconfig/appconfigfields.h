#pragma once

// The values of app_config.xml that the model, its check and
// kestrova-cli edit, derived from the catalogue: for the project
// ("" section) its two values, for a row of "app" or "app_version" its
// children, a structure's (gpu_versions) children named by their path
// ("gpu_versions.gpu_usage") in the structure's place.

#include "catalogue/catalogue.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;

namespace kestrova {

inline constexpr std::string_view kAppTable = "app";
inline constexpr std::string_view kAppVersionTable = "app_version";
// The client's buffer for a name, a plan class and a command line.
inline constexpr std::size_t kAppConfigTextMax = 255;

struct AppConfigField
{
    std::string path;                     // "max_concurrent", "gpu_versions.gpu_usage"
    const CatalogueEntry* entry = nullptr;
    std::string container;                // "gpu_versions", or empty
    std::string_view Name() const { return entry->name; }
};

// Set values by field path, in a normal form: a flag "0" or "1", an
// integer in decimal, a real in its shortest form, a text as read. A
// field the file does not set has no entry.
using FieldValues = std::map<std::string, std::string, std::less<>>;

// The fields of "" (the project), "app" or "app_version", in the
// catalogue's order.
const std::vector<AppConfigField>& AppConfigFields(std::string_view table);
const AppConfigField* FindAppConfigField(std::string_view table, std::string_view path);
// Whether `name` is a structure whose children are fields of `table`.
bool IsAppConfigContainer(std::string_view table, std::string_view name);

// A value the client passes over although it reads as a number of the
// kind (a GPU share of 0 or less, a CPU share below 0, a project limit of
// 0 or less): it keeps the one before.
bool ClientRefuses(const AppConfigField& field, double value);

// The element's value as the client reads it, in normal form; none when
// the client does not take it.
std::optional<std::string> ReadFieldValue(const AppConfigField& field, const TiXmlElement& element);

// A value as a user types it: its normal form, or why it is refused
// ("Invalid <gpu_usage> value: 0: a share above 0, such as 0.5").
struct TypedField
{
    std::optional<std::string> normal;
    QString error;
};
TypedField ReadTypedField(const AppConfigField& field, QStringView text);

} // namespace kestrova
