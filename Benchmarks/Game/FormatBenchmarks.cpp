// StringBuilderExt::AppendFormat writing five int32 values into a builder
// reused for every record (as the game writes its recorded actions), against
// std::to_chars writing the same values and separators into a char buffer.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>

#include "Game/Foundation/StringBuilderExt.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

// Values of the sizes recorded actions carry: ids, coordinates, counts.
constexpr std::int32_t kValues[5] = {7, -1234, 56789, 3, -42};

void AppendFormatFiveInts(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    auto text = quarn::New<quarn::StringBuilder>(64);
    quarn::Ref<quarn::String> format = quarn::Str("{0} {1} {2} {3} {4}");
    std::int32_t shift = 0;
    for (auto _ : state)
    {
        text->Clear();
        Game::StringBuilderExt::AppendFormat(text, format, kValues[0] + shift, kValues[1], kValues[2], kValues[3],
                                             kValues[4]);
        benchmark::DoNotOptimize(text->View().data());
        shift ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AppendFormatFiveInts);

void ToCharsFiveInts(benchmark::State& state)
{
    char buffer[64];
    std::int32_t shift = 0;
    for (auto _ : state)
    {
        char* at = buffer;
        for (int i = 0; i < 5; ++i)
        {
            if (i > 0)
                *at++ = ' ';
            at = std::to_chars(at, buffer + sizeof buffer, kValues[i] + (i == 0 ? shift : 0)).ptr;
        }
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        shift ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ToCharsFiveInts);

}  // namespace
