/*
 * Checks the property sheet as a container: entries grouped by kind, with values held at offsets
 * of their own. The tests write through the setters, find entries again by id and kind, and
 * compare entry order, offsets and raw bytes. They also cover colour conversion, array limits, the
 * flat serialized form, hashes that must be computed before they are read, and pending entries
 * that become visible only on commit. Entry indices may change when something is added, whereas
 * value offsets stay put.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Properties/Tests/PlayerSettingsStandIn.h"

namespace shader_property_sheet_tests
{
// m_Settings is declared before m_Sheet, so it is installed before the sheet is built and removed
// only after the sheet is gone.
class SheetTest : public testing::Test
{
protected:
    void SetUp() override { InitializeFastPropertyNames(); }
    GraphicsTestPlayerSettings m_Settings;
    ShaderPropertySheet m_Sheet{kMemTempAlloc};
};

TEST_F(SheetTest, SameIdTwiceKeepsOneEntryAndKindsAreIndependent)
{
    const std::int32_t id = ShaderPropertyId("_Gloss");
    m_Sheet.SetFloat(id, 1.0f);
    m_Sheet.SetFloat(id, 2.0f);
    m_Sheet.SetVector(id, Vector4f(1, 2, 3, 4));
    // One float and one vector: an entry is identified by id and kind together, and the second
    // SetFloat overwrote the first.
    EXPECT_EQ(m_Sheet.GetPropertyCount(), 2);
    EXPECT_EQ(m_Sheet.GetFloatAtIndex(m_Sheet.FindPropertyIndex(id, kShaderPropertyFloat)), 2.0f);
    EXPECT_EQ(m_Sheet.GetVectorAtIndex(m_Sheet.FindPropertyIndex(id, kShaderPropertyVector)).z, 3.0f);
}

TEST_F(SheetTest, AFloatAddedAfterVectorsKeepsEveryValueOffset)
{
    const std::int32_t a = ShaderPropertyId("_VecA"), b = ShaderPropertyId("_VecB"), f = ShaderPropertyId("_F");
    m_Sheet.SetVector(a, Vector4f(1, 1, 1, 1));
    m_Sheet.SetVector(b, Vector4f(2, 2, 2, 2));
    // Floats come before vectors in entry order. Adding _F moves _VecA from entry 0 to entry 1,
    // but its value is not moved, so a remembered offset stays good while a remembered index does
    // not.
    const int offsetA = m_Sheet.FindPropertyOffset(a, kShaderPropertyVector);
    m_Sheet.SetFloat(f, 5.0f);
    EXPECT_EQ(m_Sheet.FindPropertyIndex(a, kShaderPropertyVector), 1);
    EXPECT_EQ(m_Sheet.FindPropertyOffset(a, kShaderPropertyVector), offsetA);
    EXPECT_EQ(m_Sheet.GetVectorAtIndex(m_Sheet.FindPropertyIndex(b, kShaderPropertyVector)).x, 2.0f);
}

TEST_F(SheetTest, ColourValuesConvertInLinearSpaceButNotTheirAlpha)
{
    m_Settings.colorSpace = kLinearColorSpace;
    const std::int32_t id = ShaderPropertyId("_Tint");
    m_Sheet.SetFloat(id, 0.5f, kShaderPropertyFlagColor);
    const int entry = m_Sheet.FindPropertyIndex(id, kShaderPropertyFloat);
    float stored;
    // GetValueAtIndex shows the stored, linear value, whereas GetFloatAtIndex converts back. The
    // sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055)^2.4, about 0.21404.
    std::memcpy(&stored, m_Sheet.GetValueAtIndex(entry), 4);
    EXPECT_NEAR(stored, 0.21404f, 1e-4f);
    EXPECT_NEAR(m_Sheet.GetFloatAtIndex(entry), 0.5f, 1e-5f);
    // Once a colour, later writes convert without the flag.
    m_Sheet.SetFloat(id, 2.0f);
    std::memcpy(&stored, m_Sheet.GetValueAtIndex(entry), 4);
    // 4.5948 is 2 to the power 2.2; the sRGB formula would give about 4.95, so this value above 1
    // follows a plain power curve.
    EXPECT_NEAR(stored, 4.5948f, 1e-3f);
    m_Sheet.SetVector(id, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropertyFlagColor);
    float vector[4];
    std::memcpy(vector, m_Sheet.GetValueAtIndex(m_Sheet.FindPropertyIndex(id, kShaderPropertyVector)), 16);
    EXPECT_NEAR(vector[0], 0.21404f, 1e-4f);
    // The fourth component is alpha and is stored as given.
    EXPECT_EQ(vector[3], 0.5f);
}

TEST_F(SheetTest, ArraysAreCappedAndNeverGrow)
{
    const std::int32_t id = ShaderPropertyId("_Arr");
    ReportCapture capture;
    std::vector<float> values(2000, 1.0f);
    m_Sheet.SetArrayProperty(id, kShaderPropertyFloat, values.data(), 2000);
    // Kind 0 is the float group. The size kept in the descriptor is the capped one, not the 2000
    // asked for.
    EXPECT_EQ(ShaderPropertySheet::GetArraySize(m_Sheet.GetDescriptor(m_Sheet.FindPropertyIndex(id, 0))), 1023);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Property (_Arr) exceeds maximum allowed array size (2000). Cap to (1023).");
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);

    // The first write fixes the size of an array at eight elements; the writes below can only fill
    // it, wholly or in part.
    const std::int32_t small = ShaderPropertyId("_Small");
    std::vector<Vector4f> eight(8, Vector4f(1, 1, 1, 1));
    m_Sheet.SetArrayProperty(small, kShaderPropertyVector, eight.data(), 8);
    capture.Clear();
    std::vector<Vector4f> ten(10, Vector4f(2, 2, 2, 2));
    m_Sheet.SetArrayProperty(small, kShaderPropertyVector, ten.data(), 10);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Property (_Small) exceeds previous array size (10 vs 8). Cap to previous size.");
    // A shorter write replaces only the front: elements 0 to 3 become 3, and element 4 keeps the 2
    // from the capped write before. The array does not shrink.
    std::vector<Vector4f> four(4, Vector4f(3, 3, 3, 3));
    m_Sheet.SetArrayProperty(small, kShaderPropertyVector, four.data(), 4);
    const Vector4f* stored = static_cast<const Vector4f*>(m_Sheet.GetValueAtIndex(m_Sheet.FindPropertyIndex(small, 1)));
    EXPECT_EQ(stored[3].x, 3.0f);
    EXPECT_EQ(stored[4].x, 2.0f);
    // A count of zero is refused with -1.
    EXPECT_EQ(m_Sheet.SetArrayProperty(small, kShaderPropertyVector, nullptr, 0), -1);
}

TEST_F(SheetTest, TheFlatFormRoundTripsAndABadBlockIsRefused)
{
    ShaderPropertySheet empty(kMemTempAlloc);
    EXPECT_EQ(empty.GetSerializedSize(), 32u);
    m_Sheet.SetFloat(ShaderPropertyId("_X"), 1.5f);
    m_Sheet.SetMatrix(ShaderPropertyId("_M"), Matrix4x4f::identity);
    m_Sheet.SetTextureRaw(ShaderPropertyId("_MainTex"), 11, 2, 0);
    // The hash has to be computed before serializing, because the attached sheet is compared by
    // hash without ComputeHash being called on it.
    m_Sheet.ComputeHash();
    std::vector<std::uint8_t> flat(m_Sheet.GetSerializedSize());
    m_Sheet.SerializeTo(flat.data());

    // An attached sheet reads straight from the block, so flat must outlive it for as long as it
    // borrows; flat is declared first and is destroyed last.
    ShaderPropertySheet attached(kMemTempAlloc);
    ASSERT_TRUE(attached.AttachSerialized(flat.data(), flat.size()));
    EXPECT_EQ(attached.GetPropertyCount(), 3);
    EXPECT_EQ(attached.GetContentHash(), m_Sheet.GetContentHash());
    EXPECT_EQ(attached.GetFloatAtIndex(attached.FindPropertyIndex(ShaderPropertyId("_X"), 0)), 1.5f);
    // Growing a borrowed sheet copies it first: the block stays untouched.
    const std::vector<std::uint8_t> before = flat;
    attached.SetFloat(ShaderPropertyId("_Y"), 2.0f);
    EXPECT_EQ(flat, before);
    EXPECT_EQ(attached.GetPropertyCount(), 4);

    struct BadBlock
    {
        const char* name;
        std::size_t size;
        int corruptOffset;
        std::uint8_t value;
    };
    // Apart from the short block, each row damages one byte of a good one. Twenty bytes is less
    // than even an empty sheet takes, which is 32. The last offset is 24 + 3 * 4 + 2 = 38, beyond
    // one 4-byte field for each of the three entries.
    const BadBlock bad[] = {
        {"too_short", 20, -1, 0},
        {"descending_ranges", flat.size(), 4, 0xFF},
        {"entries_beyond_block", flat.size(), 20, 0x7F},
        {"value_offset_beyond_block", flat.size(), 24 + 3 * 4 + 2, 0x0F},
    };
    for (const BadBlock& b : bad)
    {
        std::vector<std::uint8_t> corrupt = flat;
        if (b.corruptOffset >= 0)
            corrupt[static_cast<std::size_t>(b.corruptOffset)] = b.value;
        ShaderPropertySheet sheet(kMemTempAlloc);
        EXPECT_FALSE(sheet.AttachSerialized(corrupt.data(), b.size)) << b.name;
        // A refused block leaves the sheet empty and not half attached.
        EXPECT_EQ(sheet.GetPropertyCount(), 0) << b.name;
    }
}

TEST_F(SheetTest, HashesOfAnEmptySheetAreZero)
{
    // An empty sheet hashes to 0 for both content and layout, even after ComputeHash.
    m_Sheet.ComputeHash();
    EXPECT_EQ(m_Sheet.GetContentHash(), 0u);
    EXPECT_EQ(m_Sheet.GetLayoutHash(), 0u);
    m_Sheet.SetFloat(ShaderPropertyId("_H"), 1.0f);
    m_Sheet.ComputeHash();
    const std::uint32_t first = m_Sheet.GetContentHash();
    m_Sheet.SetFloat(ShaderPropertyId("_H"), 2.0f);
    // The hash is computed again after the write and before the comparison, since GetContentHash
    // reports a computed result.
    m_Sheet.ComputeHash();
    EXPECT_NE(m_Sheet.GetContentHash(), first);
}

// Pending entries of every fast-path kind into a sheet that already holds one
// entry of each kind: each lands at the end of its own group, in the order
// added, and no value of the entries already there moves.
TEST_F(SheetTest, CommittedPendingEntriesJoinTheEndOfTheirGroupsAndKeepEveryValue)
{
    const std::int32_t f0 = ShaderPropertyId("_F0"), v0 = ShaderPropertyId("_V0"), m0 = ShaderPropertyId("_M0");
    const std::int32_t b0 = ShaderPropertyId("_B0");
    m_Sheet.SetFloat(f0, 1.0f);
    m_Sheet.SetVector(v0, Vector4f(2, 3, 4, 5));
    m_Sheet.SetMatrix(m0, Matrix4x4f::identity);
    m_Sheet.SetBuffer(b0, 77);

    struct Pending
    {
        const char* name;
        int kind;
        float first;
    };
    // The kinds are mixed on purpose, so that the commit has to sort them into groups while
    // keeping _PV1 before _PV2 and _PF1 before _PF2.
    const Pending pending[] = {
        {"_PV1", kShaderPropertyVector, 10.0f}, {"_PF1", kShaderPropertyFloat, 11.0f},
        {"_PM1", kShaderPropertyMatrix, 12.0f}, {"_PV2", kShaderPropertyVector, 13.0f},
        {"_PF2", kShaderPropertyFloat, 14.0f},
    };
    for (const Pending& p : pending)
    {
        // The returned pointer leads to the pending value. Only the first float is written, and
        // only that float is compared after the commit.
        auto* value = static_cast<float*>(m_Sheet.AddPendingProperty(ShaderPropertyId(p.name), p.kind));
        ASSERT_NE(value, nullptr) << p.name;
        value[0] = p.first;
    }
    EXPECT_EQ(m_Sheet.GetPendingPropertyCount(), 5);
    EXPECT_EQ(m_Sheet.FindPropertyIndex(ShaderPropertyId("_PF1"), kShaderPropertyFloat), -1) << "not yet visible";
    // The count still covers just the four entries set directly; pending ones have a count of
    // their own.
    EXPECT_EQ(m_Sheet.GetPropertyCount(), 4);

    m_Sheet.CommitPendingProperties();
    EXPECT_EQ(m_Sheet.GetPendingPropertyCount(), 0);
    const std::vector<std::int32_t> expectedOrder = {f0, ShaderPropertyId("_PF1"), ShaderPropertyId("_PF2"),  // floats
                                                     v0, ShaderPropertyId("_PV1"), ShaderPropertyId("_PV2"),  // vectors
                                                     m0, ShaderPropertyId("_PM1"),  // matrices
                                                     b0};                           // buffers
    ASSERT_EQ(m_Sheet.GetPropertyCount(), int(expectedOrder.size()));
    for (int i = 0; i < m_Sheet.GetPropertyCount(); ++i)
        EXPECT_EQ(m_Sheet.GetNameID(i), expectedOrder[std::size_t(i)]) << "entry " << i;
    // Start of each kind's range, then the end: 3 floats, 3 vectors, 2 matrices, no entry of the
    // fourth kind and 1 buffer, which adds up to 9. An empty kind begins where the next one does.
    const int ranges[] = {0, 3, 6, 8, 8, 9};
    for (int kind = 0; kind <= kShaderPropertyKindCount; ++kind)
        EXPECT_EQ(kind < kShaderPropertyKindCount ? m_Sheet.GetKindBegin(kind) : m_Sheet.GetPropertyCount(),
                  ranges[kind])
            << "kind " << kind;

    EXPECT_EQ(m_Sheet.GetFloatAtIndex(m_Sheet.FindPropertyIndex(f0, kShaderPropertyFloat)), 1.0f);
    EXPECT_EQ(m_Sheet.GetVectorAtIndex(m_Sheet.FindPropertyIndex(v0, kShaderPropertyVector)), Vector4f(2, 3, 4, 5));
    std::uint32_t buffer = 0;
    std::memcpy(&buffer, m_Sheet.GetValueAtIndex(m_Sheet.FindPropertyIndex(b0, kShaderPropertyBuffer)), 4);
    EXPECT_EQ(buffer, 77u);
    for (const Pending& p : pending)
    {
        const int entry = m_Sheet.FindPropertyIndex(ShaderPropertyId(p.name), p.kind);
        ASSERT_GE(entry, 0) << p.name;
        float first;
        std::memcpy(&first, m_Sheet.GetValueAtIndex(entry), 4);
        EXPECT_EQ(first, p.first) << p.name;
    }
}

TEST_F(SheetTest, PendingEntriesAreRefusedOutsideTheFastPathAndDroppedByClear)
{
    ReportCapture reports;
    // Textures cannot be pending, and 2000 elements exceed the limit of 1023. Each refusal returns
    // null, makes one report and leaves nothing queued.
    EXPECT_EQ(m_Sheet.AddPendingProperty(ShaderPropertyId("_Tex"), kShaderPropertyTexture), nullptr);
    EXPECT_EQ(m_Sheet.AddPendingProperty(ShaderPropertyId("_Big"), kShaderPropertyVector, 2000), nullptr);
    EXPECT_EQ(reports.Reports().size(), 2u);
    EXPECT_EQ(m_Sheet.GetPendingPropertyCount(), 0);

    ASSERT_NE(m_Sheet.AddPendingProperty(ShaderPropertyId("_Arr"), kShaderPropertyVector, 3), nullptr);
    // Copied while the entry is still pending, so that clearing the original can be shown not to
    // affect the copy.
    ShaderPropertySheet copy(m_Sheet, kMemTempAlloc);
    m_Sheet.Clear(true);
    // With the pending entry dropped by Clear, this commit has nothing to add.
    m_Sheet.CommitPendingProperties();
    EXPECT_EQ(m_Sheet.GetPropertyCount(), 0);
    // A copy takes the pending entry along.
    copy.CommitPendingProperties();
    const int entry = copy.FindPropertyIndex(ShaderPropertyId("_Arr"), kShaderPropertyVector);
    ASSERT_GE(entry, 0);
    // The array size given to AddPendingProperty survives both the copy and the commit.
    EXPECT_EQ(ShaderPropertySheet::GetArraySize(copy.GetDescriptor(entry)), 3);
}
}  // namespace shader_property_sheet_tests
