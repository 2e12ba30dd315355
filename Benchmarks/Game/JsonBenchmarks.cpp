// The game's JSON reader parsing a 200 KB data file into its tree of managed
// objects, against RapidJSON's DOM parse of the same bytes, same run (the
// anchor: RapidJsonParse). The file is made here, shaped as the game's data
// tables are: a catalogue of records with names, numbers, flags, colours and
// nested lists, indented as a content tool writes it. Writing the tree back
// is measured too.
//
//   build-bench/Benchmarks/Game/GameBenchmarks --benchmark_filter=Json

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

#include "Game/App/Json/JsonReader.h"
#include "Game/App/Json/JsonWriter.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

constexpr std::size_t kFileSize = 200 * 1024;

std::string MakeDataFile()
{
    std::string text = "{\n  \"version\": 3,\n  \"records\": [\n";
    for (int i = 0; text.size() < kFileSize; ++i)
    {
        if (i > 0)
            text += ",\n";
        std::string n = std::to_string(i);
        text += "    {\n      \"id\": \"record_" + n + "\",\n      \"name\": \"Station " + n +
                " \\u00e9st\",\n      \"shape\": " + std::to_string(1 << (i % 10)) + ",\n      \"position\": [" +
                std::to_string(i * 7 % 1000) + ".25, -" + std::to_string(i * 13 % 800) + ".5],\n      \"weight\": 0." +
                std::to_string(1000 + i % 9000) + ",\n      \"interchange\": " + (i % 3 == 0 ? "true" : "false") +
                ",\n      \"colour\": [" + std::to_string(i % 256) + ", 128, 64],\n      \"lines\": [" +
                std::to_string(i % 7) + ", " + std::to_string(i % 5) + ", " + std::to_string(i % 3) +
                "],\n      \"note\": null\n    }";
    }
    return text + "\n  ]\n}\n";
}

const std::string& DataFile()
{
    static const std::string text = MakeDataFile();
    return text;
}

void JsonReaderParse(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    quarn::Ref<quarn::String> text = quarn::Str(DataFile());
    for (auto _ : state)
    {
        quarn::Ref<quarn::Object> tree = Game::JsonReader::Parse(text);
        benchmark::DoNotOptimize(tree.Get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataFile().size()));
}
BENCHMARK(JsonReaderParse)->Unit(benchmark::kMicrosecond);

void RapidJsonParse(benchmark::State& state)
{
    const std::string& text = DataFile();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataFile().size()));
}
BENCHMARK(RapidJsonParse)->Unit(benchmark::kMicrosecond);

void JsonWriterSerialize(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    quarn::Ref<quarn::Object> tree = Game::JsonReader::Parse(quarn::Str(DataFile()));
    for (auto _ : state)
    {
        quarn::Ref<quarn::String> text = Game::JsonWriter::Serialize(tree);
        benchmark::DoNotOptimize(text.Get());
    }
}
BENCHMARK(JsonWriterSerialize)->Unit(benchmark::kMicrosecond);

}  // namespace
