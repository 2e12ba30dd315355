/*
 * Pins down the reference counting that the Metal objects share, and the descriptor classes built
 * on it. A probe object that counts destructions shows when Ref, Release and autorelease pools let
 * go of their last count. The later tests create descriptors through the class lookup by name and
 * check that new descriptors already own their sub-objects with the expected defaults.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalPipelines.h"

namespace metal_object_tests
{

using namespace metal;

// Counts its own destruction, so a test sees exactly when the last owner let go.
class Probe : public MTLObject
{
public:
    // Keeps a reference to the caller's counter, so that int must outlive the probe; the tests
    // declare it before any pool or Ref.
    explicit Probe(int& destroyed) : m_Destroyed(destroyed) {}
    ~Probe() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};

TEST(MetalObject, TheLastReleaseDestroysAndRefHoldsOneCount)
{
    int destroyed = 0;
    // The raw pointer stands for the initial count of 1. It keeps the probe alive past the inner
    // scope, so reading RetainCount there is valid.
    auto* probe = new Probe(destroyed);
    {
        Ref<Probe> held(probe);  // retains
        EXPECT_EQ(probe->RetainCount(), 2);
        Ref<Probe> copy = held;
        EXPECT_EQ(probe->RetainCount(), 3);
    }
    EXPECT_EQ(probe->RetainCount(), 1);
    EXPECT_EQ(destroyed, 0);
    probe->Release();
    EXPECT_EQ(destroyed, 1);
}

// Each pool takes the objects autoreleased while it is the innermost on this thread. The inner
// scope ends with two destroyed and one pending, and the outer scope brings the total to three.
TEST(MetalObject, PoolsReleaseTheirObjectsInnermostFirst)
{
    int destroyed = 0;
    {
        AutoreleasePool outer;
        auto* first = new Probe(destroyed);
        first->Autorelease();
        {
            AutoreleasePool inner;
            (new Probe(destroyed))->Autorelease();
            (new Probe(destroyed))->Autorelease();
            EXPECT_EQ(AutoreleasePool::PendingOnThisThread(), 2u);
        }
        EXPECT_EQ(destroyed, 2) << "the inner pool released only its own objects";
        EXPECT_EQ(AutoreleasePool::PendingOnThisThread(), 1u);
    }
    EXPECT_EQ(destroyed, 3);
}

TEST(MetalObject, AutoreleaseWithoutAPoolReleasesAtOnce)
{
    int destroyed = 0;
    // With no pool to defer the release, the only count goes immediately and the probe is
    // destroyed, so null comes back in place of a dangling pointer.
    EXPECT_EQ((new Probe(destroyed))->Autorelease(), nullptr);
    EXPECT_EQ(destroyed, 1);
}

// Looks the class up by name, creates an instance and checks its dynamic type, so a name
// registered with the wrong factory fails too. An unknown name gives false.
template <class T>
bool MakesA(const char* name)
{
    const MTLClass* cls = ClassNamed(name);
    if (!cls)
        return false;
    MTLObject* object = cls->New();
    bool ok = dynamic_cast<T*>(object) != nullptr;
    // New hands over a count, so the instance is released after the cast has been turned into a
    // bool.
    object->Release();
    return ok;
}

TEST(MetalObject, DescriptorClassesAreFoundByName)
{
    EXPECT_TRUE(MakesA<MTLDepthStencilDescriptor>("MTLDepthStencilDescriptor"));
    EXPECT_TRUE(MakesA<MTLStencilDescriptor>("MTLStencilDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPipelineDescriptor>("MTLRenderPipelineDescriptor"));
    EXPECT_TRUE(MakesA<MTLComputePipelineDescriptor>("MTLComputePipelineDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPipelineColorAttachmentDescriptor>("MTLRenderPipelineColorAttachmentDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPassDescriptor>("MTLRenderPassDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPassAttachmentDescriptor>("MTLRenderPassAttachmentDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPassColorAttachmentDescriptor>("MTLRenderPassColorAttachmentDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPassDepthAttachmentDescriptor>("MTLRenderPassDepthAttachmentDescriptor"));
    EXPECT_TRUE(MakesA<MTLRenderPassStencilAttachmentDescriptor>("MTLRenderPassStencilAttachmentDescriptor"));
    EXPECT_TRUE(MakesA<MTLSamplerDescriptor>("MTLSamplerDescriptor"));
    EXPECT_TRUE(MakesA<MTLVertexDescriptor>("MTLVertexDescriptor"));
    EXPECT_TRUE(MakesA<MTLVertexAttributeDescriptor>("MTLVertexAttributeDescriptor"));
    EXPECT_TRUE(MakesA<MTLVertexBufferLayoutDescriptor>("MTLVertexBufferLayoutDescriptor"));
    EXPECT_TRUE(MakesA<MTLTextureDescriptor>("MTLTextureDescriptor"));
    EXPECT_TRUE(MakesA<MTLCompileOptions>("MTLCompileOptions"));
    // A name with no registered class gives null, which is the case MakesA guards against.
    EXPECT_EQ(ClassNamed("MTLHeapDescriptor"), nullptr);
}

TEST(MetalObject, DescriptorsComeWithTheirSubObjects)
{
    auto pass = Ref<MTLRenderPassDescriptor>::Adopt(new MTLRenderPassDescriptor());
    for (const auto& color : pass->colorAttachments)
    {
        ASSERT_TRUE(color);
        EXPECT_EQ(color->loadAction, MTLLoadAction::DontCare);
    }
    EXPECT_DOUBLE_EQ(pass->depthAttachment->clearDepth, 1.0);
    auto pipeline = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    // Index 7 and, below, layout 30 probe high slots, to show that the arrays are filled well
    // beyond the first element.
    EXPECT_EQ(pipeline->colorAttachments[7]->writeMask, MTLColorWriteMaskAll);
    auto vertex = Ref<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
    EXPECT_EQ(vertex->layouts[30]->stepRate, 1u);
}

}  // namespace metal_object_tests
