// The copies of an instanced batch without the engine: the slot table, the
// three vector entries a slot writes, parking, and the handles that must
// change nothing (released, foreign, out of range), and the count clamped to
// what the batch shader holds.

#include <string>

#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::InstanceBuffer;
using Game::InstanceSlot;
using OmbraEngine::Vector4;
using quarn::New;
using quarn::Ref;

// Builds a table alone, with null for InitTable's first argument. The buffer's count can be lower
// than the one asked for, as the clamping test shows.
Ref<InstanceBuffer> TableOf(std::int32_t count)
{
    auto buffer = New<InstanceBuffer>();
    buffer->InitTable(nullptr, count);
    return buffer;
}

// A slot owns three entries in a row: 3 * index holds a, b, c and d, the next holds tx, ty and the
// value, and the third the colour.
Vector4 Entry(const Ref<InstanceBuffer>& buffer, std::int32_t i)
{
    return (*buffer->vectors)[i];
}

// A parked copy has the identity matrix and sits at (-9999, -9999). The second entry's z is left
// out because parking does not reset the value kept there.
bool IsParked(const Ref<InstanceBuffer>& buffer, std::int32_t index)
{
    const Vector4 m = Entry(buffer, 3 * index);
    const Vector4 t = Entry(buffer, 3 * index + 1);
    return m.x == 1.0f && m.y == 0.0f && m.z == 0.0f && m.w == 1.0f && t.x == -9999.0f && t.y == -9999.0f;
}

TEST(InstanceBuffer, StartsWithEveryCopyFreeAndParked)
{
    Ref<InstanceBuffer> buffer = TableOf(19);
    EXPECT_EQ(buffer->count, 19);
    EXPECT_EQ(buffer->used, 0);
    EXPECT_EQ(buffer->stride, 3);
    // capacity is larger than count here, but both arrays are sized by count: 3 * 19 = 57 entries
    // and 19 slots. Loops must therefore stop at count.
    EXPECT_EQ(buffer->capacity, 20);
    ASSERT_EQ(buffer->vectors->Length(), 57);
    ASSERT_EQ(buffer->slots->Length(), 19);
    for (std::int32_t i = 0; i < 19; ++i)
    {
        EXPECT_TRUE(IsParked(buffer, i)) << i;
        EXPECT_EQ((*buffer->slots)[i].index, i);
        EXPECT_TRUE((*buffer->slots)[i].free);
    }
}

TEST(InstanceBuffer, GivesTheFirstFreeSlotsInIndexOrderThenNone)
{
    Ref<InstanceBuffer> buffer = TableOf(19);
    quarn::GcVector<Ref<InstanceSlot>> slots;
    // Asks once more than the table holds: a full table answers with null and does not raise.
    for (std::int32_t i = 0; i < 20; ++i)
        slots.push_back(buffer->Acquire());
    for (std::int32_t i = 0; i < 19; ++i)
    {
        ASSERT_TRUE(slots[i]) << i;
        EXPECT_EQ(slots[i]->index, i);
    }
    EXPECT_FALSE(slots[19]) << "the twentieth slot of nineteen";
    EXPECT_EQ(buffer->used, 19);

    // Releasing sets the handle's own index to -1, so whoever still holds it can tell that it is
    // dead. Slot 4 is then the only free one.
    buffer->Release(slots[4]);
    EXPECT_EQ(buffer->used, 18);
    EXPECT_EQ(slots[4]->index, -1);
    EXPECT_FALSE(slots[4]->get_IsValid());
    Ref<InstanceSlot> again = buffer->Acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->index, 4) << "the freed slot is the first free one";
}

TEST(InstanceBuffer, SlotsWriteTheirThreeEntriesAndReleaseParksTheCopy)
{
    Ref<InstanceBuffer> buffer = TableOf(3);
    // Takes slot 0 so that the slot under test starts at entry 3; a wrong offset would then show
    // in a neighbour.
    buffer->Acquire();
    Ref<InstanceSlot> slot = buffer->Acquire();
    ASSERT_EQ(slot->index, 1);
    auto m = New<Game::Matrix2D>();
    m->a = 2.0f;
    m->b = 3.0f;
    m->c = 4.0f;
    m->d = 5.0f;
    m->tx = 6.0f;
    m->ty = 7.0f;
    slot->SetMatrix(m);
    slot->SetValue(9.0f);
    // Channels are divided by 255: 51 gives 0.2 and 102 gives 0.4.
    slot->SetColor(OmbraEngine::Color32(255, 0, 51, 102));

    EXPECT_TRUE(Entry(buffer, 3).Equals(Vector4(2.0f, 3.0f, 4.0f, 5.0f)));
    EXPECT_TRUE(Entry(buffer, 4).Equals(Vector4(6.0f, 7.0f, 9.0f, 0.0f))) << "w is never written";
    EXPECT_TRUE(Entry(buffer, 5).Equals(Vector4(1.0f, 0.0f, 0.2f, 0.4f)));
    EXPECT_TRUE(IsParked(buffer, 0) && IsParked(buffer, 2)) << "the other copies are untouched";

    // Only the matrix and the position are reset. A copy acquired later keeps the old value until
    // SetValue is called.
    buffer->Release(slot);
    EXPECT_TRUE(IsParked(buffer, 1));
    EXPECT_EQ(Entry(buffer, 4).z, 9.0f) << "parking leaves the frame value";
    EXPECT_EQ(buffer->used, 1);
}

TEST(InstanceBuffer, IgnoresHandlesThatAreNotLiveSlotsOfItsOwn)
{
    Ref<InstanceBuffer> buffer = TableOf(2);
    Ref<InstanceBuffer> other = TableOf(2);
    Ref<InstanceSlot> first = buffer->Acquire();
    Ref<InstanceSlot> foreign = other->Acquire();
    buffer->Acquire();

    buffer->Release(nullptr);
    // The foreign handle's index 0 is also in range here. Without a check of the owner, this call
    // would free the slot that first holds.
    buffer->Release(foreign);
    EXPECT_EQ(foreign->index, 0) << "another batch's slot stays as it is";
    // The opposite case: the right owner, but index 7 in a table of two, so the range has to be
    // checked as well.
    auto outside = New<InstanceSlot>(buffer, 7);
    buffer->Release(outside);
    EXPECT_EQ(buffer->used, 2);

    buffer->Release(first);
    // The first release takes used from 2 to 1 and sets the index to -1; counting the second would
    // bring it to 0 with one slot still in use.
    buffer->Release(first);
    EXPECT_EQ(buffer->used, 1) << "a second release of one slot changes nothing";

    // Writes through a released or outside handle go nowhere.
    first->SetValue(5.0f);
    outside->SetColor(OmbraEngine::Color32(1, 2, 3, 4));
    // Entry 1 belongs to slot 0, and its z is where SetValue would have written 5.
    EXPECT_EQ(Entry(buffer, 1).z, 0.0f);
    EXPECT_TRUE(IsParked(buffer, 0));
}

TEST(InstanceBuffer, RefusesToGiveSlotsOfAnEmptyTable)
{
    Ref<InstanceBuffer> buffer = TableOf(0);
    EXPECT_EQ(buffer->vectors->Length(), 0);
    // An empty table raises, unlike a full one, which returns null.
    EXPECT_TRUE(Raises<Game::FrameworkException>([&] { buffer->Acquire(); }));
}

TEST(InstanceBuffer, ClampsACountAboveTheShadersArrayWithOneReport)
{
    // Starts before the table is built, because the report is made while InitTable runs.
    LogCapture log;
    Ref<InstanceBuffer> buffer = TableOf(70);
    // The clamped count sizes the arrays too, so no slot exists beyond what the shader can index.
    EXPECT_EQ(buffer->count, InstanceBuffer::kShaderCapacity);
    EXPECT_EQ(buffer->vectors->Length(), 3 * InstanceBuffer::kShaderCapacity);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_NE(log.Lines()[0].text.find("70 copies"), std::string::npos) << log.Lines()[0].text;

    // The limit is inclusive: 64 copies are kept as asked, and the log still holds just the report
    // about 70.
    Ref<InstanceBuffer> largest = TableOf(64);
    EXPECT_EQ(largest->count, 64);
    EXPECT_EQ(log.Lines().size(), 1u) << "64 copies fit";
}

}  // namespace
}  // namespace GameTests
