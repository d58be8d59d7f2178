#include "clientvalue.h"

#include "textconv.h"

#include "catalogue/clientxml.h"

#include <tinyxml.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrova {

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";

// The longest fixed-notation text ShortestReal writes before it takes
// the exponent form: every double from 1e-5 to 1e21 fits.
constexpr std::size_t kLongestFixed = 24;

} // namespace

ElementValue ReadElementValue(const TiXmlElement& element)
{
    ElementValue value;
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
        if (node->ToComment())
            continue;
        const TiXmlText* text = node->ToText();
        if (!text || value.shape != ElementValue::Shape::Empty)
            return {ElementValue::Shape::Unreadable, {}};
        value = {ElementValue::Shape::Text, text->ValueStr()};
    }
    return value;
}

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

QStringView TrimBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && kBlanks.find(char(c.unicode())) != kBlanks.npos; };
    qsizetype first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

std::optional<std::int64_t> ClientLong(std::string_view text)
{
    const CInteger read = ReadCInteger(TrimBlanks(text));
    if (!read.complete || read.overflow)
        return std::nullopt;
    return read.value;
}

std::int32_t NarrowToInt(std::int64_t value)
{
    // Conversion to a signed type is modular since C++20, as the client's
    // compilers do it for (int)long.
    return static_cast<std::int32_t>(value);
}

std::optional<double> ClientDouble(std::string_view text)
{
    const CReal read = ReadCReal(TrimBlanks(text));
    if (!read.complete || read.overflow)
        return std::nullopt;
    return read.value;
}

std::string ShortestReal(double value)
{
    char buffer[400];   // the longest fixed form of a double is 326 characters
    std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec != std::errc() || std::size_t(written.ptr - buffer) > kLongestFixed)
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

std::optional<bool> ReadFlag(const TiXmlElement& element)
{
    const ElementValue value = ReadElementValue(element);
    if (value.shape == ElementValue::Shape::Empty)
        return true;
    if (value.shape == ElementValue::Shape::Unreadable)
        return std::nullopt;
    // An empty text (a CDATA section) is what strtol reads as 0 without a
    // complaint. Any literal counts, however large: the client compares
    // strtol's result with zero without looking at errno.
    const std::string_view text = TrimBlanks(value.text);
    const CInteger read = ReadCInteger(text);
    if (!text.empty() && !read.complete)
        return std::nullopt;
    return read.value != 0;
}

std::optional<std::int32_t> ReadInteger(const TiXmlElement& element)
{
    const ElementValue value = ReadElementValue(element);
    if (value.shape == ElementValue::Shape::Empty)
        return 0;
    if (value.shape == ElementValue::Shape::Unreadable)
        return std::nullopt;
    if (TrimBlanks(value.text).empty())
        return 0;   // an empty CDATA section, which strtol reads as 0
    const std::optional<std::int64_t> read = ClientLong(value.text);
    return read ? std::optional<std::int32_t>(NarrowToInt(*read)) : std::nullopt;
}

std::optional<double> ReadReal(const TiXmlElement& element)
{
    const ElementValue value = ReadElementValue(element);
    if (value.shape == ElementValue::Shape::Empty)
        return 0.0;
    if (value.shape == ElementValue::Shape::Unreadable)
        return std::nullopt;
    if (TrimBlanks(value.text).empty())
        return 0.0;   // an empty CDATA section, which strtod reads as 0
    return ClientDouble(value.text);
}

std::optional<std::int32_t> TypedInteger(QStringView text)
{
    const std::optional<std::int64_t> read = ClientLong(WideToUtf8(text));
    if (!read || *read < std::numeric_limits<std::int32_t>::min() || *read > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*read);
}

std::optional<double> TypedReal(QStringView text)
{
    return ClientDouble(WideToUtf8(text));
}

} // namespace kestrova
