// StationDefinition, ShapeRule and the shape names: the binary records as
// annotated goldens, their JSON forms and the name table.

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Simulation/Map/ShapeNames.h"
#include "Game/Simulation/Map/ShapeRule.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::station_definition_tests
{

using Game::JsonAccess;
using Game::JsonDict;
using Game::ShapeNames;
using Game::ShapeRule;
using Game::StationDefinition;
using quarn::Ref;

// Takes the literal through the parser and the dictionary access, so that the FromJson tests start
// from parsed JSON and not from a dictionary built by hand.
Ref<JsonDict> Json(const char* text)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(text)));
}

// Puts all the fields into one line, so a single comparison covers the whole definition and a
// failure shows every value. std::to_string prints floats with six decimals, which is why the
// expected texts read 120.500000. A missing label shows as <null>, apart from an empty one.
std::string Text(const Ref<StationDefinition>& d)
{
    std::string out = "label " + Utf8(d->GetLabel()) + " shape " + std::to_string(d->GetShape());
    out += d->HasPosition() ? " at " + std::to_string(d->GetPosition().x) + "," + std::to_string(d->GetPosition().y)
                            : " anywhere";
    return out + " rotation " + std::to_string(d->GetRotation()) + (d->GetHideShape() ? " hidden" : " shown");
}

// The rule's counterpart of the text above: four fields in the order of the record, with the
// weight in six decimals.
std::string Text(const Ref<ShapeRule>& r)
{
    return "mask " + std::to_string(r->GetShapeMask()) + " weight " + std::to_string(r->GetWeight()) + " max " +
           std::to_string(r->GetMaxCount()) + " from " + std::to_string(r->GetFromDay());
}

TEST(StationDefinition, ReadsAndWritesItsRecordWithAndWithoutAPosition)
{
    const Bytes placed = Cat({
        TextBytes("Bank"),  // label
        I32(4),             // shape: square
        Flag(true),         // a position follows
        F32(120.5f),        // x
        F32(-40.0f),        // y
        F32(45.0f),         // rotation
        Flag(true),         // hide shape
    });
    const Bytes free = Cat({
        TextBytes(""),  // label: empty, kept empty
        I32(256),       // shape: star
        Flag(false),    // no position: the rotation follows at once
        F32(90.0f),     // rotation
        Flag(false),    // shown
    });
    // Both records go into one stream because their length varies with the label and the position.
    // If the first read took a byte too many or too few, the second would start in the wrong place
    // and its text would differ.
    Ref<quarn::BinaryReader> reader = ReaderOver(Cat({placed, free}));
    Ref<StationDefinition> first = StationDefinition::Read(reader);
    Ref<StationDefinition> second = StationDefinition::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(Text(first), "label Bank shape 4 at 120.500000,-40.000000 rotation 45.000000 hidden");
    EXPECT_EQ(Text(second), "label  shape 256 anywhere rotation 90.000000 shown");
    // Writing back must give the same bytes, which also proves that no position is written when
    // the flag is false.
    EXPECT_EQ(Written([&](auto w) { first->Write(w); }), placed);
    EXPECT_EQ(Written([&](auto w) { second->Write(w); }), free);

    // A definition made in code without a label writes the empty text.
    auto unnamed = quarn::New<StationDefinition>();
    EXPECT_EQ(Written([&](auto w) { unnamed->Write(w); }),
              Cat({TextBytes(""), I32(0), Flag(false), F32(0), Flag(false)}));
    // The record stops after the shape, so the read fails at the position flag. A cut record
    // raises and does not come back half filled with defaults.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([&] {
        StationDefinition::Read(ReaderOver(Cat({TextBytes("A"), I32(1)})));
    }));
}

TEST(StationDefinition, FromJson)
{
    struct Row
    {
        const char* json;
        const char* expected;
    };
    // Just the shape is required. Its name ignores case, and an unknown one such as "comet" gives
    // 0 without an error. A position uses its first two numbers and ignores a third. An absent
    // label stays null, an absent rotation is 0 and an absent hideShape means shown.
    const Row rows[] = {
        {R"({"shape": "circle"})", "label <null> shape 1 anywhere rotation 0.000000 shown"},
        {R"({"shape": "TRIANGLE", "label": "Oval", "position": [10, 20.5], "rotation": 30, "hideShape": true})",
         "label Oval shape 2 at 10.000000,20.500000 rotation 30.000000 hidden"},
        {R"({"shape": "comet", "position": [1, 2, 3]})",
         "label <null> shape 0 at 1.000000,2.000000 rotation 0.000000 shown"},
        {R"({"shape": "Special", "hideShape": false})", "label <null> shape 1016 anywhere rotation 0.000000 shown"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(StationDefinition::FromJson(Json(row.json))), row.expected) << row.json;
    // The four rejected forms: no shape, a shape that is a number and not a name, a position with
    // fewer than two numbers, and a position that is not a list. An unknown name is let through, a
    // wrong type is not.
    for (const char* bad : {R"({})", R"({"shape": 4})", R"({"shape": "square", "position": [1]})",
                            R"({"shape": "square", "position": 7})"})
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { StationDefinition::FromJson(Json(bad)); })) << bad;
}

TEST(ShapeRule, ReadsAndWritesItsSixteenBytes)
{
    // The mask joins shapes bit by bit: 7 is 1 + 2 + 4. Four fields of four bytes make the
    // sixteen.
    const Bytes record = Cat({
        I32(7),     // shape mask: the basic shapes
        F32(2.5f),  // weight
        I32(-1),    // no limit
        I32(14),    // from day 14
    });
    // Checks the constant against the hand-built record first, so a field added to one and not to
    // the other shows up here before any reading.
    ASSERT_EQ(record.size(), static_cast<std::size_t>(ShapeRule::kRecordSize));
    Ref<quarn::BinaryReader> reader = ReaderOver(record);
    Ref<ShapeRule> rule = ShapeRule::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 0);
    EXPECT_EQ(Text(rule), "mask 7 weight 2.500000 max -1 from 14");
    EXPECT_EQ(Written([&](auto w) { rule->Write(w); }), record);
}

TEST(ShapeRule, FromJson)
{
    struct Row
    {
        const char* json;
        const char* expected;
    };
    // An absent maxCount or fromDay becomes -1, while an absent weight becomes 0. A maxCount of 0
    // in the JSON is kept as 0, so "none at all" stays distinct from "no limit". Names may stand
    // for groups: "basic" gives the mask 7.
    const Row rows[] = {
        {R"({"shape": "star"})", "mask 256 weight 0.000000 max -1 from -1"},
        {R"({"shape": "drop", "weight": 0.75, "maxCount": 0, "fromDay": 3})", "mask 512 weight 0.750000 max 0 from 3"},
        {R"({"shape": "basic", "maxCount": 2})", "mask 7 weight 0.000000 max 2 from -1"},
        {R"({"shape": "nothing", "weight": 1})", "mask 0 weight 1.000000 max -1 from -1"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(ShapeRule::FromJson(Json(row.json))), row.expected) << row.json;
    // The shape is the one key a rule cannot do without; the first row above shows that the other
    // three may be missing.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([] { ShapeRule::FromJson(Json(R"({"weight": 1})")); }));
}

TEST(ShapeNames, TwelveNamesInTheirOrderIgnoringCase)
{
    // Ten single bits and two groups: 7 covers the first three, and 1016 is the sum of the other
    // seven, 8 up to 512. The groups share no bit. The table is compared by index, so a new name
    // has to be entered here at the same place.
    const std::int32_t values[] = {1, 2, 4, 7, 8, 16, 32, 64, 128, 256, 512, 1016};
    ASSERT_EQ(Game::MapDataKeys::kShapeNames.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i)
    {
        const Game::MapDataKeys::ShapeName& entry = Game::MapDataKeys::kShapeNames[i];
        EXPECT_EQ(entry.value, values[i]) << entry.name;
        std::string upper(entry.name);
        // This arithmetic holds for the letters a to z only: 's' becomes 'S', but a digit, a space
        // or a capital in a table name would turn into another character and the lookup would
        // miss.
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(ShapeNames::FromName(quarn::Str(upper), nullptr), values[i]) << upper;
    }
    // The same lookup has to work in constant expressions, again ignoring case; otherwise the test
    // does not compile.
    static_assert(Game::MapDataKeys::ShapeValueOf("Diamond") == 16);
    EXPECT_EQ(ShapeNames::FromName(quarn::Str(""), nullptr), 0);
    // Names match as a whole: "circles" begins with a known name and still gives 0.
    EXPECT_EQ(ShapeNames::FromName(quarn::Str("circles"), nullptr), 0);
    // A null name is an error, unlike an unknown one, which quietly gives 0.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([] { ShapeNames::FromName(nullptr, quarn::Str("A rule")); }));
}

}  // namespace GameTests::station_definition_tests
