/*
 * Reads dotted version text into three numbers, writes them back as text, and holds the fixed list
 * of client versions with its two ends. Parse cuts the text at the dots and hands each piece to
 * ReadPart, whose refusal of one piece refuses the whole text.
 */
#include "version.h"

#include <array>
#include <charconv>

namespace kestrova {

namespace {

// 7.20.5 is the release Debian 12 ships (7.20.6 and 7.20.7 were built for
// macOS only); 8.3.0 is the version of the development branch.
constexpr std::array kKnownVersions = {
    ClientVersion{7, 20, 5}, ClientVersion{7, 22, 2}, ClientVersion{7, 24, 3},
    ClientVersion{8, 0, 4},  ClientVersion{8, 2, 15}, ClientVersion{8, 3, 0},
};

// One part: ASCII digits only, at most six of them.
std::optional<int> ReadPart(std::string_view part)
{
    // Six digits at most keep the value at 999999 or less, which fits an int.
    if (part.empty() || part.size() > 6)
        return std::nullopt;
    // from_chars would accept a minus sign, so the digits are checked first.
    for (const char c : part) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ClientVersion> ClientVersion::Parse(std::string_view text)
{
    std::array<int, 3> parts{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t dot = text.find('.');
        // Checked before the part is read, so a fourth part is refused rather than written past
        // the array.
        if (count == parts.size())
            return std::nullopt;
        const std::optional<int> part = ReadPart(text.substr(0, dot));
        if (!part)
            return std::nullopt;
        parts[count++] = *part;
        if (dot == std::string_view::npos)
            break;
        // "7.20." leaves an empty rest here, which ReadPart refuses on the next round.
        text.remove_prefix(dot + 1);
    }
    if (count < 2)
        return std::nullopt;
    return ClientVersion{parts[0], parts[1], parts[2]};
}

QString ClientVersion::ToString() const
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
}

QString ClientVersion::SeriesName() const
{
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

std::span<const ClientVersion> KnownVersions()
{
    return kKnownVersions;
}

ClientVersion OldestKnownVersion()
{
    // Holds as long as kKnownVersions stays sorted, oldest first.
    return kKnownVersions.front();
}

ClientVersion NewestKnownVersion()
{
    return kKnownVersions.back();
}

} // namespace kestrova
