// MapRule: the 20-byte record, its JSON form and the sort order.

#include <string>
#include <vector>

#include "Game/App/Data/MapRule.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::map_rule_tests
{

using Game::JsonAccess;
using Game::MapRule;
using Game::TallyKind;
using quarn::Ref;

std::string Text(const Ref<MapRule>& rule)
{
    return "kind " + std::to_string(static_cast<int>(rule->get_Kind())) + " target " +
           std::to_string(rule->get_Target()) + " order " + std::to_string(rule->get_Order()) + " scale " +
           std::to_string(rule->get_Scale()) + " param " + std::to_string(rule->get_Param());
}

Ref<quarn::BinaryReader> ReaderOver(const std::vector<std::uint8_t>& bytes)
{
    auto data = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data->begin());
    return quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(data));
}

TEST(MapRule, ReadsAndWritesTheTwentyByteRecord)
{
    const std::vector<std::uint8_t> record = {
        0x00, 0x00, 0x00, 0x00,  // Kind 0
        0x05, 0x00, 0x00, 0x00,  // Target 5
        0x01, 0x00, 0x00, 0x00,  // Order 1
        0x00, 0x00, 0x80, 0x3F,  // Scale 1.0f
        0x00, 0x00, 0x00, 0x00,  // Param 0
        0x09, 0x00, 0x00, 0x00,  // Kind 9: the next record
        0xFF, 0xFF, 0xFF, 0xFF,  // Target -1
        0x02, 0x01, 0x00, 0x00,  // Order 258
        0x00, 0x00, 0x00, 0xC0,  // Scale -2.0f
        0x07, 0x00, 0x00, 0x80,  // Param -2147483641
    };
    Ref<quarn::BinaryReader> reader = ReaderOver(record);
    Ref<MapRule> first = MapRule::Read(reader);
    Ref<MapRule> second = MapRule::Read(reader);
    EXPECT_EQ(Text(first), "kind 0 target 5 order 1 scale 1.000000 param 0");
    EXPECT_EQ(Text(second), "kind 9 target -1 order 258 scale -2.000000 param -2147483641");

    auto stream = quarn::New<quarn::MemoryStream>();
    auto writer = quarn::New<quarn::BinaryWriter>(stream);
    first->Write(writer);
    second->Write(writer);
    Ref<quarn::Array<std::uint8_t>> written = stream->ToArray();
    EXPECT_EQ(std::vector<std::uint8_t>(written->begin(), written->end()), record);
}

TEST(MapRule, BadRecordsRaiseTheReadersError)
{
    struct Row
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Row rows[] = {
        {"kind 10", {0x0A, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
        {"kind -1", {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
        {"cut short", {0x01, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0}},
        {"empty", {}},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(Raises<quarn::IOException>([&] { MapRule::Read(ReaderOver(row.bytes)); })) << row.name;
}

TEST(MapRule, FromJson)
{
    struct Row
    {
        const char* json;
        const char* expected;
    };
    const Row rows[] = {
        {R"({"kind": "LongLocomotive"})", "kind 3 target 0 order 1 scale 1.000000 param 0"},
        {R"({"kind": "Bridge", "target": 12, "order": -4, "scale": 0.5, "param": 7})",
         "kind 9 target 12 order -4 scale 0.500000 param 7"},
        {R"({"kind": "None", "scale": 2})", "kind 0 target 0 order 1 scale 2.000000 param 0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(MapRule::FromJson(JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(row.json))))), row.expected)
            << row.json;
    for (const char* bad : {R"({"kind": "kind3"})", R"({"kind": "Kind10"})", R"({"kind": 3})", R"({})"})
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] {
            MapRule::FromJson(JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(bad))));
        })) << bad;
}

TEST(MapRule, SortsByKindThenOrder)
{
    auto rule = [](TallyKind kind, std::int32_t order) { return quarn::New<MapRule>(kind, order, 0, 0, 1.0f); };
    EXPECT_LT(MapRule::Compare(rule(TallyKind::Locomotive, 1), rule(TallyKind::Locomotive, 3)), 0);
    EXPECT_GT(MapRule::Compare(rule(TallyKind::Locomotive, 3), rule(TallyKind::Locomotive, 1)), 0);
    EXPECT_EQ(MapRule::Compare(rule(TallyKind::Locomotive, 3), rule(TallyKind::Locomotive, 3)), 0);
    EXPECT_LT(MapRule::Compare(rule(TallyKind::Line, 9), rule(TallyKind::Locomotive, 1)), 0) << "kind first";
    EXPECT_LT(MapRule::Compare(rule(TallyKind::None, INT32_MIN), rule(TallyKind::None, INT32_MAX)), 0) << "no overflow";
    EXPECT_GT(MapRule::Compare(rule(TallyKind::None, INT32_MAX), rule(TallyKind::None, -1)), 0);
}

}  // namespace GameTests::map_rule_tests
