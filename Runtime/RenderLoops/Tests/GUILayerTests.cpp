// The GUI layer: its element registry with its queued operations, drawing
// the elements a culling mask shows in depth order, and its hit test through
// the internal call (with a null or destroyed receiver, inside and outside
// its camera's viewport, the topmost element, layer 2 never hit).

#include <string>
#include <vector>

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/Cameras/Tests/ScriptedCameraFixture.h"
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/RenderLoops/GUI/GUILayer.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Math/Vectors.h"

namespace gui_layer_tests
{
using Managed = quarn::Object*;

// Calls the layer's hit test the way a script would, through the registered internal call, so the
// receiver is a managed wrapper and the point goes by address to match the `Vector3&` in the
// signature.
Managed HitTest(Managed layer, OmbraEngine::Vector3* position)
{
    OMBRA_INTERNAL_CALL(Managed(Managed, OmbraEngine::Vector3*),
                        "OmbraEngine.GUILayer::INTERNAL_CALL_HitTest(OmbraEngine.GUILayer,OmbraEngine.Vector3&)");
    return call(layer, position);
}

// Filled by DrawElement in call order, which is how the tests see the drawing order. SetUp empties
// it, but a second render within one test would append to it.
std::vector<std::string> g_Drawn;

// A layer element the test places: its layer, depth and screen rectangle.
class FixtureElement final : public Behaviour, public LayerElement
{
public:
    FixtureElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Left empty so that enabling or destroying an element doesn't touch the registry; MakeElement
    // registers the id itself.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    int GetElementLayer() const override { return layer; }
    float GetElementDepth() const override { return depth; }
    void DrawElement(const Rectf& rect, ShaderPropertySheet*) override
    {
        // Records the rectangle handed in by the layer, not the element's own `rect`, with its
        // size cut to whole numbers.
        g_Drawn.push_back(name + " in " + std::to_string(int(rect.width)) + "x" + std::to_string(int(rect.height)));
    }
    Rectf GetElementScreenRect(const Rectf&) override { return rect; }

    std::string name;
    int layer = 0;
    float depth = 0.0f;
    Rectf rect;
};

class GUILayerTest : public camera_test::ScriptedCameraFixture
{
protected:
    void SetUp() override
    {
        ScriptedCameraFixture::SetUp();
        // Cleaning up before initializing drops whatever registry state exists, so each test
        // starts with no elements and no node pool.
        GUILayer::CleanupClass();
        GUILayer::InitializeClass();
        // Remembered so that TearDown destroys the screen manager only if this fixture created it.
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            CreateScreenManager();
        GetScreenManagerIPhone().SetScreenSize(200, 100);
        g_Drawn.clear();
    }
    void TearDown() override
    {
        // Leaves the class initialized but empty, so ids registered here don't reach whatever runs
        // next.
        GUILayer::CleanupClass();
        GUILayer::InitializeClass();
        if (m_OwnsScreen)
            DestroyScreenManager();
        ScriptedCameraFixture::TearDown();
    }
    FixtureElement& MakeElement(const char* name, int layer, float depth, const Rectf& rect)
    {
        auto* element = OMBRA_NEW(FixtureElement, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::Register);
        // The registry stores instance ids, so the element needs its id before AddLayerElement.
        // That call only queues the id; the next RenderElements or ApplyLayerElementOperations
        // brings it in.
        Object::AssignNewInstanceID(element);
        element->name = name;
        element->layer = layer;
        element->depth = depth;
        element->rect = rect;
        GUILayer::AddLayerElement(element->GetInstanceID());
        return *element;
    }
    bool m_OwnsScreen = false;
};

TEST_F(GUILayerTest, OperationsWaitForTheNextRenderAndNodesComeFromThePool)
{
    EXPECT_EQ(GUILayer::GetLayerElementPool(), nullptr);
    GUILayer::AddLayerElement(30);
    GUILayer::AddLayerElement(10);
    GUILayer::AddLayerElement(30);
    GUILayer::RemoveLayerElement(99);
    EXPECT_EQ(GUILayer::GetLayerElementCount(), 0);
    GUILayer::ApplyLayerElementOperations();
    // The second 30 is a duplicate and 99 was never added, so only 10 and 30 remain.
    EXPECT_EQ(GUILayer::GetLayerElementCount(), 2);
    const MemoryPool* pool = GUILayer::GetLayerElementPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), 32);
    EXPECT_EQ(pool->GetBubbleSize(), 0x8000);
    EXPECT_EQ(pool->GetMemoryLabel(), kMemPoolAlloc);
    GUILayer::RemoveLayerElement(10);
    GUILayer::AddLayerElement(10);  // applied in order: removed, then added again
    // From {10, 30}, the queue gives {30}, then {10, 30}, then {10}. Running the additions before
    // the removals would leave nothing, so the count of 1 depends on the order.
    GUILayer::RemoveLayerElement(30);
    GUILayer::ApplyLayerElementOperations();
    EXPECT_EQ(GUILayer::GetLayerElementCount(), 1);
}

TEST_F(GUILayerTest, ElementsTheMaskShowsAreDrawnInDepthOrderWithSRGBWritesOff)
{
    GUILayer& layer = *MakeCameraObject("Layer", "GUILayer").QueryComponent<GUILayer>();
    MakeElement("front", 0, 5.0f, Rectf());
    MakeElement("back", 2, -1.0f, Rectf());
    MakeElement("hidden", 4, 0.0f, Rectf());
    FixtureElement& gone = MakeElement("gone", 0, 1.0f, Rectf());
    // RemoveFromManager does nothing here, so the id stays queued with no object behind it, and
    // the render has to skip it. Its layer would pass the mask, and its depth of 1 would place it
    // between the other two.
    DestroySingleObject(&gone);
    m_Device.SetSRGBWrite(true);
    m_Device.ClearLog();
    // Mask 0x5 has bits 0 and 2 set, so layers 0 and 2 are drawn and layer 4 is not. Depth -1
    // comes before depth 5.
    layer.RenderElements(0x5u, nullptr, Rectf(0, 0, 200, 100));
    EXPECT_EQ(g_Drawn, (std::vector<std::string>{"back in 200x100", "front in 200x100"}));
    EXPECT_TRUE(m_Device.GetSRGBWrite());
}

TEST_F(GUILayerTest, TheTopmostElementUnderThePointIsHitButNeverOneOnLayerTwo)
{
    GUILayer& layer = *MakeCameraObject("Layer", "GUILayer").QueryComponent<GUILayer>();
    FixtureElement& low = MakeElement("low", 0, 1.0f, Rectf(0, 0, 100, 100));
    FixtureElement& high = MakeElement("high", 1, 3.0f, Rectf(50, 0, 100, 100));
    FixtureElement& twin = MakeElement("twin", 1, 3.0f, Rectf(50, 0, 100, 100));
    MakeElement("ignored", 2, 9.0f, Rectf(0, 0, 200, 100));
    // Brings the queued elements into the registry, which the hit tests below rely on.
    layer.RenderElements(0xFFFFFFFFu, nullptr, Rectf(0, 0, 200, 100));
    EXPECT_EQ(g_Drawn.size(), 4u);  // layer 2 is drawn

    // Equal depths: the first found in ascending id order wins.
    Object* top = high.GetInstanceID() < twin.GetInstanceID() ? &high : &twin;
    struct Row
    {
        Vector2f point;
        Object* expected;
    };
    // Right and bottom edges are exclusive: the rectangle from x 50, 100 wide, contains 149 but
    // not 150. At 150 and 160 only the layer 2 element lies under the point, so the result is null
    // despite its greater depth.
    for (const Row& row : {Row{Vector2f(10, 10), &low}, Row{Vector2f(60, 10), top}, Row{Vector2f(149, 99), top},
                           Row{Vector2f(150, 10), nullptr}, Row{Vector2f(160, 99.5f), nullptr},
                           Row{Vector2f(10, 100), nullptr}, Row{Vector2f(-1, 10), nullptr}})
        EXPECT_EQ(layer.HitTest(row.point), row.expected) << row.point.x << ", " << row.point.y;

    // The camera's mask decides too.
    layer.GetGameObject().QueryComponent<Camera>()->SetCullingMask(0x1u);
    // With only layer 0 in the mask, both depth 3 elements on layer 1 drop out and the lower one
    // beneath them is found.
    EXPECT_EQ(layer.HitTest(Vector2f(60, 10)), &low);
}

TEST_F(GUILayerTest, NothingIsEverUnderThePointAndABadReceiverRaises)
{
    GUILayer& onCamera = *MakeCameraObject("Layer", "GUILayer").QueryComponent<GUILayer>();
    // Taken while the component is alive, because the last check needs a wrapper that outlives its
    // native object.
    const Managed layer = GetScriptingWrapper(&onCamera);
    ASSERT_NE(layer, nullptr);
    for (OmbraEngine::Vector3 point :
         {OmbraEngine::Vector3(100, 50, 0), OmbraEngine::Vector3(200, 50, 0), OmbraEngine::Vector3(-1, 50, 7)})
        EXPECT_EQ(HitTest(layer, &point), nullptr);

    OmbraEngine::Vector3 centre(100, 50, 0);
    EXPECT_EQ(onCamera.HitTest(Vector2f(100, 50)), nullptr);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { HitTest(nullptr, &centre); }));
    // The wrapper itself stays non-null after this, so the next call covers a destroyed receiver,
    // separately from the null one above.
    DestroySingleObject(&onCamera);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { HitTest(layer, &centre); }));
}
}  // namespace gui_layer_tests
