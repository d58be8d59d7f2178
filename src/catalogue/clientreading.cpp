#include "clientreading.h"

#include "catalogue.h"
#include "clientxml.h"
#include "document/namemap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <unordered_map>

namespace kestrova {

namespace {

using K = OptionKind;
using Outcome = CClientXmlReader::Outcome;
using Value = CClientXmlReader::Value;

constexpr int kMaxDevices = 64;   // the client's MAX_COPROC_INSTANCES
constexpr std::size_t kLargeValues = 1024 * 1024;

// The shortest decimal text that reads back as the same double.
std::string RealText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string IntegerText(std::int64_t value)
{
    // The client keeps an int: what strtol read, cast down.
    return std::to_string(std::int32_t(std::uint32_t(std::uint64_t(value))));
}

// The value of a catalogue default in the normal form.
std::string DefaultText(const CatalogueEntry& entry)
{
    if (entry.kind == K::Real && !entry.defaultValue.empty())
        return RealText(std::strtod(std::string(entry.defaultValue).c_str(), nullptr));
    return std::string(entry.defaultValue);
}

// The client's canonical form of a project address
// (canonicalize_master_url, in buffers of 1,024 bytes): no scheme but
// http:// or https://, each run of slashes one slash, a slash at the end,
// the host in small letters.
std::string CanonicalUrl(std::string_view url)
{
    url = url.substr(0, 1023);
    bool secure = false;
    std::string_view rest = url;
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        secure = scheme == 5;
        rest = url.substr(scheme + 3);
    }
    std::string out;
    out.reserve(rest.size() + 9);
    out += secure ? "https://" : "http://";
    const std::size_t start = out.size();
    for (const char c : rest) {
        if (c != '/' || out.size() == start || out.back() != '/')
            out += c;
    }
    const std::size_t length = out.size() - start;
    if ((length == 0 || out.back() != '/') && length < 1022)
        out += '/';
    // Up to the first slash, but for the host's last character when the
    // slash was added (the client counts the length before adding it).
    for (std::size_t i = start; i + 1 < start + length && out[i] != '/'; ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = char(out[i] - 'A' + 'a');
    }
    if (out.size() > 1023)
        out.resize(1023);
    return out;
}

// The options of a structure being read, by child name.
using Fields = std::vector<std::pair<std::string, std::string>>;

// The fields "name=value" separated by blanks, appended to `out`.
void AppendFields(std::string& out, const Fields& fields)
{
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (!first)
            out += ' ';
        first = false;
        out += name;
        out += '=';
        out += value;
    }
}

bool KeptInBuffer(CClientXmlReader::Failure failure)
{
    using F = CClientXmlReader::Failure;
    return failure == F::Markup || failure == F::NoEndTag || failure == F::TooLong;
}

class CReading
{
public:
    explicit CReading(std::string_view text)
        : m_xml(text)
        , m_textSize(text.size())
        , m_version(NewestKnownVersion())
    {
        for (const CatalogueEntry& entry : CatalogueEntries()) {
            const bool section = entry.section == "log_flags" || entry.section == "options"
                              || entry.section == "options.proxy_info";
            if (!section || !entry.aliasOf.empty() || !entry.ReadBy(m_version) || !entry.UsedBy(m_version)
                || entry.kind == K::Structure)
                continue;
            m_index.emplace(JoinPath(entry.section, entry.name), m_options.size());
            m_options.push_back({JoinPath(entry.section, entry.name), DefaultText(entry), 0});
            m_defaults.push_back(m_options.back().value);
            m_perSection.push_back(entry.perSection);
        }
    }

    std::vector<ReadOption> Run()
    {
        if (m_xml.ParseStart("cc_config"))
            ReadDocument();
        return std::move(m_options);
    }

private:
    // The option an entry sets: its own, or the one it is another name of.
    ReadOption* Option(const CatalogueEntry& entry)
    {
        // Looked up once an entry: a list may have many thousand elements.
        const auto [cached, added] = m_byEntry.try_emplace(&entry, nullptr);
        if (added) {
            const std::string_view name = entry.aliasOf.empty() ? entry.name : entry.aliasOf;
            const auto it = m_index.find(JoinPath(entry.section, name));
            cached->second = it == m_index.end() ? nullptr : &m_options[it->second];
        }
        return cached->second;
    }
    ReadOption* Option(std::string_view element)
    {
        const auto it = m_index.find(element);
        return it == m_index.end() ? nullptr : &m_options[it->second];
    }

    void Set(ReadOption* option, std::string value, int line)
    {
        if (option) {
            option->value = std::move(value);
            option->line = line;
        }
    }
    // Room for one more value of a repeated option, `false` for none.
    bool StartValue(ReadOption* option)
    {
        if (!option)
            return false;
        if (option->line != 0 || !option->value.empty())
            option->value += '\n';
        else if (m_textSize >= kLargeValues)
            // The values of a large file may be most of it: room for as
            // much at once (what is not filled is never touched).
            option->value.reserve(m_textSize);
        return true;
    }
    void Append(ReadOption* option, const std::string& value, int line)
    {
        if (!StartValue(option))
            return;
        option->value += value;
        option->line = line;
    }
    // A structure read whole, as one more value of its option.
    void AppendStructure(ReadOption* option, const Fields& fields, int line)
    {
        if (!StartValue(option))
            return;
        AppendFields(option->value, fields);
        option->line = line;
    }
    // Back to its default, as the client's readers reset a section.
    void Reset(std::string_view prefix, bool perSectionOnly = false)
    {
        for (std::size_t i = 0; i < m_options.size(); ++i) {
            ReadOption& option = m_options[i];
            if (!option.element.starts_with(prefix))
                continue;
            if (perSectionOnly && !m_perSection[i])
                continue;
            option.value = m_defaults[i];
            option.line = 0;
        }
    }

    // The entry the client reads for the current tag in `section`: <x/>
    // only for flags and texts.
    const CatalogueEntry* Lookup(std::string_view section)
    {
        std::string_view tag = m_xml.Tag();
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing)
            tag.remove_suffix(1);
        const CatalogueEntry* entry = FindOption(section, tag);
        if (!entry || !entry->ReadBy(m_version))
            return nullptr;
        if (selfClosing && entry->kind != K::Flag && entry->kind != K::Text && entry->kind != K::TextList)
            return nullptr;
        return entry;
    }

    static std::string Normal(const CatalogueEntry& entry, const Value& value)
    {
        switch (entry.kind) {
        case K::Flag: return value.flag ? "1" : "0";
        case K::Integer:
        case K::IntegerList: return IntegerText(value.integer);
        case K::Real: return RealText(value.real);
        default: return value.text;
        }
    }

    void ReadDocument()
    {
        while (m_xml.NextTag()) {
            if (!m_xml.IsTag())
                continue;
            const std::string& tag = m_xml.Tag();
            if (tag == "/cc_config")
                return;
            if (tag == "log_flags")
                ReadSection("log_flags");
            else if (tag == "options")
                ReadSection("options");
            else if (tag != "log_flags/" && tag != "options/")
                m_xml.SkipElement();
        }
    }

    // A log_flags section starts from the defaults; an options section
    // empties the lists it clears.
    void ReadSection(std::string_view name)
    {
        const std::string prefix = std::string(name) + '.';
        if (name == "log_flags")
            Reset(prefix);
        else
            Reset(prefix, true);
        const std::string end = "/" + std::string(name);
        while (m_xml.NextTag()) {
            if (!m_xml.IsTag())
                continue;
            if (m_xml.Tag() == end)
                return;
            ReadElement(name);
        }
    }

    void ReadElement(std::string_view section)
    {
        const int line = m_xml.TagLine();
        const CatalogueEntry* entry = Lookup(section);
        if (!entry) {
            m_xml.SkipElement();
            return;
        }
        if (entry->name == "proxy_info")
            return ReadProxy(line);
        if (entry->name == "exclude_gpu")
            return ReadExclusion(line);
        if (entry->name == "coproc")
            return ReadCoproc(line);
        const Value value = m_xml.ParseEntry(*entry, CClientXmlReader::kTextCapacity);
        if (value.outcome != Outcome::Read) {
            // The client skips an element it could not read.
            m_xml.SkipElement();
            return;
        }
        if (!entry->UsedBy(m_version))
            return;
        std::string text = Normal(*entry, value);
        if (entry->name == "force_auth")
            std::transform(text.begin(), text.end(), text.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (entry->name == "rec_half_life_days" && value.real <= 0)
            text = RealText(10);
        if ((entry->name == "exclusive_app" || entry->name == "exclusive_gpu_app")
            && value.text.find("boinc") != std::string::npos)
            return;   // the client never waits for itself
        if (entry->IsRepeated())
            Append(Option(*entry), text, line);
        else
            Set(Option(*entry), text, line);
        if (entry->name == "exit_when_idle" && value.flag)
            Set(Option("options.report_results_immediately"), "1", line);
    }

    // The children of a structure: read by their kind, unknown ones and
    // text passed over, up to the end tag; false when the input ends first.
    bool ReadFields(std::string_view path, std::string_view end, std::size_t textCapacity, Fields& fields,
                    bool textIsTag = false)
    {
        while (m_xml.NextTag()) {
            if (!m_xml.IsTag() && !textIsTag)
                continue;
            if (m_xml.Tag() == end)
                return true;
            const CatalogueEntry* entry = Lookup(path);
            if (!entry)
                continue;
            if (entry->IsStructure()) {
                // A coprocessor's only structure.
                if (entry->name == "coproc_opencl" && m_xml.Tag() == "coproc_opencl")
                    m_xml.ReadOpenclProperties();
                else
                    m_xml.SkipElement();
                continue;
            }
            const Value value = m_xml.ParseEntry(*entry, textCapacity);
            const auto field = std::find_if(fields.begin(), fields.end(),
                                            [&](const auto& f) { return f.first == entry->name; });
            if (field == fields.end())
                continue;
            if (value.outcome == Outcome::Read) {
                field->second = Normal(*entry, value);
            } else if (KeptInBuffer(value.failure) && entry->kind == K::Text
                       && textCapacity == CClientXmlReader::kFixedTextCapacity && entry->name != "device_nums") {
                // A text read straight into the structure's own buffer keeps
                // what the client put there before it gave up: a tag found
                // instead of a value, a value without its end tag, as much
                // of a long one as fits.
                field->second = value.text;
            }
        }
        return false;
    }

    // Worked out once a structure: a file may hold many thousand of them.
    const Fields& DefaultFields(std::string_view path)
    {
        auto cached = m_defaultFields.find(path);
        if (cached == m_defaultFields.end()) {
            cached = m_defaultFields.emplace(std::string(path), Fields()).first;
            for (const CatalogueEntry* entry : SectionOptions(path)) {
                if (!entry->IsStructure() && entry->UsedBy(m_version))
                    cached->second.emplace_back(std::string(entry->name), DefaultText(*entry));
            }
        }
        return cached->second;
    }

    static std::string& Field(Fields& fields, std::string_view name)
    {
        return std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; })->second;
    }

    // Each proxy_info starts afresh; a named server or user turns its
    // switch on.
    void ReadProxy(int line)
    {
        static constexpr std::string_view kPath = "options.proxy_info";
        Fields fields = DefaultFields(kPath);
        ReadFields(kPath, "/proxy_info", CClientXmlReader::kFixedTextCapacity, fields, true);
        if (!Field(fields, "http_server_name").empty())
            Field(fields, "use_http_proxy") = "1";
        if (!Field(fields, "socks_server_name").empty())
            Field(fields, "use_socks_proxy") = "1";
        if (!Field(fields, "http_user_name").empty())
            Field(fields, "use_http_auth") = "1";
        for (const auto& [name, value] : fields)
            Set(Option(JoinPath(kPath, name)), value, line);
    }

    void ReadExclusion(int line)
    {
        static constexpr std::string_view kPath = "options.exclude_gpu";
        // Filled anew each time, in the strings of the last one.
        Fields& fields = m_exclusion;
        fields = DefaultFields(kPath);
        bool urlSeen = false, closed = false;
        // The URL is made canonical as it is read; note whether there was one.
        while (!closed && m_xml.NextTag()) {
            if (!m_xml.IsTag())
                continue;
            if ((closed = m_xml.Tag() == "/exclude_gpu"))
                break;
            const CatalogueEntry* entry = Lookup(kPath);
            if (!entry)
                continue;
            const Value value = m_xml.ParseEntry(*entry, CClientXmlReader::kTextCapacity);
            if (value.outcome != Outcome::Read)
                continue;
            if (entry->name == "url") {
                urlSeen = true;
                Field(fields, "url") = CanonicalUrl(value.text);
            } else {
                Field(fields, entry->name) = Normal(*entry, value);
            }
        }
        if (!closed || !urlSeen)
            return;
        if (std::strtoll(Field(fields, "device_num").c_str(), nullptr, 10) >= kMaxDevices)
            return;
        AppendStructure(Option(kPath), fields, line);
    }

    // A coprocessor needs a type; a second one of a type is refused.
    void ReadCoproc(int line)
    {
        static constexpr std::string_view kPath = "options.coproc";
        Fields fields = DefaultFields(kPath);
        if (!ReadFields(kPath, "/coproc", CClientXmlReader::kFixedTextCapacity, fields))
            return;
        const std::string type = Field(fields, "type");
        if (type.empty() || std::find(m_coprocTypes.begin(), m_coprocTypes.end(), type) != m_coprocTypes.end())
            return;
        m_coprocTypes.push_back(type);
        // Device numbers as the client takes them: blank-separated atoi.
        std::string& devices = Field(fields, "device_nums");
        std::string numbers;
        int count = 0;
        for (std::size_t at = 0; at < devices.size() && count < kMaxDevices;) {
            const std::size_t start = devices.find_first_not_of(' ', at);
            if (start == std::string::npos)
                break;
            const std::size_t stop = std::min(devices.find(' ', start), devices.size());
            numbers += (numbers.empty() ? "" : " ") + std::to_string(std::atoi(devices.substr(start, stop - start).c_str()));
            ++count;
            at = stop;
        }
        // The client's table holds each device's number at its index until
        // the file names one, and it uses as many as the count says: two
        // files that leave the same table read alike.
        const long long instances = std::clamp(std::atoll(Field(fields, "count").c_str()), 0LL, (long long)kMaxDevices);
        std::string table;
        std::size_t at = 0;
        for (long long i = 0; i < instances; ++i) {
            std::string number = std::to_string(i);
            if (at < numbers.size()) {
                const std::size_t stop = std::min(numbers.find(' ', at), numbers.size());
                number = numbers.substr(at, stop - at);
                at = stop + 1;
            }
            table += (table.empty() ? "" : " ") + number;
        }
        devices = table;
        AppendStructure(Option(kPath), fields, line);
    }

    CClientXmlReader m_xml;
    std::size_t m_textSize;
    ClientVersion m_version;
    std::vector<ReadOption> m_options;
    std::vector<std::string> m_defaults;
    std::vector<bool> m_perSection;
    NameMap<std::size_t> m_index;
    NameMap<Fields> m_defaultFields;
    Fields m_exclusion;   // the fields of the exclusion being read
    std::unordered_map<const CatalogueEntry*, ReadOption*> m_byEntry;
    std::vector<std::string> m_coprocTypes;
};

// Whether the option `element` ("options.exclusive_app") holds a value a
// line, as a list or a repeated structure does.
bool HoldsLines(std::string_view element)
{
    const std::size_t dot = element.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const CatalogueEntry* entry = FindOption(element.substr(0, dot), element.substr(dot + 1));
    return entry && entry->IsRepeated();
}

// A value for people: a list's values separated by " | ", a line break
// within one value as "\n".
QString Shown(const std::string& value, bool lines)
{
    if (value.empty())
        return QStringLiteral("nothing");
    QString text;
    // One line, and no byte of the file that a terminal would obey.
    for (const QChar c : QString::fromUtf8(value.data(), qsizetype(value.size()))) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            text += lines ? QStringLiteral(" | ") : QStringLiteral("\\n");
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            text += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    if (text.size() > 80)
        text = text.left(77) + QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

std::vector<ReadOption> ReadAsClient(std::string_view text)
{
    return CReading(text).Run();
}

namespace {

// A text from this size on is read on a thread of its own: each reading
// is a walk through the whole text, and readings share nothing but the
// catalogue, which nobody writes.
constexpr std::size_t kLargeText = 512 * 1024;

std::vector<ReadingChange> Differences(const std::vector<ReadOption>& first, const std::vector<ReadOption>& second)
{
    std::vector<ReadingChange> changes;
    // Both readings list the same options in the same order.
    for (std::size_t i = 0; i < first.size() && i < second.size(); ++i) {
        // A list of one empty entry (<alt_platform/>, which the client keeps
        // as an empty name) has the text of no entry: it has a line.
        const bool entries = first[i].value.empty() && second[i].value.empty()
                          && (first[i].line != 0) != (second[i].line != 0) && HoldsLines(first[i].element);
        if (first[i].value != second[i].value || entries)
            changes.push_back({first[i].element, first[i].line, first[i].value, second[i].value});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ReadingChange& a, const ReadingChange& b) { return a.line < b.line; });
    return changes;
}

} // namespace

std::future<std::vector<ReadOption>> StartReadingAsClient(std::string_view text)
{
    return std::async(text.size() >= kLargeText ? std::launch::async : std::launch::deferred, ReadAsClient, text);
}

std::vector<ReadingChange> CompareReadings(std::string_view before, std::string_view after)
{
    std::future<std::vector<ReadOption>> first = StartReadingAsClient(before);
    const std::vector<ReadOption> second = ReadAsClient(after);
    return Differences(first.get(), second);
}

std::vector<ReadingChange> CompareReadings(const std::vector<ReadOption>& before, std::string_view after)
{
    return Differences(before, ReadAsClient(after));
}

std::vector<ReadingChange> CompareReadings(const std::vector<ReadOption>& before, const std::vector<ReadOption>& after)
{
    return Differences(before, after);
}

QString DescribeChange(const ReadingChange& change)
{
    QString where = change.line > 0 ? QStringLiteral("line %1: ").arg(change.line) : QString();
    const bool lines = HoldsLines(change.element);
    QString before = Shown(change.before, lines), after = Shown(change.after, lines);
    // A list of one empty entry against none: the side with a line has it.
    if (lines && change.before.empty() && change.after.empty())
        (change.line > 0 ? before : after) = QStringLiteral("one empty name");
    return where + QString::fromStdString(change.element) + QStringLiteral(": the client reads ") + before
         + QStringLiteral(" now; after a save it reads ") + after;
}

Finding SaveChangeFinding(const ReadingChange& change)
{
    return {QString::fromStdString(change.element), Severity::Harmful,
            QStringLiteral("The editor cannot keep this as it is: the client reads %1 from the file now and %2 from the "
                           "file a save writes. Check the value before saving.")
                .arg(Shown(change.before, HoldsLines(change.element)), Shown(change.after, HoldsLines(change.element))),
            change.line};
}

} // namespace kestrova
