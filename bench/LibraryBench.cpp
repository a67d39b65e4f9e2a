// A sale of a few hundred items turns every amount into text and back and
// every item name into the printer's code page; these must stay cheap.
#include "library/CZCnvStr.h"
#include "library/FloatFce.h"
#include "library/POSAGlProcs.h"
#include "library/WordWrapManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Steps of 7919 * 13 = 102947 give 127 raw values from -6500000 to 6471322, so both signs occur
// and the low digits change from one amount to the next.
std::vector<Currency> Amounts()
{
    std::vector<Currency> amounts;
    for (std::int64_t raw = -500000; raw <= 500000; raw += 7919)
        amounts.push_back(Currency::fromRaw(raw * 13));
    return amounts;
}

void AmountToText(benchmark::State& state)
{
    // Built before the timed loop, so making the amounts is not measured.
    const auto amounts = Amounts();
    for (auto _ : state)
        for (const Currency& amount : amounts)
            benchmark::DoNotOptimize(CurrToStrDot(amount));
    // One iteration converts the whole set, so the rate is per amount: iterations times 127.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(amounts.size()));
}
BENCHMARK(AmountToText);

void TextToAmount(benchmark::State& state)
{
    // The texts come from CurrToStrDot, so the parser reads just the form its counterpart writes.
    std::vector<std::string> texts;
    for (const Currency& amount : Amounts())
        texts.push_back(CurrToStrDot(amount));
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(StrDotToCurr(text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(TextToAmount);

void RoundAmounts(benchmark::State& state)
{
    const auto amounts = Amounts();
    for (auto _ : state)
        for (const Currency& amount : amounts)
            benchmark::DoNotOptimize(RoundCurrency(rmHalfAwayFromZero, 2, amount));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(amounts.size()));
}
BENCHMARK(RoundAmounts);

void ItemNameToMJK(benchmark::State& state)
{
    // "Příliš žluťoučký kůň" in 1250, repeated to a full receipt line.
    std::string line;
    // Whole phrases of 21 bytes are added until 200 is reached: ten of them, 210 bytes. The
    // escapes keep the bytes in 1250 whatever the source file's encoding.
    while (line.size() < 200)
        line += "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 ";
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertCodePage(line, cp1250, cpMJK));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(ItemNameToMJK);

void WrapNote(benchmark::State& state)
{
    std::string note;
    while (note.size() < 2000)
        note += "dodaci podminky plati podle smlouvy ";
    // One manager serves all iterations, so its construction is not timed.
    TWordWrapManager manager(40);
    for (auto _ : state) {
        manager.WrapText(note);
        benchmark::DoNotOptimize(manager.Lines.data());
    }
}
BENCHMARK(WrapNote);

}  // namespace
