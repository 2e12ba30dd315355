// The stored render state of a pass, its tag maps and the two shared stored
// forms they use (property names and string maps).

#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShaderState.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace shader_state_tests
{
using namespace stored_form_test;

// Compares the bytes that render states, tag maps, string maps and property names write with bytes
// laid out by hand, then reads such bytes back. Older or narrower layouts are played by local
// structs that are written first and read into the current type, which shows what a missing field
// leaves behind. Names are held in memory as registry numbers but stored as text, so several tests
// go through the tag and property registries on both sides.
class ShaderStateStoredForm : public StoredFormTest
{
};

// A value written as fixed: the float, then "<noninit>" as its name.
void FixedValue(Bytes& bytes, float value)
{
    bytes.Float(value).String("<noninit>");
}

// The version-1 layout: one blend state held in the state itself.
struct StateVersion1
{
    // The macro is given the current type's name, so what this struct writes is taken for an old
    // SerializedShaderState and not for a separate type.
    DECLARE_SERIALIZE(SerializedShaderState)
    core::string m_Name;
    // The values from here to colMask are the ones the version 1 test expects in rtBlend[0]. Keep
    // the two in step.
    SerializedShaderFloatValue srcBlend{5.0f};
    SerializedShaderFloatValue destBlend{10.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    // Differs from the current default of 15, so a mask that was read can be told from one that
    // was left alone.
    SerializedShaderFloatValue colMask{7.0f};
    // Not stored itself. It decides whether colMask is part of the layout, which gives two version
    // 1 layouts from one struct.
    bool withColMask = true;
    SerializedShaderFloatValue zTest{4.0f};
    std::int32_t gpuProgramID = 33;
};

template <class TransferFunction>
void StateVersion1::Transfer(TransferFunction& transfer)
{
    // The reader chooses the old blend layout by this number, so it must stay 1 even when the
    // current type moves on.
    transfer.SetVersion(1);
    TRANSFER(m_Name);
    TRANSFER(srcBlend);
    TRANSFER(destBlend);
    TRANSFER(srcBlendAlpha);
    TRANSFER(destBlendAlpha);
    TRANSFER(blendOp);
    TRANSFER(blendOpAlpha);
    if (withColMask)
        TRANSFER(colMask);
    TRANSFER(zTest);
    TRANSFER(gpuProgramID);
}

TEST_F(ShaderStateStoredForm, AVersion2StateIsStoredFieldByFieldWithFixedValuesNamedNoninit)
{
    SerializedShaderState state;
    state.m_Name = "Base";
    // Only the first target is changed. The other targets then show the defaults in the bytes:
    // source 1, destination 0, source alpha 1, colour mask 15 and zeros between.
    state.rtBlend[0].srcBlend.val = 5;
    state.rtBlend[0].destBlend.val = 10;
    // Binding a property gives this value a name, so its stored text is "_ZTest" and not
    // "<noninit>". The number 4 is stored all the same.
    state.zTest.name.index = ShaderPropertyId("_ZTest");
    state.zTest.val = 4;
    state.culling.val = 2;
    state.gpuProgramID = 7;
    state.m_LOD = 200;
    state.lighting = true;
    state.m_Tags.tags.Set(ShaderTag::GetID("RenderType"), ShaderTag::GetID("Opaque"));
    // Set after RenderType and spelled "Queue", yet stored first and as "QUEUE". The tag registry
    // ignores case and keeps one spelling per tag.
    state.m_Tags.tags.Set(ShaderTag::GetID("Queue"), ShaderTag::GetID("Geometry"));

    Bytes expected;
    expected.String("Base");
    // Each target adds seven values in this order, without a count before them, because the
    // targets are separate fields and not an array.
    for (int target = 0; target < kShaderStateBlendTargetCount; ++target)
    {
        FixedValue(expected, target == 0 ? 5.0f : 1.0f);   // srcBlend
        FixedValue(expected, target == 0 ? 10.0f : 0.0f);  // destBlend
        FixedValue(expected, 1);                           // srcBlendAlpha
        for (int i = 0; i < 3; ++i)                        // destBlendAlpha, blendOp, blendOpAlpha
            FixedValue(expected, 0);
        FixedValue(expected, 15);  // colMask
    }
    expected.Byte(0).Pad(3);                  // rtSeparateBlend, aligned
    expected.Float(4).String("_ZTest");       // zTest bound to a property
    FixedValue(expected, 0);                  // zWrite
    FixedValue(expected, 2);                  // culling
    // 3 + 12 + 3 + 3 = 21 values in a row. They all keep the default 0, so this loop would not
    // notice two of them trading places.
    for (int i = 0; i < 3 + 12 + 3 + 3; ++i)  // offsets, alpha to mask, stencil sets and masks, fog values
        FixedValue(expected, 0);
    for (int i = 0; i < 4; ++i)  // fogColor x, y, z, w
        FixedValue(expected, 0);
    // A vector value stores its four components first, each with a name, and its own name last.
    expected.String("<noninit>");  // fogColor's own name
    expected.Word(0).Word(7);      // fogMode, gpuProgramID
    expected.Word(2);              // two tags, "QUEUE" (the registry's spelling) first
    expected.String("QUEUE").String("Geometry");
    expected.String("RenderType").String("Opaque");
    expected.Word(200);       // m_LOD
    expected.Byte(1).Pad(3);  // lighting, aligned
    EXPECT_EQ(ToVector(Write(state)), expected.Get());

    SerializedShaderState read;
    // Reads the bytes laid out by hand and not the output of Write, so a mistake made the same way
    // in both directions cannot hide.
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, expected.Array()));
    EXPECT_EQ(read.zTest.name.index, ShaderPropertyId("_ZTest"));
    EXPECT_EQ(read.zTest.val, 4.0f);
    EXPECT_EQ(read.zWrite.name.index, -1) << "\"<noninit>\" reads back as unset";
    EXPECT_EQ(read.m_Tags.tags.Find(ShaderTag::GetID("QUEUE")), ShaderTag::GetID("Geometry"));
    ExpectRoundTripThroughEveryReader(state);
}

TEST_F(ShaderStateStoredForm, TheTypeTreeHasVersion2EightBlendFieldsAndTwoAlignedFlags)
{
    SerializedShaderState state;
    const std::string shape = TypeTreeShape(TreeOfValue(state, "SerializedShaderState"), kShapeVersion | kShapeAlign);
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. The shape is printed on failure.
    EXPECT_EQ(shape.rfind("SerializedShaderState Base v2\n  string m_Name\n    Array Array align\n", 0), 0u) << shape;
    for (int i = 0; i < kShaderStateBlendTargetCount; ++i)
        EXPECT_NE(shape.find("  SerializedShaderRTBlendState rtBlend" + std::to_string(i) + "\n"), std::string::npos);
    // Naming zTest right after the flag pins the order as well: the flag is aligned before the
    // four-byte float that follows.
    EXPECT_NE(shape.find("  bool rtSeparateBlend align\n  SerializedShaderFloatValue zTest\n"), std::string::npos);
    EXPECT_NE(shape.find("  SerializedTagMap m_Tags\n    map tags\n      Array Array\n"), std::string::npos);
    const std::string end = "  int m_LOD\n  bool lighting align\n";
    // Compares the tail of the shape, so a field added after lighting fails here.
    EXPECT_EQ(shape.substr(shape.size() - end.size()), end) << shape;
}

TEST_F(ShaderStateStoredForm, AVersion1StateReadsItsBlendIntoTheFirstTarget)
{
    struct Case
    {
        const char* name;
        bool withColMask;
        float expectedColMask;
    };
    // With the field present the stored 7 arrives. Without it the current default 15 stays, not 0.
    const Case cases[] = {{"with colMask", true, 7}, {"without colMask", false, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StateVersion1 stored;
        stored.m_Name = "Old";
        stored.withColMask = c.withColMask;
        SerializedShaderState state;
        // Set to true so that the false expected below can only come from the read, which clears
        // the flag because version 1 has a single blend state.
        state.rtSeparateBlend = true;
        CheckedReadFrom(state, stored, "SerializedShaderState");
        const SerializedShaderRTBlendState& blend = state.rtBlend[0];
        EXPECT_EQ(state.m_Name, core::string("Old"));
        const float values[] = {blend.srcBlend.val,       blend.destBlend.val, blend.srcBlendAlpha.val,
                                blend.destBlendAlpha.val, blend.blendOp.val,   blend.blendOpAlpha.val,
                                blend.colMask.val};
        const std::vector<float> expected = {5, 10, 1, 0, 0, 0, c.expectedColMask};
        // Comparing whole vectors prints all seven numbers when one is wrong.
        EXPECT_EQ(std::vector<float>(std::begin(values), std::end(values)), expected);
        EXPECT_FALSE(state.rtSeparateBlend);
        EXPECT_EQ(state.rtBlend[1].srcBlend.val, 1.0f) << "the other targets keep their defaults";
        EXPECT_EQ(state.rtBlend[7].colMask.val, 15.0f);
        EXPECT_EQ(state.zTest.val, 4.0f) << "fields after the blend read as in version 2";
        EXPECT_EQ(state.gpuProgramID, 33);
    }
}

struct TagMapCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<std::pair<std::string, std::string>> expected;
};

// Reading merges: a stored tag is added or replaces the value of the same tag, and tags that are
// not stored survive. String maps differ, as there the first value of a key wins.
TEST_F(ShaderStateStoredForm, ATagMapAddsToTheMapItReadsInto)
{
    // The map already holds LIGHTMODE = Vertex.
    const TagMapCase cases[] = {
        {"a new tag joins", {{"Queue", "Transparent"}}, {{"LIGHTMODE", "Vertex"}, {"QUEUE", "Transparent"}}},
        {"a present tag takes the stored value", {{"lightmode", "ALWAYS"}}, {{"LIGHTMODE", "ALWAYS"}}},
        {"nothing stored changes nothing", {}, {{"LIGHTMODE", "Vertex"}}},
    };
    for (const TagMapCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        // The count comes first, then one name and value pair per tag, so an empty list is just a
        // zero word.
        bytes.Word(std::uint32_t(c.stored.size()));
        for (const auto& [name, value] : c.stored)
            bytes.String(name).String(value);
        SerializedTagMap map;
        map.tags.Set(GetPredefinedShaderTagID(kTagLightMode), GetPredefinedShaderTagID(kTagVertex));
        ASSERT_TRUE(ReadStored<BinaryReadTransfer>(map, bytes.Array()));
        std::vector<std::pair<std::string, std::string>> read;
        // Registry numbers are turned back into text, which shows that "lightmode" found the
        // existing LIGHTMODE entry and did not make a second one.
        for (const auto& [name, value] : map.tags.GetEntries())
            read.emplace_back(ShaderTag::GetName(name).c_str(), ShaderTag::GetName(value).c_str());
        EXPECT_EQ(read, c.expected);
    }
}

// A record whose tag map field is missing from the stored layout.
struct NoTags
{
    // Answers with the real record's type name so that the reader accepts the layout. Transfer
    // hands over nothing, which leaves the layout without fields.
    static const char* GetTypeString() { return "SerializedTagMap"; }
    template <class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

TEST_F(ShaderStateStoredForm, ATagMapMissingFromTheStoredLayoutIsLeftAlone)
{
    SerializedTagMap map;
    // Filled before the read, since an empty map could not show whether it was left alone or
    // cleared.
    map.tags.Set(GetPredefinedShaderTagID(kTagQueue), ShaderTag::GetID("Overlay"));
    NoTags stored;
    CheckedReadFrom(map, stored, "SerializedTagMap");
    ASSERT_EQ(map.tags.GetCount(), 1u);
    EXPECT_EQ(map.tags.Find(GetPredefinedShaderTagID(kTagQueue)), ShaderTag::GetID("Overlay"));
}

// Lets a bare string map go through Write and ReadStored, which need an object with a Transfer
// method. It only points at the map, so the map must outlive it, and later changes to the map are
// seen by the next write.
struct StringMapHolder
{
    StringMap* map;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStringMap(*map, "map", transfer);
    }
};

TEST_F(ShaderStateStoredForm, StringMapsReadWithTheFirstKeyWinningAndWriteInByteOrder)
{
    Bytes bytes;
    // Three pairs are announced but "b" comes twice, so two keys remain and "second" is dropped.
    bytes.Word(3).String("b").String("first").String("a").String("x").String("b").String("second");
    StringMap map;
    StringMapHolder holder{&map};
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(holder, bytes.Array()));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[core::string("b")], core::string("first"));

    map[core::string("ab")] = core::string("y");
    Bytes written;
    // "a" comes before "ab" and "ab" before "b", although "ab" was added last. The order comes
    // from the key bytes and not from insertion.
    written.Word(3).String("a").String("x").String("ab").String("y").String("b").String("first");
    EXPECT_EQ(ToVector(Write(holder)), written.Get()) << "a name before every longer name it starts";
}

TEST_F(ShaderStateStoredForm, PropertyNamesAreTextsInternedWhenRead)
{
    SerializedShaderFloatValue value;
    value.val = 0.5f;
    value.name.index = ShaderPropertyId("_Cutoff");
    Bytes expected;
    expected.Float(0.5f).String("_Cutoff");
    EXPECT_EQ(ToVector(Write(value)), expected.Get());

    SerializedShaderFloatValue read;
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, expected.Array()));
    EXPECT_EQ(read.name.index, value.name.index);
    EXPECT_EQ(read.val, 0.5f);

    Bytes fixed;
    fixed.Float(2).String("<noninit>");
    // Reads into the value that still holds "_Cutoff", so the -1 below shows that "<noninit>"
    // clears an earlier name.
    ASSERT_TRUE(ReadStored<BinaryReadTransfer>(read, fixed.Array()));
    EXPECT_EQ(read.name.index, -1);
    EXPECT_TRUE(read.IsFixed());
}
}  // namespace shader_state_tests
