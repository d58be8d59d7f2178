// Reading a text with nested elements: ParseText (the walk that refuses
// nesting deeper than kMaxNesting, then TinyXML) against TinyXML's parse
// alone, for texts nested up to the limit, and ParseText's refusal of texts
// nested far deeper, which TinyXML alone would take minutes over or crash
// on. Likewise for attributes: texts of elements with kMaxAttributes each,
// which load, and one element with far more, which TinyXML alone would
// take minutes over. Time and the peak of heap memory in use during one
// parse, per byte of the text: both stay flat as the text grows.
#include "document/xmlnesting.h"
#include "document/xmltext.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Heap bytes in use, and the most in use since the last ResetPeak.
std::atomic<std::size_t> g_inUse{0};
std::atomic<std::size_t> g_peak{0};

void* Allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    const std::size_t now = g_inUse += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void Release(void* p) noexcept
{
    if (p) {
        g_inUse -= malloc_usable_size(p);
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

std::string Repeated(const std::string& part, int count)
{
    std::string out;
    out.reserve(part.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        out += part;
    return out;
}

// `blocks` runs of elements nested `depth` deep (the root counts), side by
// side in the root, each innermost element with a value.
std::string NestedBlocks(int depth, int blocks)
{
    const std::string block = Repeated("<e a=\"1\">\n", depth - 1) + "v" + Repeated("</e>\n", depth - 1);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n" + Repeated(block, blocks) + "</cc_config>\n";
}

// Elements nested `depth` deep and never closed.
std::string OnlyOpened(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n" + Repeated("<a>", depth - 1) + "\n";
}

// `count` attributes in one element, each on a line of its own.
std::string Attributes(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "\n  a" + std::to_string(i) + "=\"1\"";
    return out;
}

// Elements of `attributes` attributes each, about `bytes` of text in all.
std::string WideElements(int attributes, int bytes)
{
    const std::string element = "<e" + Attributes(attributes) + "/>\n";
    const int count = std::max(1, bytes / int(element.size()));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n" + Repeated(element, count) + "</cc_config>\n";
}

// Reports the time and the peak heap use per byte of `text`.
template <typename Parse>
void Measure(benchmark::State& state, const std::string& text, Parse parse)
{
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = g_inUse.load();
        g_peak = before;
        parse(text);
        peak = std::max(peak, g_peak.load() - before);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
    state.counters["peak_heap_per_byte"] = double(peak) / double(text.size());
}

void ParseTextAccepts(benchmark::State& state)
{
    const std::string text = NestedBlocks(int(state.range(0)), int(state.range(1)));
    Measure(state, text, [&](const std::string& t) {
        TiXmlDocument document;
        if (!kestrova::ParseText(document, t))
            state.SkipWithError("refused or malformed");
    });
}

void TinyXmlParses(benchmark::State& state)
{
    const std::string text = NestedBlocks(int(state.range(0)), int(state.range(1)));
    Measure(state, text, [&](const std::string& t) {
        TiXmlDocument document;
        document.Parse(t.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (document.Error())
            state.SkipWithError("malformed");
    });
}

// The walk alone, as ParseText runs it before TinyXML.
void WalkAlone(benchmark::State& state)
{
    std::string text = NestedBlocks(int(state.range(0)), int(state.range(1)));
    text.append(8, '\0');
    Measure(state, text, [&](const std::string& t) {
        if (kestrova::FindDeepNesting(t.c_str(), false, kestrova::kMaxNesting) != std::string::npos)
            state.SkipWithError("refused");
    });
}

void ParseTextRefuses(benchmark::State& state)
{
    const std::string text = OnlyOpened(int(state.range(0)));
    Measure(state, text, [&](const std::string& t) {
        TiXmlDocument document;
        std::string refusal;
        if (kestrova::ParseText(document, t, false, refusal) || refusal.empty())
            state.SkipWithError("not refused");
    });
}

void ParseTextAcceptsAttributes(benchmark::State& state)
{
    const std::string text = WideElements(int(state.range(0)), int(state.range(1)));
    Measure(state, text, [&](const std::string& t) {
        TiXmlDocument document;
        if (!kestrova::ParseText(document, t))
            state.SkipWithError("refused or malformed");
    });
}

void TinyXmlParsesAttributes(benchmark::State& state)
{
    const std::string text = WideElements(int(state.range(0)), int(state.range(1)));
    Measure(state, text, [&](const std::string& t) {
        TiXmlDocument document;
        document.Parse(t.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (document.Error())
            state.SkipWithError("malformed");
    });
}

void ParseTextRefusesAttributes(benchmark::State& state)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<cc_config>\n<options"
                            + Attributes(int(state.range(0))) + "/>\n</cc_config>\n";
    Measure(state, text, [&](const std::string& t) {
        TiXmlDocument document;
        std::string refusal;
        if (kestrova::ParseText(document, t, false, refusal) || refusal.empty())
            state.SkipWithError("not refused");
    });
}

// Attributes in each element, bytes: a client's few and the limit, in about
// 100 KB and 1 MB of text.
void WideSizes(benchmark::internal::Benchmark* b)
{
    for (const int attributes : {3, kestrova::kMaxAttributes}) {
        for (const int bytes : {100'000, 1'000'000})
            b->Args({attributes, bytes});
    }
}

// Depth, blocks: about 10 KB, 100 KB and 1 MB of text at each depth.
void NestedSizes(benchmark::internal::Benchmark* b)
{
    for (const int depth : {8, 64, kestrova::kMaxNesting}) {
        const int perBlock = 14 * depth;
        for (const int bytes : {10'000, 100'000, 1'000'000})
            b->Args({depth, std::max(1, bytes / perBlock)});
    }
}

} // namespace

BENCHMARK(ParseTextAccepts)->Apply(NestedSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(TinyXmlParses)->Apply(NestedSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(WalkAlone)->Apply(NestedSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseTextRefuses)->Arg(1'000)->Arg(10'000)->Arg(40'000)->Arg(400'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseTextAcceptsAttributes)->Apply(WideSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(TinyXmlParsesAttributes)->Apply(WideSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseTextRefusesAttributes)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
