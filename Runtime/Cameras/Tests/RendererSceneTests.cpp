#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace renderer_scene_tests
{
// A stand-in renderer: its scene handle, its layer and what happened to it.
struct FakeRenderer
{
    std::string name;
    // -1 means the renderer has no node. RecordingClient::Remove relies on this to tell a renderer
    // in the scene from one whose addition is still waiting.
    int handle = -1;
    int layer = 0;
};

// The pointer is only a token: a FakeRenderer is not a BaseRenderer, so nothing may call a member
// through it. AsFake turns it back, and any code between the two may only store, compare or pass
// it on.
BaseRenderer* AsBase(FakeRenderer& renderer)
{
    return reinterpret_cast<BaseRenderer*>(&renderer);
}
FakeRenderer& AsFake(const BaseRenderer& renderer)
{
    return *reinterpret_cast<FakeRenderer*>(const_cast<BaseRenderer*>(&renderer));
}

// The renderers' side: adding stores the handle the scene gives; every call
// is logged as "<event> <name>".
class RecordingClient : public RendererSceneClient
{
public:
    // Replaces the global client and remembers the old one for the destructor. The tests declare
    // the scene before the client, so the client goes first and its reference to the scene stays
    // valid.
    explicit RecordingClient(RendererScene& scene) : m_Scene(scene) { m_Previous = g_RendererSceneClient.Set(this); }
    ~RecordingClient() override { g_RendererSceneClient.Set(m_Previous); }

    // Stores whatever AddRenderer returns, which is -1 while the scene is iterated and the
    // addition is only queued.
    void Add(FakeRenderer& renderer) { renderer.handle = m_Scene.AddRenderer(AsBase(renderer), renderer.layer); }
    // A renderer without a handle can only be in the queue of additions, so it is looked up there
    // by pointer.
    void Remove(FakeRenderer& renderer)
    {
        if (renderer.handle >= 0)
            m_Scene.RemoveRenderer(renderer.handle);
        else
            m_Scene.RemovePendingRenderer(AsBase(renderer));
    }

    // Called when a node moves to another slot. Without storing the new index, a later Remove
    // would take out whichever node now sits in the old slot.
    void SetSceneHandle(BaseRenderer& renderer, int handle) override
    {
        AsFake(renderer).handle = handle;
        events.push_back("moved " + AsFake(renderer).name + " to " + std::to_string(handle));
    }
    int GetSceneHandle(const BaseRenderer& renderer) override { return AsFake(renderer).handle; }
    void BecameVisible(BaseRenderer& renderer) override { events.push_back("visible " + AsFake(renderer).name); }
    void BecameInvisible(BaseRenderer& renderer) override { events.push_back("invisible " + AsFake(renderer).name); }
    // Called for a queued addition once it can be carried out. It goes through Add again, and this
    // time the renderer receives a real handle.
    void AddToScene(BaseRenderer& renderer) override
    {
        events.push_back("added " + AsFake(renderer).name);
        Add(AsFake(renderer));
    }
    void StorePreviousMatrix(BaseRenderer& renderer, std::int32_t frame) override
    {
        events.push_back("previous matrix " + AsFake(renderer).name);
    }
    void ReleaseIntermediateRenderer(IntermediateRenderer&) override { events.push_back("released"); }
    int GetRendererType(const BaseRenderer&) override { return 0; }
    bool WantsWillRenderObject(const BaseRenderer&) override { return false; }
    void SendWillRenderObject(BaseRenderer& renderer) override
    {
        events.push_back("will render " + AsFake(renderer).name);
    }
    void UpdateRenderersBeforeCulling() override {}

    std::vector<std::string> events;

private:
    RendererScene& m_Scene;
    RendererSceneClient* m_Previous = nullptr;
};

std::vector<std::string> NodeNames(const RendererScene& scene)
{
    std::vector<std::string> names;
    // A node may have a null renderer, either added that way or left as a hole by a static
    // removal; it shows as "-" so that its position can still be checked.
    for (int i = 0; i < scene.GetRendererCount(); ++i)
        names.push_back(scene.GetNodes()[i].renderer ? AsFake(*scene.GetNodes()[i].renderer).name : "-");
    return names;
}

// A culling output naming dynamic nodes as visible.
struct VisibleList
{
    // Owns the indices that output points to, so output is usable only while this object lives. A
    // temporary passed as VisibleList({0}).output lasts to the end of the full call expression,
    // which is long enough.
    std::vector<std::int32_t> indices;
    SceneCullingOutput output;
    explicit VisibleList(std::vector<std::int32_t> visible) : indices(std::move(visible))
    {
        output.lists[kCullDynamicRenderers] = {indices.data(), int(indices.size()), int(indices.size())};
    }
};
}  // namespace renderer_scene_tests

using namespace renderer_scene_tests;

// Removal keeps the array dense without shifting: from a, b, c, taking out a moves the last node c
// into slot 0 and gives c, b. Only c changes its handle, so only c is told.
TEST(RendererScene, DynamicRemovalSwapsTheLastNodeIn)
{
    RendererScene scene;
    RecordingClient client(scene);
    FakeRenderer a{"a"}, b{"b"}, c{"c"}, d{"d"};
    d.layer = 9;
    for (FakeRenderer* r : {&a, &b, &c, &d})
        client.Add(*r);
    EXPECT_EQ(d.handle, 3);
    EXPECT_EQ(scene.GetNodes()[3].layer, 9);

    scene.GetBounds()[3] = AABB(Vector3f(1, 2, 3), Vector3f::one);
    client.Remove(d);
    EXPECT_TRUE(client.events.empty()) << "removing the last node moves nothing";
    client.Remove(a);
    EXPECT_EQ(NodeNames(scene), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(client.events, (std::vector<std::string>{"moved c to 0"}));
    EXPECT_EQ(c.handle, 0);
    EXPECT_EQ(scene.GetDynamicRendererCount(), 2);

    ReportCapture capture;
    // Two nodes are left, so handle 2 is just past the end and -1 lies before the start. Both must
    // be reported and return null without touching the array.
    EXPECT_EQ(scene.RemoveRenderer(2), nullptr);
    EXPECT_EQ(scene.RemoveRenderer(-1), nullptr);
    EXPECT_EQ(capture.Count("Invalid SceneHandle"), 2);
}

// The nodes are a, b and a null one. Removing a must still move the null node into slot 0, but
// there is no renderer to tell, so no event is logged.
TEST(RendererScene, ANullLastNodeStillFillsTheFreedSlot)
{
    RendererScene scene;
    RecordingClient client(scene);
    FakeRenderer a{"a"}, b{"b"};
    client.Add(a);
    client.Add(b);
    scene.AddRenderer(nullptr, 0);
    client.Remove(a);
    // The removed renderer's node does not stay behind to be culled.
    EXPECT_EQ(NodeNames(scene), (std::vector<std::string>{"-", "b"}));
    EXPECT_TRUE(client.events.empty());
}

// Static nodes are not reordered by a removal: the slot is only emptied, so b keeps index 1 and
// the static count stays 2.
TEST(RendererScene, StaticRemovalLeavesAHoleUntilTheStaticPartIsCleared)
{
    RendererScene scene;
    RecordingClient client(scene);
    FakeRenderer a{"a"}, b{"b"}, c{"c"};
    for (FakeRenderer* r : {&a, &b, &c})
        client.Add(*r);
    // The static nodes are the first ones in the array, so a count of 2 makes a and b static and
    // leaves c dynamic.
    scene.SetStaticRendererCount(2);
    client.Remove(a);
    EXPECT_EQ(NodeNames(scene), (std::vector<std::string>{"-", "b", "c"}));
    EXPECT_EQ(scene.GetStaticRendererCount(), 2);

    // Clearing the static part closes the hole at slot 0 with the last node, c. The nodes that
    // remain, c and b, all count as dynamic from then on.
    scene.ClearStaticRenderers();
    EXPECT_EQ(NodeNames(scene), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(c.handle, 0);
    EXPECT_EQ(scene.GetStaticRendererCount(), 0);
}

TEST(RendererScene, ChangesWhileIteratingAreDeferredInOrder)
{
    RendererScene scene;
    RecordingClient client(scene);
    FakeRenderer a{"a"}, b{"b"}, c{"c"}, fresh{"fresh"};
    for (FakeRenderer* r : {&a, &b, &c})
        client.Add(*r);

    scene.SetIterating(true);
    // Remove and re-add a: its new node comes after the old one is gone.
    client.Remove(a);
    // The flag marks the node as leaving while it still holds its slot, so indices held by whoever
    // iterates stay valid.
    EXPECT_NE(scene.GetNodes()[0].flags & kSceneNodePendingRemoval, 0u);
    EXPECT_EQ(scene.GetRendererCount(), 3) << "nodes stay while iterated";
    // Add overwrites a.handle with the result of the queued addition, so the handle of the node
    // still in the scene is kept aside and put back.
    const int oldHandle = a.handle;
    client.Add(a);
    a.handle = oldHandle;  // the renderer keeps its node until removal
    // Add and remove a new renderer: nothing remains of it.
    client.Add(fresh);
    EXPECT_EQ(fresh.handle, -1);
    // The handle is -1, so this takes the queued addition back instead of recording a removal.
    client.Remove(fresh);
    // A handle removed twice is recorded once.
    client.Remove(b);
    client.Remove(b);
    // One entry for a and one for b; the second removal of b added nothing.
    EXPECT_EQ(scene.GetPendingRemovals().size(), 2u);

    scene.ApplyPendingChanges();
    EXPECT_EQ(scene.GetRendererCount(), 3) << "nothing happens while still iterated";
    scene.SetIterating(false);
    scene.ApplyPendingChanges();

    EXPECT_EQ(NodeNames(scene), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(a.handle, 1);
    EXPECT_EQ(scene.GetNodes()[1].flags & kSceneNodePendingRemoval, 0u);
    // The slot of b goes first: c moves from 2 to 1, giving a, c. Then a goes and c moves to 0.
    // Additions follow the removals, so a gets a new node at index 1 without the pending flag.
    EXPECT_EQ(client.events, (std::vector<std::string>{"moved c to 1", "moved c to 0", "added a"}));
    EXPECT_TRUE(scene.GetPendingAdditions().empty());
    EXPECT_TRUE(scene.GetPendingRemovals().empty());
}

TEST(RendererScene, BecameVisibleOnceAndInvisibleAtTheEndOfTheFirstUnseenFrame)
{
    RendererScene scene;
    RecordingClient client(scene);
    FakeRenderer a{"a"}, b{"b"};
    client.Add(a);
    client.Add(b);

    // Frame 1: two cameras see a.
    scene.NotifyBecameVisible(VisibleList({0}).output);
    // A second camera in the same frame sees a again, which must not log a second event.
    scene.NotifyBecameVisible(VisibleList({0}).output);
    scene.NotifyBecameInvisible();
    EXPECT_EQ(client.events, (std::vector<std::string>{"visible a"}));
    // Frame 2: a again, b for the first time.
    scene.NotifyBecameVisible(VisibleList({0, 1}).output);
    scene.NotifyBecameInvisible();
    EXPECT_EQ(client.events, (std::vector<std::string>{"visible a", "visible b"}));
    // Frame 3: only b.
    scene.NotifyBecameVisible(VisibleList({1}).output);
    // Not being in this list is no proof that a is unseen, since another camera may still report
    // it. The event therefore waits for NotifyBecameInvisible at the end of the frame.
    EXPECT_EQ(client.events.size(), 2u);
    scene.NotifyBecameInvisible();
    EXPECT_EQ(client.events.back(), "invisible a");
    // Frame 4: nobody; then frame 5 a is seen again.
    scene.NotifyBecameInvisible();
    EXPECT_EQ(client.events.back(), "invisible b");
    scene.NotifyBecameVisible(VisibleList({0}).output);
    EXPECT_EQ(client.events.back(), "visible a");
    // Visible a, visible b, invisible a, invisible b, visible a: one event for each change and
    // none for frames in which nothing changed.
    EXPECT_EQ(client.events.size(), 5u);
}

TEST(RendererScene, PreviousMatricesAndIntermediateRenderers)
{
    RendererScene scene;
    RecordingClient client(scene);
    FakeRenderer a{"a"};
    client.Add(a);
    scene.AddRenderer(nullptr, 0);
    scene.StorePreviousMatrices(7);
    // The node with a null renderer is passed over and never reaches the client.
    EXPECT_EQ(client.events, (std::vector<std::string>{"previous matrix a"}));

    client.events.clear();
    FakeRenderer i0{"i0"}, i1{"i1"}, i2{"i2"};
    for (FakeRenderer* r : {&i0, &i1, &i2})
        scene.AddIntermediateRenderer(reinterpret_cast<IntermediateRenderer*>(r), AABB());
    // The argument is the number to keep: of three, one stays and two are released. Without an
    // argument all of them go.
    scene.ClearIntermediateRenderers(1);
    EXPECT_EQ(scene.GetIntermediateRendererCount(), 1);
    EXPECT_EQ(client.events.size(), 2u);
    scene.ClearIntermediateRenderers();
    EXPECT_EQ(scene.GetIntermediateRendererCount(), 0);
}

TEST(RendererScene, PlayerHooksApplyChangesAndEndTheFrame)
{
    // The process-wide scene as the engine's static initialisation makes it.
    ASSERT_EQ(GetRendererScenePtr(), nullptr);
    StaticInitCleanupRegistry::ExecuteInitializations();
    ASSERT_NE(GetRendererScenePtr(), nullptr);
    EXPECT_EQ(g_PlayerRenderingHooks.GetInstalled(), &GetCamerasPlayerRenderingHooks());
    EXPECT_EQ(g_RendererHooks.GetInstalled(), &GetCamerasRendererHooks());
    EXPECT_EQ(g_RendererSceneClient.GetInstalled(), &GetCamerasRendererSceneClient());

    RendererScene& scene = GetRendererScene();
    {
        // The block ends the client's life before ExecuteCleanups, so the engine's own client is
        // back in place when the cleanup takes it out.
        RecordingClient client(scene);
        FakeRenderer a{"a"}, b{"b"};
        client.Add(a);
        client.Add(b);
        scene.SetIterating(true);
        client.Remove(a);
        scene.SetIterating(false);
        g_PlayerRenderingHooks->ApplyRendererSceneChanges();
        EXPECT_EQ(NodeNames(scene), (std::vector<std::string>{"b"}));

        scene.NotifyBecameVisible(VisibleList({0}).output);
        // The first call closes the frame in which node 0, now b, was seen. The second closes a
        // frame in which nobody saw it, and only that one logs the event.
        g_PlayerRenderingHooks->RendererSceneEndOfFrame();
        g_PlayerRenderingHooks->RendererSceneEndOfFrame();
        EXPECT_EQ(client.events.back(), "invisible b");
        // Takes the last fake out of the process-wide scene before the local object it points to
        // is gone.
        client.Remove(b);
    }
    StaticInitCleanupRegistry::ExecuteCleanups();
    EXPECT_EQ(GetRendererScenePtr(), nullptr);
    // Compared with the cameras' hooks instead of expected to be absent, because removing them can
    // bring the textures' hooks back, as the next test shows.
    EXPECT_NE(g_PlayerRenderingHooks.GetInstalled(), &GetCamerasPlayerRenderingHooks());
    EXPECT_FALSE(g_RendererHooks.IsInstalled());
    EXPECT_FALSE(g_RendererSceneClient.IsInstalled());
}

// Installing replaces the textures' hooks but leaves any others alone, and removing gives back
// exactly what was replaced. With foreign hooks in place both calls change nothing.
TEST(RendererScene, PlayerHooksReplaceOnlyTheTexturesOwn)
{
    PlayerRenderingHooks foreign;
    TexturePlayerRenderingHooks textures;
    PlayerRenderingHooks* previous = g_PlayerRenderingHooks.Set(&foreign);
    InstallCamerasPlayerRenderingHooks();
    EXPECT_EQ(g_PlayerRenderingHooks.GetInstalled(), &foreign) << "a program's own hooks stay";
    RemoveCamerasPlayerRenderingHooks();
    EXPECT_EQ(g_PlayerRenderingHooks.GetInstalled(), &foreign);

    g_PlayerRenderingHooks.Set(&textures);
    InstallCamerasPlayerRenderingHooks();
    EXPECT_EQ(g_PlayerRenderingHooks.GetInstalled(), &GetCamerasPlayerRenderingHooks());
    RemoveCamerasPlayerRenderingHooks();
    EXPECT_EQ(g_PlayerRenderingHooks.GetInstalled(), &textures);
    // Both hook objects are locals, so the global must stop pointing at them before the test
    // returns.
    g_PlayerRenderingHooks.Set(previous);
}
