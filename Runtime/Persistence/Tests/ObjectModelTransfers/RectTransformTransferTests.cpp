// The stored form of rect transforms: layout, round trips that leave the
// layout dirty, the old name of the anchored position, the copy flag.

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/TransformTransfer.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

#include <functional>

using namespace gameobject_test;
using namespace object_transfer_test;
using UI::RectTransform;

namespace rect_transform_transfer_tests
{
// A rect transform stored before the anchored position got its name.
struct OldRectTransform
{
    // The type name is that of the live class, and the tree built in the test gives its root the
    // same name.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("RectTransform")
    Vector2f anchorMin{0, 0};
    // Two different numbers, so a load that mixed up x and y would show.
    Vector2f position{12, 34};
};

// Stores two vectors and nothing else, 16 bytes: the anchor at byte 0, the position at byte 8.
// Fields such as the size or the pivot are absent, so whoever reads this must have a value for
// them already.
template <class TransferFunction>
void OldRectTransform::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(anchorMin, "m_AnchorMin");
    transfer.Transfer(position, "m_Position");
}

class RectTransformTransfers : public GameObjectTest
{
protected:
    // Reset runs before the rect takes the place of the game object's transform, so the object
    // never holds a rect without its default values.
    RectTransform& MakeRect(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        RectTransform* rect = Make<RectTransform>();
        rect->Reset();
        gameObject.ReplaceTransform(*rect);
        return *rect;
    }
};
}  // namespace rect_transform_transfer_tests
using namespace rect_transform_transfer_tests;

TEST_F(RectTransformTransfers, TheTransfersAreLinked)
{
    EXPECT_TRUE(IsTransferInstantiated<RectTransform>());
}

TEST_F(RectTransformTransfers, TheLayoutFieldsFollowTheTransformFields)
{
    RectTransform& rect = MakeRect("Rect");
    const std::string shape = Shape(TreeOf(rect));
    // Compared as the end of the shape, so the transform fields ahead of it can change without
    // touching this text. The order of the lines is the order of the bytes.
    const std::string tail = "  Vector2f m_AnchorMin flags 2097152\n"
                             "    float x flags 2097152\n"
                             "    float y flags 2097152\n"
                             "  Vector2f m_AnchorMax flags 2097152\n"
                             "    float x flags 2097152\n"
                             "    float y flags 2097152\n"
                             "  Vector2f m_AnchoredPosition flags 2097152\n"
                             "    float x flags 2097152\n"
                             "    float y flags 2097152\n"
                             "  Vector2f m_SizeDelta flags 2097152\n"
                             "    float x flags 2097152\n"
                             "    float y flags 2097152\n"
                             "  Vector2f m_Pivot flags 2097152\n"
                             "    float x flags 2097152\n"
                             "    float y flags 2097152\n";
    // rfind with start 0 can match only at index 0, which makes this a test for a prefix.
    EXPECT_EQ(shape.rfind("RectTransform Base\n", 0), 0u);
    // Must stop the test here: with a shorter shape the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(shape.size(), tail.size());
    EXPECT_EQ(shape.substr(shape.size() - tail.size()), tail);
    EXPECT_NE(shape.find("  PPtr<Transform> m_Father flags 1\n"), std::string::npos);
}

TEST_F(RectTransformTransfers, TheImageEndsWithTheTenLayoutFloats)
{
    RectTransform& rect = MakeRect("Rect");
    rect.SetAnchorMin(Vector2f(0.1f, 0.2f));
    rect.SetAnchorMax(Vector2f(0.3f, 0.4f));
    rect.SetAnchoredPosition(Vector2f(5, 6));
    rect.SetSizeDelta(Vector2f(7, 8));
    rect.SetPivot(Vector2f(0.9f, 1.0f));
    // The copy flag leaves the references out, so the offsets below don't depend on the number of
    // children. Rotation takes bytes 0 to 15, which puts the local position's x at 16.
    const dynamic_array<uint8_t> bytes = Write(rect, kIsCopyingObject);
    // Ten floats of the transform, then ten of the layout. Fatal on a mismatch, since the reads
    // below copy from fixed offsets without a bounds check.
    ASSERT_EQ(bytes.size(), 40u + 40u);
    const float layout[] = {0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 7, 8, 0.9f, 1.0f};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ReadAt<float>(bytes, 40 + 4 * size_t(i)), layout[i]) << "float " << i;
    // The transform part carries the live local position of the layout.
    EXPECT_EQ(ReadAt<float>(bytes, 16), rect.GetLocalPosition().x);
}

TEST_F(RectTransformTransfers, EveryReaderLeavesTheLayoutDirty)
{
    RectTransform& source = MakeRect("Source");
    source.SetAnchorMin(Vector2f(0, 0));
    source.SetAnchorMax(Vector2f(1, 1));
    source.SetSizeDelta(Vector2f(-4, -6));
    source.SetAnchoredPosition(Vector2f(2, 3));
    source.SetPivot(Vector2f(0, 1));
    const dynamic_array<uint8_t> bytes = Write(source);
    // The swapped image needs the flag on both sides: here for the writer, and again in the
    // reader's case below.
    const dynamic_array<uint8_t> swapped = Write(source, kSwapEndianess);
    const TypeTree tree = TreeOf(source);

    struct Case
    {
        const char* name;
        // Each reader is a different type, so std::function gives the rows one signature. The
        // lambdas hold the buffers and the tree by reference; these outlive the loop.
        std::function<void(RectTransform&)> read;
    };
    const Case cases[] = {
        {"binary", [&](RectTransform& r) { Read<BinaryReadTransfer>(r, bytes); }},
        {"swapped", [&](RectTransform& r) { Read<BinaryReadSwappedTransfer>(r, swapped, kSwapEndianess); }},
        {"checked", [&](RectTransform& r) { CheckedRead(r, tree, bytes); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        RectTransform* copy = Make<RectTransform>();
        EXPECT_TRUE(copy->IsDirty());
        // A new rect is dirty already. Unless it is cleaned first, the check after the read would
        // pass even if reading marked nothing.
        copy->Recalculate();
        ASSERT_FALSE(copy->IsDirty());
        row.read(*copy);
        EXPECT_TRUE(copy->IsDirty());
        EXPECT_EQ(copy->GetAnchorMin(), Vector2f(0, 0));
        EXPECT_EQ(copy->GetAnchorMax(), Vector2f(1, 1));
        EXPECT_EQ(copy->GetSizeDelta(), Vector2f(-4, -6));
        EXPECT_EQ(copy->GetAnchoredPosition(), Vector2f(2, 3));
        EXPECT_EQ(copy->GetPivot(), Vector2f(0, 1));
        // The image names the source's game object as owner, though that object doesn't list the
        // copy. Destroying it each round keeps it out of the fixture's checks at the end.
        DestroyObjectNoUnpersist(copy);
    }
}

TEST_F(RectTransformTransfers, DataStoredUnderTheOldNameLoadsIntoTheAnchoredPosition)
{
    OldRectTransform old;
    const dynamic_array<uint8_t> bytes = Write(old);
    const TypeTree tree = TreeOfValue(old, "RectTransform");
    RectTransform* rect = Make<RectTransform>();
    // Supplies the values that the old data lacks; the size of (100, 100) expected below comes
    // from here.
    rect->Reset();
    // Only the checked reader can do this: it has the stored tree to find fields by name, where
    // the plain binary reader would take the 16 bytes by position.
    CheckedRead(*rect, tree, bytes);
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(12, 34));
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_TRUE(rect->IsDirty());
}
