// The engine formatter against snprintf on the same values, each producing a std::string.
#include "Corvane/Core/Base/Format.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <type_traits>

namespace
{

// The benchmarks cycle through the table by index modulo this size, so successive calls format
// different values.
constexpr size_t kValues = 256;

const std::array<int, kValues>& Ints()
{
    static const auto values = []
    {
        std::array<int, kValues> a{};
        std::mt19937 rng(7);
        // The number of digits to keep at most. With 4, the loop divides five times and 123456789
        // becomes 1234; with 0, nine divisions leave 0. This mixes short and long numbers, which
        // plain random integers would rarely do.
        std::uniform_int_distribution<int> magnitude(0, 9);
        for (int& v : a)
        {
            int x = static_cast<int>(rng() % 1000000000u);
            for (int d = magnitude(rng); d < 9; ++d)
                x /= 10;
            v = (rng() & 1) ? -x : x;
        }
        return a;
    }();
    return values;
}

// Positive values from about 1e-6 to 1e8, built once from a fixed seed, so each run formats the
// same numbers.
const std::array<float, kValues>& Floats()
{
    static const auto values = []
    {
        std::array<float, kValues> a{};
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
        std::uniform_int_distribution<int> exponent(-6, 7);
        for (float& v : a)
        {
            v = mantissa(rng);
            for (int e = exponent(rng); e > 0; --e)
                v *= 10;
            for (int e = exponent(rng); e < 0; ++e)
                v /= 10;
        }
        return a;
    }();
    return values;
}

// snprintf returns the length it needed, which is used here as the string's length. A format must
// therefore succeed and fit the buffer with its terminator; 512 bytes leave room for the 309
// integer digits %f can print for the largest double.
std::string Snprintf(const char* format, double v)
{
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf, static_cast<size_t>(n));
}

std::string Snprintf(const char* format, int v)
{
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf, static_cast<size_t>(n));
}

// Has no general definition, so only the int and float specialisations below can be used.
template <class T> const std::array<T, kValues>& Values();
template <> const std::array<int, kValues>& Values<int>()
{
    return Ints();
}
template <> const std::array<float, kValues>& Values<float>()
{
    return Floats();
}

template <class T> void BM_Engine(benchmark::State& state, const char* format)
{
    // Fetched before the loop, so generating the table is not timed. Both benchmarks start at
    // index 0 and see the same sequence.
    const auto& values = Values<T>();
    size_t i = 0;
    for (auto _ : state)
    {
        std::string s = base::StrFormat(format, values[i++ % kValues]);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class T> void BM_Snprintf(benchmark::State& state, const char* format)
{
    const auto& values = Values<T>();
    size_t i = 0;
    for (auto _ : state)
    {
        const T v = values[i++ % kValues];
        std::string s;
        // The cast picks the double overload and changes no value, as a float passed to a variadic
        // function is promoted to double anyway.
        if constexpr (std::is_same_v<T, float>)
            s = Snprintf(format, static_cast<double>(v));
        else
            s = Snprintf(format, v);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}

// CORVANE_FORMAT_PAIR pastes Int or Float onto BM_Engine and BM_Snprintf, so these wrappers give
// each template instance a name of that form.
void BM_EngineInt(benchmark::State& state, const char* format)
{
    BM_Engine<int>(state, format);
}
void BM_SnprintfInt(benchmark::State& state, const char* format)
{
    BM_Snprintf<int>(state, format);
}
void BM_EngineFloat(benchmark::State& state, const char* format)
{
    BM_Engine<float>(state, format);
}
void BM_SnprintfFloat(benchmark::State& state, const char* format)
{
    BM_Snprintf<float>(state, format);
}

// Each case runs the engine and snprintf back to back, for a side-by-side ratio.
#define CORVANE_FORMAT_PAIR(T, name, format)                                                                 \
    BENCHMARK_CAPTURE(BM_Engine##T, name, format);                                                           \
    BENCHMARK_CAPTURE(BM_Snprintf##T, name, format)

CORVANE_FORMAT_PAIR(Int, d, "%d");
// The sign counts towards the width: -42 becomes -0042.
CORVANE_FORMAT_PAIR(Int, zero_fill, "%05d");
// The width includes the prefix, so 255 becomes 0x000000ff; a negative value prints as its
// unsigned bit pattern.
CORVANE_FORMAT_PAIR(Int, hex, "%#010x");
CORVANE_FORMAT_PAIR(Int, item_name, "item%d");
// The table's range takes %g through both notations: it switches to an exponent below 1e-4 and
// from 1e6 upwards.
CORVANE_FORMAT_PAIR(Float, g, "%g");
CORVANE_FORMAT_PAIR(Float, e, "%e");
CORVANE_FORMAT_PAIR(Float, f, "%f");
// The width is a minimum: 3.14159 is padded to eight characters, while 12345678 prints as
// 12345678.00 and takes eleven.
CORVANE_FORMAT_PAIR(Float, width_2f, "%8.2f");

} // namespace
