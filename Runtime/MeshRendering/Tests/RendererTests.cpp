// The renderer base: sort keys, the scene registration and its hierarchy
// interest, visibility, the material list and sub-mesh choice, the stored
// form's packed settings, the per-kind callback lists, the identity
// transform, and the transform update through the kind table.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"

using namespace renderer_test_support;

namespace
{
// Every test gets a fixture of its own, and with it an empty recording scene, so handles start at
// 0 and the scene's arrays can be checked directly.
class RendererTest : public RendererFixture
{
};

// The word read here is shared by the systems that watch this transform, so a non-zero value does
// not by itself name the renderers. A test therefore checks that it is zero before the first
// renderer joins the scene.
bool HasHierarchyInterest(Transform& transform)
{
    TransformHierarchy* hierarchy = transform.GetHierarchy();
    return hierarchy != nullptr && hierarchy->hierarchyChangeSystems[transform.GetHierarchyIndex()] != 0;
}
}  // namespace

TEST_F(RendererTest, SortKeysOrderByLayerThenOrderAsUnsignedNumbers)
{
    // The layer fills the high 16 bits and the order the low 16, each shifted up by 32768 so that
    // negative values sort first as unsigned numbers. Layer 1 with order -1 gives 0x8001 and
    // 0x7FFF, hence 0x80017FFF; the negative order does not borrow from the layer.
    struct Row
    {
        int16_t layer;
        int16_t order;
        uint32_t key;
    };
    const Row rows[] = {
        {0, 0, 0x80008000u},
        {-1, -32768, 0x7FFF0000u},
        {1, -1, 0x80017FFFu},
        {-32768, 32767, 0x0000FFFFu},
    };
    MeshRenderer& renderer = MakeMeshObject("Sorted", nullptr);
    EXPECT_EQ(renderer.GetSortKey(), kDefaultRendererSortKey);
    for (const Row& row : rows)
    {
        renderer.SetSortingLayer(row.layer, 0);
        renderer.SetSortingOrder(row.order);
        EXPECT_EQ(renderer.GetSortKey(), row.key) << row.layer << " " << row.order;
    }
}

TEST_F(RendererTest, ARendererIsInTheSceneExactlyWhileEnabledAndActive)
{
    GameObject& gameObject = MakeGameObject("Layered");
    gameObject.SetLayer(5);
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    ASSERT_TRUE(renderer.IsInScene());
    renderer.SetShadowCastingMode(2);
    // The shadow casting mode sits in the top two bits of the node's flags word, so shifting by 30
    // leaves just the mode.
    EXPECT_EQ(scene.flags[size_t(renderer.GetSceneHandle())] >> 30, 2u);

    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(scene.renderers.empty());
    // The scene drops a removed renderer's slot and starts a new one with flags 0. Finding the
    // mode 2 again below shows that the renderer sends its settings anew each time it is added.
    renderer.SetEnabled(true);
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_EQ(scene.layers[size_t(renderer.GetSceneHandle())], 5);
    EXPECT_EQ(scene.flags[size_t(renderer.GetSceneHandle())] >> 30, 2u);

    gameObject.SetActive(false);
    EXPECT_FALSE(renderer.IsInScene());
    // Being enabled is not enough while the game object is inactive. The enabled state is kept,
    // though, so activating the object alone brings the renderer back.
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    gameObject.SetActive(true);
    EXPECT_TRUE(renderer.IsInScene());
}

TEST_F(RendererTest, AnAdditionWhileTheSceneIteratesWaitsOrIsCancelled)
{
    GameObject& gameObject = MakeGameObject("Late");
    // While this is set, AddRenderer queues the renderer and returns -1 instead of a handle.
    // FinishIterating clears the flag before it refreshes the queued renderers, since otherwise
    // they would be queued again.
    scene.iterating = true;
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    EXPECT_FALSE(renderer.IsInScene());
    scene.FinishIterating();
    EXPECT_TRUE(renderer.IsInScene());

    renderer.SetEnabled(false);
    scene.iterating = true;
    renderer.SetEnabled(true);
    ASSERT_EQ(scene.pending.size(), 1u);
    // The renderer has no handle yet, so there is no slot to remove; the pending entry itself must
    // go. If it stayed, FinishIterating would still call a renderer that has left.
    gameObject.SetActive(false);
    EXPECT_TRUE(scene.pending.empty());
    scene.FinishIterating();
    EXPECT_FALSE(renderer.IsInScene());
}

TEST_F(RendererTest, HierarchyInterestLastsFromTheFirstAdditionToTheLastRemoval)
{
    GameObject& gameObject = MakeGameObject("Pair");
    // The two renderers are produced by hand, not through Add, because Add would put each into the
    // scene at once. This way both are attached while disabled, and the test chooses the moment of
    // the first addition.
    auto* first = static_cast<MeshRenderer*>(
        Object::Produce(TypeOf<MeshRenderer>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    auto* second = static_cast<MeshRenderer*>(
        Object::Produce(TypeOf<MeshRenderer>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    first->Reset();
    second->Reset();
    first->SetEnabled(false);
    second->SetEnabled(false);
    gameObject.AddComponentInternal(first);
    gameObject.AddComponentInternal(second);
    Transform& transform = gameObject.GetTransform();
    EXPECT_FALSE(HasHierarchyInterest(transform));

    first->SetEnabled(true);
    EXPECT_TRUE(HasHierarchyInterest(transform));
    second->SetEnabled(true);
    EXPECT_EQ(GetRenderersInSceneCount(gameObject.GetInstanceID()), 2);
    // The count of renderers in the scene falls from 2 to 1, so the interest has to stay: the
    // second renderer still depends on hearing about hierarchy changes.
    first->SetEnabled(false);
    EXPECT_TRUE(HasHierarchyInterest(transform));
    // The scene moved the second renderer into the first one's slot.
    EXPECT_EQ(second->GetSceneHandle(), 0);
    // This removal uses the handle that the scene reassigned through SetSceneHandle. With the old
    // handle 1 it would be out of range, as only slot 0 is left.
    second->SetEnabled(false);
    EXPECT_FALSE(HasHierarchyInterest(transform));
    EXPECT_EQ(GetRenderersInSceneCount(gameObject.GetInstanceID()), 0);
}

TEST_F(RendererTest, AVisibleRendererRemovedFromTheSceneBecomesInvisible)
{
    MeshRenderer& renderer = MakeMeshObject("Seen", nullptr);
    // Visibility is set directly, without any culling, so the only thing that can clear it below
    // is leaving the scene.
    renderer.RendererBecameVisible();
    EXPECT_TRUE(renderer.IsVisibleInScene());
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsVisibleInScene());

    ReportCapture capture;
    // The scene is empty by now, so handle 7 is out of range: the call reports the error and
    // leaves the arrays alone.
    scene.RemoveRenderer(7);
    EXPECT_TRUE(capture.Contains("Invalid SceneHandle"));
}

TEST_F(RendererTest, MaterialCountKeepsTheStaticBatchWithinItAndSubsetsFollowTheBatch)
{
    MeshRenderer& renderer = MakeMeshObject("Batched", nullptr);
    // Growing the list fills the new slots with instance ID 0, which means no material.
    renderer.SetMaterialCount(4);
    EXPECT_EQ(renderer.GetMaterialCount(), 4);
    EXPECT_EQ(renderer.GetMaterialID(3), 0);

    // With a count above 0 the index is held inside the batch: for first 5 and count 2, material 3
    // would give 8 but is held to 5 + 2 - 1 = 6.
    struct Row
    {
        uint16_t first, count;
        int material;
        int subset;
    };
    const Row rows[] = {
        {0, 0, 2, 2},  // not batched: the material's own index
        {3, 0, 2, 5},  // count 0: first + index
        {5, 2, 1, 6},  // within the batch
        {5, 2, 3, 6},  // past the batch: first + count - 1
    };
    for (const Row& row : rows)
    {
        renderer.SetStaticBatchInfo(row.first, row.count);
        EXPECT_EQ(renderer.GetSubsetIndex(row.material), row.subset) << row.first << "/" << row.count;
    }
    // The batch covers three sub-meshes, and cutting the material list to two must cut its count
    // to 2 as well.
    renderer.SetStaticBatchInfo(1, 3);
    renderer.SetMaterialCount(2);
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 2);
}

TEST_F(RendererTest, SharedMaterialsFillSlotZeroAndInstancesAreMadeOnce)
{
    MeshRenderer& renderer = MakeMeshObject("Painted", nullptr);
    renderer.SetMaterialCount(0);
    EXPECT_EQ(renderer.GetMaterial(0), nullptr);  // get_sharedMaterial of an empty list

    Material* red = Material::CreateEmpty();
    Material* blue = Material::CreateEmpty();
    red->SetName("Red");
    // The list is empty here, so setting the shared material has to create slot 0 first. With
    // three slots, further down, the same call replaces slot 0 and leaves the count alone.
    renderer.SetSharedMaterial(red->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), red);

    renderer.SetMaterialCount(3);
    renderer.SetMaterialAt(2, blue->GetInstanceID());
    renderer.SetSharedMaterial(blue->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialCount(), 3);
    EXPECT_EQ(renderer.GetMaterial(0), blue);

    renderer.SetSharedMaterial(red->GetInstanceID());
    // The first request copies the shared material and writes the copy's ID into the slot. The
    // second finds that instance there and returns it, so repeated calls do not pile up copies.
    Material* instance = renderer.GetInstancedMaterial(0, false);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, red);
    EXPECT_STREQ(instance->GetName(), "Red (Instance)");
    EXPECT_EQ(renderer.GetMaterialID(0), instance->GetInstanceID());
    EXPECT_EQ(renderer.GetInstancedMaterial(0, false), instance);
    EXPECT_EQ(renderer.GetMaterial(2), blue);  // other slots keep their material
}

TEST_F(RendererTest, StoredSettingBytesKeepOnlyTheirOwnBits)
{
    MeshRenderer& source = MakeMeshObject("Stored", nullptr);
    // Writing a real renderer gives a valid stream, in which only the three setting bytes are then
    // changed to values too wide for some of their fields.
    dynamic_array<uint8_t> bytes = object_transfer_test::Write(source);
    // After m_GameObject (12 bytes) and m_Enabled: the setting bytes.
    ASSERT_GT(bytes.size(), 15u);
    bytes[13] = 7;  // m_CastShadows
    bytes[14] = 2;  // m_ReceiveShadows
    bytes[15] = 2;  // m_MotionVectors

    MeshRenderer& read = MakeMeshObject("Read", nullptr);
    object_transfer_test::Read<BinaryReadTransfer>(read, bytes);
    // Shadow casting keeps two bits, so 7 becomes 3. Receiving shadows keeps one, so 2 becomes 0,
    // while motion vectors have room for 2. The kind and the light probe usage are checked because
    // surplus bits could spill into them.
    EXPECT_EQ(read.GetShadowCastingMode(), 3);
    EXPECT_FALSE(read.GetReceiveShadows());
    EXPECT_EQ(read.GetMotionVectorsMode(), 2);
    EXPECT_EQ(read.GetRendererKind(), kMeshRendererKind);
    EXPECT_EQ(read.GetLightProbeUsage(), 1);
}

TEST_F(RendererTest, TheSixtyFifthCallbackOfAKindIsRefused)
{
    struct Counter
    {
        static void Count(void* calls, Renderer* const*, size_t, Camera&, const Matrix4x4f&)
        {
            ++*static_cast<int*>(calls);
        }
    };
    // One counter for each accepted callback and one more for the refused one. The function is the
    // same throughout, so the counter's address is what tells the registrations apart.
    int calls[kMaxCallback + 1] = {};
    for (int i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(RegisterRendererKindCallback(3, nullptr, &Counter::Count, &calls[i]));
    ReportCapture capture;
    EXPECT_FALSE(RegisterRendererKindCallback(3, nullptr, &Counter::Count, &calls[kMaxCallback]));
    const ReportCapture::Report* report = capture.Find("Callback registration failed. Increase kMaxCallback.");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->mode, 0x11);
    EXPECT_EQ(report->line, 100);
    // The callback lists are global and the counters live on this test's stack, so entries left
    // behind would point at dead memory in later tests. The refused callback was never listed and
    // needs no removal.
    for (int i = 0; i < kMaxCallback; ++i)
        UnregisterRendererKindCallback(3, &Counter::Count, &calls[i]);
    EXPECT_TRUE(GetGlobalCallbacks().rendererTypeVisibility[3].IsEmpty());
}

// Renderer is an abstract component: its record says so and its factory makes
// nothing; the concrete renderers have factories of their own.
TEST_F(RendererTest, TheRendererClassIsAnAbstractComponent)
{
    const TypeRecord* type = TypeOf<Renderer>();
    EXPECT_STREQ(type->className, "Renderer");
    EXPECT_EQ(type->classId, 25);
    EXPECT_EQ(type->base, TypeOf<Ombra::Component>());
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(Object::Produce(type, 0, kMemBaseObject, ObjectCreationMode::Register), nullptr);
    // The same call with a concrete class does make an object, so the null above comes from the
    // abstract class and not from the arguments.
    Object* concrete = Object::Produce(TypeOf<MeshRenderer>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    ASSERT_NE(concrete, nullptr);
    EXPECT_TRUE(concrete->IsDerivedFrom(*type));
    // The renderer was never attached to a game object, so the test destroys it itself.
    DestroySingleObject(concrete);
}

TEST_F(RendererTest, TheIdentityTransformIsHiddenAndRefreshedWithEngineObjectFlags)
{
    EXPECT_EQ(GetIdentityTransform(), nullptr);
    Renderer::PostInitializeClass();  // the player runs the class post-initialisers after the set-up
    Transform* identity = GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_STREQ(identity->GetGameObject().GetName(), "InternalIdentityTransform");
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 125);
    // The refresh hangs on the after-scene-load callback, invoked here by hand. The flags go from
    // 125 to 61, which clears the bit worth 64 and keeps the others.
    GetGlobalCallbacks().afterSceneLoad.Invoke();
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 61);
}

TEST_F(RendererTest, TransformUpdatesStampFramesAndKeepThePreviousMatrix)
{
    Mesh& mesh = MakeQuadsMesh(1);
    MeshRenderer& renderer = MakeMeshObject("Moving", &mesh);
    Transform& transform = renderer.GetGameObject().GetTransform();
    RendererKindTable& table = GetRendererKindTable();
    transform.SetPosition(Vector3f(1, 2, 3));
    // The frame is advanced before the update because the update stamps moved renderers with the
    // current frame number.
    table.AdvanceFrame();
    table.UpdateAllTransforms();

    // This is a reference to the renderer's own data, so the later checks see each update without
    // fetching it again.
    const TransformInfo& info = renderer.GetTransformInfoRaw();
    EXPECT_EQ(info.transformUpdateFrame, table.GetCurrentFrame());
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(1, 2, 3));  // first stamp: no history
    EXPECT_EQ(scene.bounds[size_t(renderer.GetSceneHandle())], info.worldAABB);

    // With a stamp already made, the old world matrix moves into the previous one: x is now 4 and
    // was 1.
    transform.SetPosition(Vector3f(4, 2, 3));
    table.AdvanceFrame();
    table.UpdateAllTransforms();
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(4, 2, 3));
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(1, 2, 3));

    // A frame without movement: the previous matrix catches up.
    table.AdvanceFrame();
    // Without this catching up, a renderer that stands still would go on showing a move from x 1
    // to 4.
    table.UpdateAllTransforms();
    EXPECT_EQ(info.prevWorldMatrix.GetPosition(), Vector3f(4, 2, 3));
}
