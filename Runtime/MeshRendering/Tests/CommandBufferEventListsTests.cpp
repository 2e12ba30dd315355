// The buffer's life cycle (copies, clearing, the frame's clean-up) and the
// per-event lists (counts, copies, execution by mask).

#include <gtest/gtest.h>

#include "Runtime/MeshRendering/CommandBuffers/CommandBufferEventLists.h"
#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace command_buffer_event_lists_tests
{
using namespace command_buffer_test;

// Tests here pair FloatBuffer, which makes a buffer holding a single set-float command, with
// GlobalFloat, which reads back what execution left in the pass state's property sheet. Each
// buffer writes its own value, so the value read back tells which buffer ran last. Buffers and
// sheets are reference counted, and the tests follow the counts to show who owns what.
class CommandBufferLifeCycle : public CommandBufferTest
{
protected:
    // A buffer that sets the float `property` to `value` (one reference, the caller's).
    static RenderingCommandBuffer* FloatBuffer(std::int32_t property, float value)
    {
        auto* made = new RenderingCommandBuffer();
        CommandRecorder(*made).Add(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{property, value});
        return made;
    }
    // Returns -1 when the property is absent, so a test must not use -1 as a value it sets.
    static float GlobalFloat(std::int32_t property)
    {
        int count = 0;
        const auto* value = static_cast<const float*>(
            GetShaderPassState().properties.GetPropertyData(property, kShaderPropertyFloat, 1, &count));
        return value != nullptr ? *value : -1.0f;
    }
};

TEST_F(CommandBufferLifeCycle, ACopyHasItsOwnStreamAndSharesTheSheets)
{
    auto* sheet = OMBRA_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc);
    // The buffer takes a reference of its own, which makes two with the test's. The test must
    // still release the one it got on creation.
    buffer->AddPerDrawSheet(sheet);
    Record().Add(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{1, 2.0f});
    EXPECT_EQ(2, sheet->GetRefCount());

    // The copy adds a reference to the shared sheet (2 to 3) but starts its own count at 1.
    auto* copy = new RenderingCommandBuffer(*buffer);
    EXPECT_EQ(3, sheet->GetRefCount());
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(buffer->GetName(), copy->GetName());
    EXPECT_NE(buffer->GetStream().data(), copy->GetStream().data());
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(copy->GetStream().data()) % 64) << "stream storage is 64-aligned";

    copy->Clear();
    EXPECT_TRUE(copy->GetStream().empty());
    EXPECT_EQ(0, copy->GetPerDrawSheetCount());
    // One command is 12 bytes: a 4-byte id, then the 4-byte property and the 4-byte float.
    EXPECT_EQ(12u, buffer->GetStream().size()) << "clearing the copy leaves the source's stream";
    EXPECT_EQ(2, sheet->GetRefCount());
    ReleaseSharedObjectVirtual(copy);
    // Clearing drops the buffer's sheet reference, which leaves the test's to be released with the
    // label the sheet was allocated under.
    buffer->Clear();
    EXPECT_EQ(1, sheet->GetRefCount());
    ReleaseSharedObject(sheet, kMemTempAlloc);
}

TEST_F(CommandBufferLifeCycle, CleanUpOfANeverExecutedBufferReleasesNothing)
{
    buffer->ReleaseFrameResources();
    EXPECT_FALSE(buffer->HasActiveTempRTs());
    EXPECT_EQ(0, buffer->GetAcquiredMaterialCount());
}

TEST_F(CommandBufferLifeCycle, ExecutionsBeforeOneCleanUpAccumulateMaterialData)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("Draw", 1);
    Record().Add(kRenderCommandDrawMesh,
                 DrawMeshCommand{Matrix4x4f::identity, mesh.GetInstanceID(), material->GetInstanceID(), 0, -1, -1});
    Execute();
    Execute();
    // An execution does not reset what an earlier one acquired: one draw run twice gives 2 until
    // the clean-up.
    EXPECT_EQ(2, buffer->GetAcquiredMaterialCount());
    buffer->ReleaseFrameResources();
    EXPECT_EQ(0, buffer->GetAcquiredMaterialCount());
}

TEST_F(CommandBufferLifeCycle, EventListsCountRemoveAndCopy)
{
    const std::int32_t property = ShaderPropertyId("_EventValue");
    CommandBufferEventLists lists;
    EXPECT_EQ(kCameraEventCount, lists.GetEventCount());
    EXPECT_EQ(0, lists.TotalCount());

    RenderingCommandBuffer* first = FloatBuffer(property, 1.0f);
    RenderingCommandBuffer* second = FloatBuffer(property, 2.0f);
    lists.AddCommandBuffer(10, first, 0x1);
    lists.AddCommandBuffer(10, second, 0x2);
    // The same buffer may sit under several events, and each entry holds a reference: the test's
    // one plus two entries gives 3.
    lists.AddCommandBuffer(22, first);
    EXPECT_EQ(3, lists.TotalCount());
    EXPECT_EQ(3, first->GetRefCount());

    // The new lists keep the very buffers; the source holds fresh copies.
    CommandBufferEventLists copied;
    copied.Copy(lists);
    EXPECT_EQ(first, copied.GetBuffer(10, 0));
    EXPECT_EQ(second, copied.GetBuffer(10, 1));
    EXPECT_EQ(0x2u, copied.GetMask(10, 1));
    RenderingCommandBuffer* fresh = lists.GetBuffer(10, 0);
    EXPECT_NE(first, fresh);
    EXPECT_NE(lists.GetBuffer(22, 0), fresh) << "each entry gets a copy of its own";
    EXPECT_EQ(1, fresh->GetRefCount());
    EXPECT_EQ(first->GetStream().size(), fresh->GetStream().size());

    // `first` keeps its count of 3 because its holders are the test and the two entries in
    // `copied`, none of them in `lists`.
    lists.RemoveAll();
    EXPECT_EQ(0, lists.TotalCount());
    EXPECT_EQ(3, first->GetRefCount()) << "releasing the source destroys only the copies";
    EXPECT_EQ(12u, first->GetStream().size());

    EXPECT_TRUE(copied.RemoveCommandBuffer(22, first));
    // The entry is already gone, so the second call returns false and leaves event 10's two
    // entries alone.
    EXPECT_FALSE(copied.RemoveCommandBuffer(22, first));
    EXPECT_EQ(2, copied.TotalCount());
    ReleaseSharedObjectVirtual(first);
    ReleaseSharedObjectVirtual(second);
}

TEST_F(CommandBufferLifeCycle, EventExecutionRunsTheBuffersWhoseMaskMatchesInOrder)
{
    const std::int32_t property = ShaderPropertyId("_MaskValue");
    CommandBufferEventLists lists;
    RenderingCommandBuffer* first = FloatBuffer(property, 1.0f);
    RenderingCommandBuffer* second = FloatBuffer(property, 2.0f);
    lists.AddCommandBuffer(3, first, 0x1);
    lists.AddCommandBuffer(3, second, 0x2);
    // The lists hold their own references, so the test can give up its own at once and the buffers
    // live on.
    ReleaseSharedObjectVirtual(first);
    ReleaseSharedObjectVirtual(second);

    struct Row
    {
        std::uint32_t mask;
        float expected;
    };
    // A buffer runs when its mask shares a bit with the row's. With all bits set both run in the
    // order added, so the second's 2.0 is what remains; 0x4 matches neither, and the read gives
    // -1.
    for (const Row& row : {Row{0x1, 1.0f}, Row{0x2, 2.0f}, Row{0xFFFFFFFFu, 2.0f}, Row{0x4, -1.0f}})
    {
        SCOPED_TRACE(row.mask);
        // Without this the value of the row before would still be there, and the 0x4 row would
        // read 2.0 instead of -1.
        GetShaderPassState().properties.Clear(false);
        lists.Execute(3, row.mask, GetShaderPassState(), queue);
        EXPECT_EQ(row.expected, GlobalFloat(property));
    }
    lists.Execute(4, 0xFFFFFFFFu, GetShaderPassState(), queue);   // an empty event
    lists.Execute(99, 0xFFFFFFFFu, GetShaderPassState(), queue);  // out of range: nothing
    // Execution leaves the buffer's frame state active until the lists pass the clean-up on to
    // their buffers.
    EXPECT_TRUE(lists.GetBuffer(3, 0)->HasActiveTempRTs());
    lists.ReleaseFrameResources();
    EXPECT_FALSE(lists.GetBuffer(3, 0)->HasActiveTempRTs());
}

}  // namespace command_buffer_event_lists_tests
