// The checks of fiscal codes and VAT numbers and the amounts in words, each over a million
// values, reported as values per second (items_per_second). A quarter of the codes and numbers
// are wrong, so the check that asks the user runs too (answered by the quiet Ui, which shows
// nothing).
//
//   bench_parties [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QString>
#include <random>
#include <vector>

#include "parties/AmountWords.h"
#include "parties/FiscalChecks.h"
#include "runtime/Decimal.h"

namespace {

constexpr int kValues = 1'000'000;

const std::vector<QString>& fiscalCodes() {
    static const std::vector<QString> codes = [] {
        std::mt19937 rng(16);
        std::uniform_int_distribution<int> letter(0, 25), digit(0, 9);
        const char* layout = "LLLLLLDDLDDLDDD";  // surname, name, year, month, day, town
        std::vector<QString> out;
        out.reserve(kValues);
        for (int i = 0; i < kValues; ++i) {
            QString code;
            for (const char* p = layout; *p; ++p)
                code += QChar(*p == 'L' ? u'A' + letter(rng) : u'0' + digit(rng));
            const QChar control = parties::fiscalCodeControl(code);
            code += i % 4 == 3 ? QChar(u'A' + (control.unicode() - u'A' + 1) % 26) : control;
            out.push_back(code);
        }
        return out;
    }();
    return codes;
}

const std::vector<QString>& vatNumbers() {
    static const std::vector<QString> numbers = [] {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> digit(0, 9);
        std::vector<QString> out;
        out.reserve(kValues);
        for (int i = 0; i < kValues; ++i) {
            QString number;
            for (int k = 0; k < 10; ++k) number += QChar(u'0' + digit(rng));
            const int check = parties::vatNumberCheckDigit(number);
            number += QChar(u'0' + (i % 4 == 3 ? (check + 1) % 10 : check));
            out.push_back(number);
        }
        return out;
    }();
    return numbers;
}

// Kilogram quantities of a transfer document: up to a million kilograms, three decimals.
const std::vector<rt::Decimal>& quantities() {
    static const std::vector<rt::Decimal> values = [] {
        std::mt19937_64 rng(2017);
        std::uniform_int_distribution<long long> thousandths(0, 1'000'000'000LL);
        std::vector<rt::Decimal> out;
        out.reserve(kValues);
        for (int i = 0; i < kValues; ++i)
            out.push_back(rt::Decimal::fromInt(thousandths(rng)) / rt::Decimal::fromInt(1000));
        return out;
    }();
    return values;
}

void BM_CF_CHK(benchmark::State& state) {
    const auto& codes = fiscalCodes();
    for (auto _ : state) {
        int accepted = 0;
        for (const QString& code : codes) accepted += parties::CF_CHK(code);
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_PIVA_CHK(benchmark::State& state) {
    const auto& numbers = vatNumbers();
    for (auto _ : state) {
        int accepted = 0;
        for (const QString& number : numbers) accepted += parties::PIVA_CHK(number);
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_NUM2TXT(benchmark::State& state) {
    const auto& values = quantities();
    for (auto _ : state) {
        qsizetype length = 0;
        for (const rt::Decimal& v : values) length += parties::NUM2TXT(v, 3).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

}  // namespace

BENCHMARK(BM_CF_CHK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PIVA_CHK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NUM2TXT)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
