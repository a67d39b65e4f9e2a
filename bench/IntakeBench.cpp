// What hostile clients cost the intake: a large document sent slowly must
// cost time in proportion to its size (not to the square of the number of
// pieces), and a document whose entities would expand is refused at once.
#include "engine/LumoTCPIPDocumentBuffer.h"
#include "platform/XmlDom.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A document of about `bytes` bytes, most of it item elements that end in "/>".
std::string LargeDocument(std::size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><request type=\"sale\"><data><items>";
    while (text.size() < bytes)
        text += "<item id=\"1\" price=\"10.00\"/>";
    return text + "</items></data></request></lumo>\r\n";
}

void FramingLargeDocumentInPieces(benchmark::State& state)
{
    const std::string document = LargeDocument(static_cast<std::size_t>(state.range(0)));
    const std::size_t piece = 1024;
    for (auto _ : state) {
        TLumoTCPIPDocumentBuffer buffer;
        std::string whole;
        for (std::size_t at = 0; at < document.size(); at += piece)
            buffer.Append(document.substr(at, piece), 0, whole);
        benchmark::DoNotOptimize(whole);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}
BENCHMARK(FramingLargeDocumentInPieces)->Arg(1 << 20)->Arg(4 << 20)->Arg(9 << 20)->Unit(benchmark::kMillisecond);

void RefusingEntityExpansion(benchmark::State& state)
{
    std::string document =
        "<?xml version=\"1.0\"?><!DOCTYPE lumo [<!ENTITY a \"" + std::string(20000, 'a') + "\">]><lumo>";
    for (int i = 0; i < 30000; ++i)
        document += "&a;";
    document += "</lumo>";
    for (auto _ : state) {
        platform::XmlDocument xml;
        benchmark::DoNotOptimize(xml.loadFromBytes(document));
    }
}
BENCHMARK(RefusingEntityExpansion)->Unit(benchmark::kMicrosecond);

}  // namespace
