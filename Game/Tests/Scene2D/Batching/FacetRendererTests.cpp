// The parts of the batching that need no engine: layer size classes and the
// pools' trim, facet keys' equality and hashing, the scene shaders'
// refusals, group numbering, the order of external renderables and their
// queue offsets, and how facet nodes list themselves in their groups and
// dirty their keys. Render layers themselves (engine meshes and materials)
// are tested in the player (Tests/Player/Scene2DLayerPlayerTests.cpp).

#include <string>
#include <vector>

#include "Game/Scene2D/Batching/FacetNode.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::scene2d
{
namespace facet_renderer_tests
{

using Game::FacetKey;
using Game::FacetNode;
using Game::FacetRenderer;
using Game::FacetType;
using Game::LayerBuffers;
using Game::LayerPool;
using Game::QuadRenderLayer;
using Game::RenderGroup;
using Game::SceneShader;
using Game::Stage;
using Game::TriangleRenderLayer;

// The text of the managed exception the action raises ("" when none).
template <class Action>
std::string RaisedText(Action&& action)
{
    try
    {
        action();
    }
    catch (const quarn::ManagedException& e)
    {
        return e.what();
    }
    // The callers search this text for expected words, so an action that raises nothing fails
    // those checks too.
    return "";
}

TEST(LayerSizeClasses, FollowTheTablesOfBothKinds)
{
    struct Row
    {
        // n is the size asked for; the other two are the class each kind of layer gives for it.
        std::int32_t n, quad, triangle;
    };
    // The rows stand on both sides of the steps, such as 100 and 101. The kinds agree up to 10000,
    // then quads stop at 10833 while triangles go on to 21666. For n = 15001 the quad class is
    // 10833, smaller than n, so a caller cannot take the class as room for everything it asked
    // for.
    const Row rows[] = {
        {0, 1, 1},
        {1, 1, 1},
        {2, 100, 100},
        {100, 100, 100},
        {101, 500, 500},
        {500, 500, 500},
        {501, 1000, 1000},
        {1001, 2000, 2000},
        {2001, 3000, 3000},
        {3001, 4000, 4000},
        {4001, 5000, 5000},
        {5000, 5000, 5000},
        {5001, 10000, 10000},
        {10000, 10000, 10000},
        {10001, 10833, 15000},
        {10833, 10833, 15000},
        {15001, 10833, 20000},
        {20000, 10833, 20000},
        {20001, 10833, 21666},
        {21666, 10833, 21666},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(QuadRenderLayer::SizeClass(row.n), row.quad) << "quad, n = " << row.n;
        EXPECT_EQ(TriangleRenderLayer::SizeClass(row.n), row.triangle) << "triangle, n = " << row.n;
    }
}

TEST(LayerPool, TrimDropsOnlySetsReleasedLongAgoAndOnlyAboveTheThreshold)
{
    // Trim acts only above this threshold. The numbers below need it to lie between 8000, where
    // nothing goes, and 12000, where sets are dropped.
    auto pool = New<LayerPool>(QuadRenderLayer::kKind.trimThreshold);
    const std::int32_t frame = 500;
    // Three sets of 4000 vertices: 12000 pooled, above the quad threshold.
    for (int i = 0; i < 3; ++i)
    {
        auto set = New<LayerBuffers>(4000, 6000, 0);
        pool->CountCreated(set);
        // The release frames are 500, 501 and 502, so the sets reach the age limit one frame
        // apart.
        pool->Release(set, frame + i);
    }
    EXPECT_EQ(pool->PooledVertices(), 12000);

    // At frame 4100 the oldest set is exactly 3600 frames old. The limit is exclusive, so it stays
    // although the pool is above the threshold.
    pool->Trim(frame + 3600);
    EXPECT_EQ(pool->sets->Count(), 3) << "3600 frames after its release a set is still kept";
    EXPECT_EQ(pool->setsCreated, 0) << "a trim resets the statistics";

    // At frame 4101 the ages are 3601, 3600 and 3599: just the first set is past the limit, which
    // leaves 8000 vertices pooled.
    const std::string report = Utf8(pool->Trim(frame + 3601));
    EXPECT_EQ(pool->sets->Count(), 2) << "the set released first is dropped one frame later";
    EXPECT_NE(report.find("1 sets, 4000 vertices dropped"), std::string::npos) << report;

    // 8000 vertices: below the threshold nothing goes, however old.
    pool->Trim(frame + 100000);
    // Both sets are far past the age limit by now, so the threshold alone keeps them.
    EXPECT_EQ(pool->sets->Count(), 2);
    // No larger set stands in for a missing size: asking for 400 gives null although a set of 4000
    // is still pooled.
    EXPECT_EQ(pool->TakeExact(4000)->VertexCount(), 4000);
    EXPECT_FALSE(pool->TakeExact(400)) << "only a set of exactly the size is taken";
}

// Keys without atlases (an atlas needs the engine's texture): equality
// needs none, hashing does.
struct KeyFixture
{
    // Declared before the stage because members are built in this order and destroyed in reverse,
    // so the scope is there before the stage is made and ends after it.
    FrameworkScope framework;
    Ref<Stage> stage = StageOnFramework();
    Ref<SceneShader> plain;
    Ref<SceneShader> other;

    KeyFixture()
    {
        // The tests build their keys from FacetType::quadType and triangleType, so the built-in
        // types are set up first.
        FacetType::InitBuiltIns();
        plain = New<SceneShader>(quarn::Str("Plain"), LiveShaderTwin(), 0);
        other = New<SceneShader>(quarn::Str("Other"), LiveShaderTwin(), 1);
        // The short FacetKey constructor takes its shader from this static field, which is how a
        // short key can equal one that names f.plain.
        SceneShader::defaultShader = plain;
    }
    // The registry is static and outlasts the fixture. The SceneShader test expects nextIndex to
    // be 0, which the two shaders registered here would otherwise upset.
    ~KeyFixture() { SceneShader::ResetRegistry(); }

    // An engine shader that counts as alive without the engine: its native
    // address is set (never followed here).
    static Ref<OmbraEngine::Shader> LiveShaderTwin()
    {
        // Static, so the address stays valid for as long as any shader holds it. Both shaders
        // share it, which does no harm because keys tell shaders apart by reference.
        static char s_NativeStandIn;
        auto shader = New<OmbraEngine::Shader>();
        shader->m_NativeObjectAddress = &s_NativeStandIn;
        return shader;
    }
};

TEST(FacetKey, ComparesEveryFieldAndHashesTheReferencesAndTheLayer)
{
    KeyFixture f;
    Ref<FacetType> quad = FacetType::quadType;
    // Spelled out in full: quad type, plain shader, no atlas, layer 3, no transform node. Each
    // comparison below is made against this key.
    const FacetKey full(quad, f.plain, nullptr, 3, nullptr);
    EXPECT_TRUE(FacetKey(quad, nullptr, 3) == full) << "the short key takes the default shader and no node";
    EXPECT_EQ(FacetKey(quad, nullptr, 3).reserved, -1);

    struct Row
    {
        const char* change;
        FacetKey key;
    };
    // Each row differs from the full key in one field, so a field dropped from the comparison
    // fails under its own name. The atlas stays null in all of them.
    const Row differing[] = {
        {"facet type", FacetKey(FacetType::triangleType, f.plain, nullptr, 3, nullptr)},
        {"shader", FacetKey(quad, f.other, nullptr, 3, nullptr)},
        {"layer", FacetKey(quad, f.plain, nullptr, 4, nullptr)},
        {"transform node", FacetKey(quad, f.plain, nullptr, 3, New<Scene2DLeaf>())},
    };
    for (const Row& row : differing)
        EXPECT_TRUE(full != row.key) << row.change;

    // The overload that takes an object must unbox a key, and answer false, not raise, for null
    // and for a boxed number.
    EXPECT_TRUE(full.Equals(quarn::Box(full)));
    EXPECT_FALSE(full.Equals(quarn::Ref<quarn::Object>()));
    EXPECT_FALSE(full.Equals(quarn::Box(3)));

    // Hashing goes through the atlas reference without a null check. A key with no atlas can
    // therefore be compared, but not used where keys are hashed.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { full.GetHashCode(); }))
        << "a key without an atlas cannot be hashed";
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { FacetKey().GetHashCode(); }));
}

TEST(SceneShader, RefusesTheParameterlessConstructorAndAMissingEngineShader)
{
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([] { New<SceneShader>(); }));
    const std::string text =
        RaisedText([] { New<SceneShader>(quarn::Str("Glow"), quarn::Ref<OmbraEngine::Shader>(), 0); });
    // The exception's text starts from the managed type name and quotes the shader's name, so both
    // can be found in it.
    EXPECT_NE(text.find("Game.FrameworkException"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Glow\""), std::string::npos) << text;
    // An engine shader whose native object is gone counts as missing.
    EXPECT_TRUE(
        Raises<Game::FrameworkException>([] { New<SceneShader>(quarn::Str("Gone"), New<OmbraEngine::Shader>(), 0); }));
    // An index is taken only after the checks have passed. The line also relies on no earlier test
    // leaving shaders registered.
    EXPECT_EQ(SceneShader::nextIndex, 0) << "a refused shader takes no index";
}

TEST(FacetRenderer, NumbersGroupsAndRefusesNumbersNeverAdded)
{
    FrameworkScope framework;
    Ref<Stage> stage = StageOnFramework();
    Ref<FacetRenderer> renderer = stage->renderer;
    // A number of -1 asks for the next one, and any other is taken as given. After the explicit 5
    // the next is 6; the gap at 2 to 4 is not filled.
    EXPECT_EQ(renderer->AddGroup(quarn::Str("ground"), false, -1), 0);
    EXPECT_EQ(renderer->AddGroup(quarn::Str("lines"), true, -1), 1);
    EXPECT_EQ(renderer->AddGroup(quarn::Str("labels"), false, 5), 5);
    EXPECT_EQ(renderer->AddGroup(quarn::Str("top"), false, -1), 6);
    // -1 is also the number the one-group cache holds before its first
    // lookup: as the first lookup it must still be refused.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { renderer->GetGroup(-1); }));

    // The table is indexed by group number and holds the group's place in the list. Number 5 was
    // the third group added, so it maps to 2, and the skipped numbers hold -1.
    const std::int32_t expectedIndex[] = {0, 1, -1, -1, -1, 2, 3};
    ASSERT_EQ(renderer->groupIndexByNumber->Count(), 7);
    for (std::int32_t number = 0; number < 7; ++number)
        EXPECT_EQ((*renderer->groupIndexByNumber)[number], expectedIndex[number]) << "number " << number;
    EXPECT_EQ(Utf8(renderer->GetGroup(5)->name), "labels");
    EXPECT_TRUE(renderer->GetGroup(1)->markDynamic);

    // 2 and 4 lie in the gap, 7 is the first number past the end, 100 is far past it and -3 is
    // below the range. Each must raise and not return some other group.
    for (std::int32_t never : {2, 4, 7, 100, -3})
        EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { renderer->GetGroup(never); }))
            << "number " << never;
}

// An external renderable that logs the queue offsets it is given.
class ExternalProbe final : public quarn::Object, public Game::ExternalRenderable
{
public:
    // The label is one character so that a whole group's order can be compared as a short string.
    ExternalProbe(std::int32_t key, char label) : orderKey(key), name(label) {}
    std::int32_t GetOrderKey() override { return orderKey; }
    void SetRenderQueue(Ref<RenderGroup> group, std::int32_t queueOffset) override
    {
        lastGroup = group->number;
        lastOffset = queueOffset;
    }

    std::int32_t orderKey;
    char name;
    // -1 in both fields means that no queue has been given yet; the real group numbers and offsets
    // here are 0 or more.
    std::int32_t lastGroup = -1;
    std::int32_t lastOffset = -1;

    // AddExternal refuses objects that are not ExternalRenderable, so the runtime type has to
    // declare the interface as well as the C++ class.
    QUARN_CLASS("GameTests", ExternalProbe, quarn::Object) { QUARN_IMPLEMENTS(Game::ExternalRenderable); }
};

std::string Names(Ref<RenderGroup> group)
{
    std::string names;
    // The group stores its externals as plain objects, hence the cast back. It holds only while
    // the group contains nothing but probes.
    for (Ref<quarn::Object>& entry : *group->externals)
        names += quarn::Cast<ExternalProbe>(entry)->name;
    return names;
}

TEST(FacetRenderer, KeepsExternalsInDescendingOrderKeyAndGivesThemOffsetsAfterTheLayers)
{
    FrameworkScope framework;
    Ref<Stage> stage = StageOnFramework();
    Ref<FacetRenderer> renderer = stage->renderer;
    renderer->AddGroup(quarn::Str("first"), false, -1);
    renderer->AddGroup(quarn::Str("second"), false, -1);

    // (order key, name), added in this order; an equal key goes after the
    // entries already there.
    const std::pair<std::int32_t, char> adds[] = {{5, 'a'}, {9, 'b'}, {5, 'c'}, {1, 'd'}, {9, 'e'}};
    // Keeps the order of adding, which is not the group's order. The group grows as a, ba, bac,
    // bacd, beacd, so probes[2] is c although it ends up fourth.
    quarn::GcVector<Ref<ExternalProbe>> probes;
    for (const auto& [key, name] : adds)
    {
        probes.push_back(New<ExternalProbe>(key, name));
        renderer->AddExternal(0, probes.back());
    }
    EXPECT_EQ(Names(renderer->GetGroup(0)), "beacd");
    // a and c share the key 5, and c alone must go: removal matches the object, not its order key.
    renderer->RemoveExternal(0, probes[2]);
    EXPECT_EQ(Names(renderer->GetGroup(0)), "bead");
    renderer->RemoveExternal(0, probes[2]);
    EXPECT_EQ(Names(renderer->GetGroup(0)), "bead") << "removing an absent external changes nothing";

    auto late = New<ExternalProbe>(0, 'z');
    renderer->AddExternal(1, late);
    // A scene node is a managed object but no ExternalRenderable, so it is refused when it is
    // added and not later when queues are given out.
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { renderer->AddExternal(1, New<Scene2DLeaf>()); }));

    // The index is set by hand before the queues are assigned, since it decides the stage's first
    // offset.
    stage->index = 1;
    stage->AssignRenderQueues();
    // Stage 1 starts at 10000; the second group follows the four of the first.
    EXPECT_EQ(probes[1]->lastOffset, 10000);
    // Offsets follow the group's order, bead, and not the order of adding: b, e, a and d take
    // 10000 to 10003. The groups hold no facet nodes, so no layers take offsets before them.
    EXPECT_EQ(probes[4]->lastOffset, 10001);
    EXPECT_EQ(probes[0]->lastOffset, 10002);
    EXPECT_EQ(probes[3]->lastOffset, 10003);
    EXPECT_EQ(late->lastOffset, 10004);
    EXPECT_EQ(late->lastGroup, 1);
}

// A facet node that counts the redraw requests it gets.
class CountingFacetNode final : public FacetNode
{
public:
    // Counts first, then passes the call on, so the node still behaves like any other facet node
    // while it is watched.
    void Invalidate(bool propagate) override
    {
        ++invalidations;
        FacetNode::Invalidate(propagate);
    }
    std::int32_t invalidations = 0;

    QUARN_CLASS("GameTests", CountingFacetNode, FacetNode) {}
};

// Spells a group's linked list as letters, A for nodes[0], and checks the links on the way. A
// broken link returns a message in place of the letters, so the caller's comparison fails and
// shows where. A linked node that is not in nodes adds no letter.
std::string GroupList(Ref<RenderGroup> group, const quarn::GcVector<Ref<CountingFacetNode>>& nodes)
{
    std::string order;
    Ref<FacetNode> previous;
    for (Ref<FacetNode> node = group->firstNode; node; node = node->nextInGroup)
    {
        // For the first node previous is still null, so this also checks that the head has no back
        // link.
        if (node->previousInGroup != previous)
            return "broken back link at " + order;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == node)
                order += static_cast<char>('A' + i);
        previous = node;
    }
    // In an empty group previous stays null, so lastNode must be null too.
    if (group->lastNode != previous)
        return "broken last node after " + order;
    return order;
}

TEST(FacetNode, ListsItselfInItsGroupWhileOnTheStageAndDirtiesItsKey)
{
    KeyFixture f;
    Ref<FacetRenderer> renderer = f.stage->renderer;
    renderer->AddGroup(quarn::Str("zero"), false, -1);
    renderer->AddGroup(quarn::Str("one"), false, -1);
    // Neither key has an atlas, and hashing such a key raises. The dirty keys must therefore be
    // found by comparison for the checks below to pass.
    const FacetKey key(FacetType::quadType, nullptr, 0);
    const FacetKey otherKey(FacetType::triangleType, nullptr, 0);

    quarn::GcVector<Ref<CountingFacetNode>> nodes;
    for (int i = 0; i < 3; ++i)
    {
        nodes.push_back(New<CountingFacetNode>());
        // The first two nodes share a key and the third has its own, so marking one key can be
        // seen to leave the other's nodes alone.
        nodes.back()->Init(0, i == 2 ? otherKey : key, 1);
    }
    EXPECT_EQ(nodes[0]->firstElement, -1);
    // Joining the stage is what links a node into its group; Init only stores the number.
    for (auto& node : nodes)
        f.stage->AddChild(node);
    EXPECT_EQ(GroupList(renderer->GetGroup(0), nodes), "ABC");
    EXPECT_TRUE(f.stage->needsFullRedraw);
    EXPECT_TRUE(renderer->IsKeyDirty(0, key));
    EXPECT_TRUE(renderer->IsKeyDirty(0, otherKey));
    EXPECT_EQ(renderer->GetGroup(0)->dirtyKeys->Count(), 2) << "an equal key is listed once";

    // A second call must not link the node again: appending a node that is already in the list
    // would break its links.
    nodes[0]->HandleAddedToStage();
    EXPECT_EQ(GroupList(renderer->GetGroup(0), nodes), "ABC") << "joining again changes nothing";

    // Invalidation asks the listed nodes of dirty keys to redraw, once.
    renderer->GetGroup(0)->dirtyKeys->Clear();
    // Only the key of the third node is dirty now, so exactly that node should be asked to redraw.
    renderer->MarkKeyDirty(0, otherKey);
    for (auto& node : nodes)
    {
        // Adding the nodes may have left requests behind. Clearing the flag and the counter makes
        // the counts below come from the next call alone.
        node->redrawPending = false;
        node->invalidations = 0;
    }
    renderer->InvalidateDirtyLayers();
    EXPECT_EQ(nodes[0]->invalidations + nodes[1]->invalidations, 0);
    EXPECT_EQ(nodes[2]->invalidations, 1);

    // On stage, the change takes effect at once: B leaves the middle of one list, its neighbours A
    // and C are joined, and its key becomes dirty in the group it enters.
    nodes[1]->SetRenderGroup(1);
    EXPECT_EQ(GroupList(renderer->GetGroup(0), nodes), "AC");
    EXPECT_EQ(GroupList(renderer->GetGroup(1), nodes), "B");
    EXPECT_TRUE(renderer->IsKeyDirty(1, key));

    // Removes the head, so firstNode has to move on to C. The removed node's own links are cleared
    // and no longer point at its old neighbour.
    f.stage->RemoveChild(nodes[0]);
    EXPECT_EQ(GroupList(renderer->GetGroup(0), nodes), "C");
    EXPECT_FALSE(nodes[0]->previousInGroup || nodes[0]->nextInGroup);
    nodes[0]->SetRenderGroup(1);
    EXPECT_EQ(nodes[0]->group, 1) << "off stage the number is only stored";
    EXPECT_EQ(GroupList(renderer->GetGroup(1), nodes), "B");

    auto stray = New<CountingFacetNode>();
    // Init accepts group 7 without looking it up. The refusal comes when the node joins the stage
    // and needs the group.
    stray->Init(7, key, 1);
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { f.stage->AddChild(stray); }))
        << "a group number never added";
}

}  // namespace facet_renderer_tests
}  // namespace GameTests::scene2d

// These stand outside the namespaces, so they spell out the full names of the two classes declared
// with QUARN_CLASS above.
QUARN_DEFINE(GameTests::scene2d::facet_renderer_tests::ExternalProbe);
QUARN_DEFINE(GameTests::scene2d::facet_renderer_tests::CountingFacetNode);
