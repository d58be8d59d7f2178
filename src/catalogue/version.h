#pragma once

#include <QString>

#include <compare>
#include <optional>
#include <span>
#include <string_view>

namespace kestrova {

// A BOINC client version, major.minor.release.
struct ClientVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;

    // "7.20.5" or "8.2" (release 0). Anything else, a sign, blanks or a
    // fourth part included, gives nothing.
    static std::optional<ClientVersion> Parse(std::string_view text);

    // "7.20.5".
    QString ToString() const;
    // "7.20": the series, as the release notes and the tool tips name it.
    QString SeriesName() const;

    friend constexpr auto operator<=>(const ClientVersion&, const ClientVersion&) = default;
};

// The client versions the catalogue was written against, oldest first: the
// last release of each series, and the development version last.
std::span<const ClientVersion> KnownVersions();
ClientVersion OldestKnownVersion();
ClientVersion NewestKnownVersion();

} // namespace kestrova
