// libFuzzer target over the game's JSON reader. The input is UTF-8 text; the
// reader may refuse it only with its two errors (the text ending early, a bad
// \u escape). What it reads must survive the rest of the JSON layer: the
// wrapped getters on every entry, a deep copy and a merge with itself, and
// writing: the text written for a tree, read again and written again, must
// not change any more (after the first round, where doubles written in
// whole-number form come back as integers).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonReader.h"
#include "Game/App/Json/JsonWriter.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace json_reader_fuzzer
{

void Fail(const char* what, const quarn::Ref<quarn::String>& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail ? detail->ToUtf8().c_str() : "");
    std::abort();
}

// Every getter of every entry: only the conversions' own errors may come out.
void ReadEveryValue(const quarn::Ref<quarn::Object>& tree)
{
    auto table = quarn::As<Game::JsonDict>(Game::JsonAccess::Wrap(tree));
    if (!table)
        return;
    for (quarn::Ref<quarn::String>& key : *table->GetKeys())
    {
        try
        {
            table->GetBool(key);
            table->GetString(key);
            table->GetColour(key);
            table->GetList(key);
            table->GetDict(key);
            table->GetInt(key, 0);
            table->GetFloat(key, 0.0f);
        }
        catch (const quarn::ManagedException& e)
        {
            if (!e.Is<quarn::OverflowException>() && !e.Is<quarn::FormatException>() &&
                !e.Is<quarn::InvalidCastException>())
                Fail("a getter raised", e.GetException()->ToString());
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        return true;
    }();
    (void)s_Started;

    quarn::Ref<quarn::String> text = quarn::Str(std::string_view(reinterpret_cast<const char*>(data), size));
    quarn::Ref<quarn::Object> tree;
    try
    {
        tree = Game::JsonReader::Parse(text);
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::EndOfStreamException>() && !e.Is<quarn::FormatException>())
            Fail("the reader raised", e.GetException()->ToString());
        return 0;
    }

    ReadEveryValue(tree);
    quarn::Ref<quarn::Object> copy = Game::JsonDict::DeepCopy(tree);
    if (auto table = quarn::As<Game::RawTable>(tree))
        Game::JsonDict::MergeTables(table, quarn::As<Game::RawTable>(copy));

    quarn::Ref<quarn::String> first = Game::JsonWriter::Serialize(tree);
    quarn::Ref<quarn::String> second = Game::JsonWriter::Serialize(Game::JsonReader::Parse(first));
    quarn::Ref<quarn::String> third = Game::JsonWriter::Serialize(Game::JsonReader::Parse(second));
    if (second->View() != third->View())
        Fail("written text does not read back", second);
    return 0;
}

}  // namespace json_reader_fuzzer
