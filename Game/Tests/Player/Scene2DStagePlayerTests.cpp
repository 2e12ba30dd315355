// Stages, sprites and mesh nodes in the running player (their layers own
// engine meshes, their stages engine transforms): the layer buffers a full
// redraw writes, depth numbering and render queues per stage, the stage's
// transform chain, the keys facet nodes dirty, and what mesh and sprite
// nodes rewrite on which change.

#include <algorithm>
#include <array>
#include <vector>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests
{
namespace
{

using Game::AtlasRegion;
using Game::FacetKey;
using Game::FacetNode;
using Game::FacetType;
using Game::MeshData;
using Game::MeshNode;
using Game::RenderLayer;
using Game::SceneShader;
using Game::SpriteNode;
using Game::Stage;
using OmbraEngine::Color32;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;
using quarn::testing::Raises;

// A facet node that only reserves elements and counts its placements.
class CountingFacetNode final : public FacetNode
{
public:
    // Rises once per placement walk that reaches the node, so a test can tell a quiet frame (count
    // unchanged) from a full redraw.
    std::int32_t placements = 0;
    // The base call still does the placing; without it the node would get no layer and no depth to
    // compare.
    void PlaceInLayer() override
    {
        ++placements;
        FacetNode::PlaceInLayer();
    }
    QUARN_CLASS("GameTests", CountingFacetNode, FacetNode) {}
};

// Builds stages by hand, without starting the framework, so each test decides when a stage is
// redrawn and with which flags. The default stage has index 0, which makes its depths start at 0.
class StageInPlayer : public GamePlayerTest
{
protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        // The registry is static, so it is reset before the shaders are created again for this
        // test.
        SceneShader::ResetRegistry();
        SceneShader::CreateAll();
        FacetType::InitBuiltIns();
        // Two atlases with a texture each let two sprites differ in their key by the atlas alone.
        atlasA = New<Game::Atlas>(quarn::Str("a"), New<OmbraEngine::Texture2D>(4, 4));
        atlasB = New<Game::Atlas>(quarn::Str("b"), New<OmbraEngine::Texture2D>(4, 4));
        // No framework runs here to make the white region, so it is set by hand. At 1 × 1 with the
        // default centred anchor, a sprite of it reaches from -0.5 to 0.5, which later tests count
        // on.
        Game::SceneFramework::whiteRegion = Region(atlasA, Rect(0, 0, 1, 1), Vector2(1, 1), Rect(0, 0, 1, 1));
        stage = MakeStage("main", 0);
    }
    // The stage, the atlases, the white region and the layer pools are all static and would
    // outlive the test. They are dropped before the base class tears the player down, and the next
    // test starts with empty pools.
    void TearDown() override
    {
        atlasA = atlasB = nullptr;
        stage = nullptr;
        Game::SceneFramework::whiteRegion = nullptr;
        SceneShader::ResetRegistry();
        Game::QuadRenderLayer::pool = nullptr;
        Game::TriangleRenderLayer::pool = nullptr;
        GamePlayerTest::TearDown();
    }

    // Does what a running framework would otherwise do for a new stage. The two groups make 0 and
    // 1 valid group numbers for the nodes the tests add.
    static Ref<Stage> MakeStage(const char* name, std::int32_t index)
    {
        auto made = New<Stage>(quarn::Str(name));
        made->index = index;
        made->HandleAddedToFramework();
        made->renderer->AddGroup(quarn::Str("zero"), true, -1);
        made->renderer->AddGroup(quarn::Str("one"), false, -1);
        return made;
    }

    // The size is that of the untrimmed picture and the trim is the part of it that is drawn, so a
    // trimmed sprite gives a quad smaller than its size.
    static Ref<AtlasRegion> Region(const Ref<Game::Atlas>& atlas, Rect uv, Vector2 size, Rect trim)
    {
        auto region = New<AtlasRegion>();
        region->atlas = atlas;
        region->SetUvRect(uv);
        region->sourceSize = size;
        region->sourceRect = trim;
        return region;
    }

    // A triangle mesh of the given (x, y, nx, ny, alpha) vertices, one index each.
    static Ref<MeshData> Triangles(const std::vector<std::array<float, 5>>& vertices)
    {
        auto mesh = New<MeshData>(FacetType::triangleType, false);
        // The fifth number, the alpha, goes in first and as an integer. As no vertex is shared,
        // every three in a row form one triangle, and six vertices make two elements.
        for (const auto& v : vertices)
            mesh->AddVertex(static_cast<std::int32_t>(v[4]), true, v[0], v[1], v[2], v[3]);
        mesh->Refresh();
        return mesh;
    }

    // A quiet redraw: with no flag set, the stage itself decides from its dirty keys and nodes how
    // much to rewrite. The renumbering test calls Redraw directly to set the second flag.
    static void Frame(const Ref<Stage>& s) { s->Redraw(false, false, false); }

    // The index counts vertices in the whole layer, not in the node, so callers first multiply the
    // node's firstElement by 4 for quads or by 3 for triangles.
    static Vector3 VertexAt(const Ref<RenderLayer>& layer, std::int32_t i) { return (*layer->GetVertices())[i]; }

    // The flags are still set after a redraw, so they must be cleared before a step; otherwise an
    // earlier write would pass for one made by that step.
    static void ClearChanged(const Ref<RenderLayer>& layer)
    {
        layer->verticesChanged = layer->uvsChanged = layer->coloursChanged = false;
    }

    // Class-wide, where the collector sees them: the fixture itself is not
    // in memory the collector scans.
    static inline Ref<Game::Atlas> atlasA, atlasB;
    static inline Ref<Stage> stage;
};

// Compares each component with a float tolerance, and the label tells which vertex failed, since
// many calls share this helper.
void ExpectVector(Vector3 v, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// Three nodes with three different keys go through one full redraw, and the expected numbers are
// compared with what stands in the layer buffers.
TEST_F(StageInPlayer, FullRedrawWritesGoldenBuffersOfSpritesOfTwoAtlasesAndMeshes)
{
    auto spriteA = New<SpriteNode>(Region(atlasA, Rect(0, 0, 0.5f, 0.25f), Vector2(10, 20), Rect(0, 0, 10, 20)), 0, 0);
    // Anchor (0, 0) puts the lower left corner on the node's position, so the quad spans x from
    // 100 to 110 and y from 50 to 70.
    spriteA->set_Anchor(Vector2(0, 0));
    spriteA->SetPosition(100, 50);
    auto spriteB = New<SpriteNode>(Region(atlasB, Rect(0.5f, 0.5f, 0.5f, 0.5f), Vector2(4, 4), Rect(1, 1, 2, 2)), 0, 0);
    spriteB->set_Color(Color32(10, 20, 30, 200));
    auto mesh = New<MeshNode>(Triangles({{0, 0, 1, 0, 255}, {10, 0, 0, 1, 128}, {0, 10, 0, 0, 0}}), 1, 0, nullptr);
    mesh->set_Color(Color32(255, 0, 0, 100));
    mesh->SetPosition(5, 6);
    mesh->set_ScaleX(2.0f);
    mesh->set_ScaleY(2.0f);
    stage->AddChild(spriteA);
    stage->AddChild(spriteB);
    stage->AddChild(mesh);
    Frame(stage);

    // Layers are assigned by the redraw, and everything below reads through them, so a missing one
    // must end the test here.
    ASSERT_TRUE(spriteA->layer && spriteB->layer && mesh->layer);
    EXPECT_NE(spriteA->layer, spriteB->layer) << "one layer per atlas";
    // Sprite A: anchor (0, 0), 10 × 20 untrimmed, at (100, 50).
    const Vector2 cornersA[] = {{100, 70}, {110, 70}, {110, 50}, {100, 50}};
    // Corners run top left, top right, bottom right, bottom left. The upper two take the larger v,
    // 0.25, because v grows upwards like y.
    const Vector2 uvsA[] = {{0, 0.25f}, {0.5f, 0.25f}, {0.5f, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
    {
        // A quad has four vertices: a sprite whose first element is 2 would own vertices 8 to 11.
        const std::int32_t at = 4 * spriteA->firstElement + k;
        ExpectVector(VertexAt(spriteA->layer, at), cornersA[k].x, cornersA[k].y, 0, "sprite A");
        EXPECT_EQ((*spriteA->layer->GetUVs())[at], uvsA[k]);
        EXPECT_EQ((*spriteA->layer->GetColours())[at], Color32(255, 255, 255, 255));
    }
    // Sprite B: centred 4 × 4 with the trimmed 2 × 2 at (1, 1) measured downwards.
    const Vector2 cornersB[] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    // The 4 × 4 picture spans -2 to 2. One unit in from the left gives x = -2 + 1 = -1, one down
    // from the top gives y = 2 - 1 = 1, and the 2 × 2 part ends at (1, -1).
    for (int k = 0; k < 4; ++k)
    {
        const std::int32_t at = 4 * spriteB->firstElement + k;
        ExpectVector(VertexAt(spriteB->layer, at), cornersB[k].x, cornersB[k].y, 0, "sprite B");
        EXPECT_EQ((*spriteB->layer->GetColours())[at], Color32(10, 20, 30, 200));
    }
    EXPECT_TRUE(spriteA->layer->uvsUsed);
    // The mesh: scaled by 2 and moved; normals scaled by 1 / 2 (stage 1 over
    // the node's 2); alpha 100 × vertex alpha / 255.
    Ref<RenderLayer> layer = mesh->layer;
    EXPECT_TRUE(layer->normalsUsed);
    const std::int32_t first = 3 * mesh->firstElement;
    // Each position is doubled, then moved by (5, 6): the vertex at x = 10 lands on 10 × 2 + 5 =
    // 25. Meshes are written at z 50, sprites at 0.
    ExpectVector(VertexAt(layer, first), 5, 6, 50, "mesh 0");
    ExpectVector(VertexAt(layer, first + 1), 25, 6, 50, "mesh 1");
    ExpectVector(VertexAt(layer, first + 2), 5, 26, 50, "mesh 2");
    // The normals keep their length of 1 although the positions are doubled, and the node's
    // position does not shift them.
    ExpectVector((*layer->GetNormals())[first], 1, 0, 0, "normal 0");
    ExpectVector((*layer->GetNormals())[first + 1], 0, 1, 0, "normal 1");
    // 100 × 255 / 255 = 100, 100 × 128 / 255 = 50.2, stored as 50, and 100 × 0 = 0.
    const std::uint8_t alphas[] = {100, 50, 0};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ((*layer->GetColours())[first + k], Color32(255, 0, 0, alphas[k])) << k;
}

TEST_F(StageInPlayer, NumbersDepthsFromItsIndexAndKeepsThemInQuietFrames)
{
    auto second = MakeStage("overlay", 1);
    auto probe = New<CountingFacetNode>();
    // Reserves two elements in group 0. It still takes a single depth number, as the sprite that
    // follows shows.
    probe->Init(0, FacetKey(FacetType::quadType, atlasA, 0), 2);
    auto sprite = New<SpriteNode>(Game::SceneFramework::whiteRegion, 1, 0);
    second->AddChild(probe);
    second->AddChild(sprite);
    Frame(second);
    // Frame redraws but does not give out render queues, so that step is called separately before
    // the cached queue is read.
    second->AssignRenderQueues();

    // The stage takes the first number, 1 × 10000, for itself, and its nodes count on from there
    // in drawing order.
    EXPECT_EQ(second->depth, 10000);
    EXPECT_EQ(probe->depth, 10001);
    EXPECT_EQ(sprite->depth, 10002);
    EXPECT_EQ(probe->layer->cachedQueue, 10000) << "the stage's first layer starts at its number × 10000";
    EXPECT_EQ(probe->placements, 1);

    // Nothing joined, left or changed key: no placement walk, same depths.
    sprite->SetPosition(3, 4);
    Frame(second);
    EXPECT_EQ(probe->placements, 1);
    EXPECT_EQ(sprite->depth, 10002);
    // Vertex 3 is the lower left corner: position 3 minus half the width of 1 gives 2.5. The
    // refill therefore happened without a placement walk.
    EXPECT_FLOAT_EQ(VertexAt(sprite->layer, 4 * sprite->firstElement + 3).x, 2.5f) << "the moved sprite refilled";

    // Renumbering asked for (the stage list changed, every node invalidated
    // as the framework's redraw-all does): a full redraw, the same depths.
    second->Invalidate(true);
    second->Redraw(false, true, false);
    EXPECT_EQ(probe->placements, 2);
    EXPECT_EQ(probe->depth, 10001);
    EXPECT_EQ(sprite->depth, 10002);
}

TEST_F(StageInPlayer, TransformsThroughItsMatrixAndItsEngineChain)
{
    auto child = New<SpriteNode>(Game::SceneFramework::whiteRegion, 0, 0);
    stage->AddChild(child);
    Frame(stage);
    // The matrix must be up to date at this point, or the check after the move could not tell
    // whether the stage dirtied it.
    ASSERT_FALSE(child->matrixDirty);

    stage->SetPosition(30, 40);
    EXPECT_FALSE(child->matrixDirty) << "moving the stage leaves its children alone";
    Frame(stage);
    // Still half the sprite's width to the left of 0 although the stage stands at x = 30: the move
    // lives in the stage's transform, not in the vertices.
    EXPECT_FLOAT_EQ(VertexAt(child->layer, 4 * child->firstElement).x, -0.5f) << "vertices stay in stage space";

    stage->ResetTransform();
    stage->set_Pivot(Vector2(100, 0));
    stage->set_Rotation(90);
    Frame(stage);
    // A point on the pivot stays where it is under a rotation about that pivot. Turned about the
    // origin instead, (100, 0) would end up on the y axis.
    const Vector2 fixed = stage->get_ScreenConcatenatedMatrix()->TransformPoint(100, 0);
    EXPECT_NEAR(fixed.x, 100, 1e-4);
    EXPECT_NEAR(fixed.y, 0, 1e-4);

    stage->ResetTransform();
    stage->set_ScaleX(2);
    Frame(stage);
    // The matrix scales x alone, (1, 1) to (2, 1), unlike the engine chain checked next, which
    // takes scaleX for all three axes.
    const Vector2 corner = stage->get_ScreenConcatenatedMatrix()->TransformPoint(1, 1);
    EXPECT_FLOAT_EQ(corner.x, 2);
    EXPECT_FLOAT_EQ(corner.y, 1);
    // Called for its effect on the chain; the result is not needed, as the outermost transform is
    // read from the array.
    stage->GetInnermostTransform();
    EXPECT_EQ((*stage->transforms)[0]->get_localScale(), Vector3(2, 2, 2))
        << "the engine chain scales uniformly by scaleX";

    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { stage->set_StageScaleX(3); }));
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { stage->set_StageScaleY(3); }));
}

TEST_F(StageInPlayer, FacetNodesDirtyTheirKeysOnlyWhenTheyChange)
{
    auto regionA = Region(atlasA, Rect(0, 0, 1, 1), Vector2(2, 2), Rect(0, 0, 2, 2));
    auto otherA = Region(atlasA, Rect(0, 0, 1, 1), Vector2(4, 4), Rect(0, 0, 4, 4));
    auto regionB = Region(atlasB, Rect(0, 0, 1, 1), Vector2(2, 2), Rect(0, 0, 2, 2));
    auto sprite = New<SpriteNode>(regionA, 0, 0);
    // Copied now because SetElement changes the sprite's own key. The second key differs from it
    // in the atlas and nothing else.
    const FacetKey keyA = sprite->key;
    FacetKey keyB = keyA;
    keyB.atlas = atlasB;
    stage->AddChild(sprite);
    Frame(stage);
    auto renderGroup = stage->renderer->GetGroup(0);

    struct Step
    {
        const char* name;
        Ref<AtlasRegion> element;  // null: the node is added to the stage again
        bool dirtyA, dirtyB;
    };
    // Each step starts from the state the one before it left, so the order matters. A change of
    // atlas dirties both keys: the old one loses the node and the new one gains it.
    const Step steps[] = {
        {"added again", nullptr, false, false},
        {"element of the same atlas", otherA, false, false},
        {"element of another atlas", regionB, true, true},
        {"back to the first atlas", regionA, true, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        if (step.element)
            sprite->SetElement(step.element);
        else
            sprite->HandleAddedToStage();
        // The dirty marks are read before the frame at the end of the loop, because a redraw
        // clears them.
        EXPECT_EQ(renderGroup->IsKeyDirty(keyA), step.dirtyA);
        EXPECT_EQ(renderGroup->IsKeyDirty(keyB), step.dirtyB);
        EXPECT_EQ(stage->needsFullRedraw, step.dirtyA || step.dirtyB);
        EXPECT_EQ(renderGroup->firstNode, sprite);
        EXPECT_EQ(renderGroup->lastNode, sprite) << "listed once";
        Frame(stage);
    }
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { sprite->SetElement(nullptr); }));

    // Off stage a new group is only stored.
    sprite->RemoveFromContainer();
    // Uses up the redraw the removal asked for, so a request seen after the group change could
    // come from that change alone.
    Frame(stage);
    sprite->SetRenderGroup(1);
    EXPECT_EQ(sprite->group, 1);
    EXPECT_FALSE(stage->needsFullRedraw);
    // Group 1 has no first node: a node off stage stores its new group number without joining that
    // group's list.
    EXPECT_FALSE(stage->renderer->GetGroup(1)->firstNode);

    // A full layer: the next node of its key opens a second one after it.
    auto filler = New<CountingFacetNode>();
    // Asks for as many elements as the largest quad layer holds, so the sprite added next under
    // the same key cannot fit beside it.
    filler->Init(0, keyA, Game::QuadRenderLayer::kKind.largestSizeClass);
    auto extra = New<SpriteNode>(regionA, 0, 0);
    stage->AddChild(filler);
    stage->AddChild(extra);
    Frame(stage);
    ASSERT_TRUE(filler->layer && extra->layer);
    EXPECT_NE(extra->layer, filler->layer);
    EXPECT_EQ(extra->firstElement, 0);
    // The layers must stand in the order of their nodes, or the later sprite would be drawn before
    // the filler.
    EXPECT_LT(renderGroup->liveLayers->IndexOf(filler->layer), renderGroup->liveLayers->IndexOf(extra->layer));
}

TEST_F(StageInPlayer, MeshNodesRewriteWhatChangedAndNothingOffStage)
{
    auto mesh = New<MeshNode>(Triangles({{0, 0, 0, 0, 255}, {1, 0, 0, 0, 255}, {0, 1, 0, 0, 255}}), 0, 0, nullptr);
    // Never placed: nothing written, the refill kept.
    mesh->Invalidate(true);
    // Redraws the node itself, with no stage involved. It has no layer to write to, so the request
    // must survive until the node is placed.
    mesh->Redraw(true, false, false);
    EXPECT_TRUE(mesh->needsRefill);
    EXPECT_FALSE(mesh->layer);

    stage->AddChild(mesh);
    Frame(stage);
    Ref<RenderLayer> layer = mesh->layer;
    ASSERT_TRUE(layer);
    EXPECT_FALSE(mesh->needsRefill);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(VertexAt(layer, 3 * mesh->firstElement + k).z, 50);
        EXPECT_FLOAT_EQ((*layer->GetNormals())[3 * mesh->firstElement + k].z, 0);
    }

    // The changes add up: each alpha is the result of all steps so far. After alpha 128, a colour
    // with alpha 51 gives 51 × 128 / 255 = 25.6, stored as 25, and the last two steps keep that.
    struct Change
    {
        const char* name;
        void (*action)(MeshNode& node);
        bool vertices;
        std::uint8_t alpha;
    };
    const Change changes[] = {
        {"alpha", [](MeshNode& node) { node.set_Alpha(128); }, false, 128},
        {"colour", [](MeshNode& node) { node.set_Color(Color32(255, 255, 255, 51)); }, false, 25},
        {"move", [](MeshNode& node) { node.SetPosition(1, 1); }, true, 25},
        {"mesh", [](MeshNode& node) { node.MarkMeshChanged(); }, true, 25},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        ClearChanged(layer);
        change.action(*mesh);
        Frame(stage);
        EXPECT_TRUE(layer->coloursChanged);
        // Colours are rewritten in each of the four cases, positions only when the node moved or
        // its mesh changed.
        EXPECT_EQ(layer->verticesChanged, change.vertices);
        EXPECT_EQ((*layer->GetColours())[3 * mesh->firstElement].a, change.alpha);
    }

    // A mesh grown by a triangle takes a new range instead of writing past its own.
    auto neighbour = New<MeshNode>(Triangles({{7, 7, 0, 0, 255}, {8, 7, 0, 0, 255}, {7, 8, 0, 0, 255}}), 0, 0, nullptr);
    stage->AddChild(neighbour);
    Frame(stage);
    // Kept by value, to compare with after the grown mesh has been through a frame that could have
    // overwritten it.
    const Vector3 neighbourFirst = VertexAt(neighbour->layer, 3 * neighbour->firstElement);
    auto grown = Triangles({{0, 0, 0, 0, 255},
                            {1, 0, 0, 0, 255},
                            {0, 1, 0, 0, 255},
                            {2, 2, 0, 0, 255},
                            {3, 2, 0, 0, 255},
                            {2, 3, 0, 0, 255}});
    mesh->meshData = grown;
    // Assigning meshData directly tells the node nothing, so the change has to be announced.
    mesh->MarkMeshChanged();
    // Growing takes two frames: this one finds the range too small and dirties the key, and the
    // next does the full redraw that hands out a range of two elements.
    Frame(stage);
    EXPECT_TRUE(stage->needsFullRedraw) << "the node's key is dirtied for a new range";
    EXPECT_EQ(VertexAt(neighbour->layer, 3 * neighbour->firstElement), neighbourFirst);
    Frame(stage);
    EXPECT_EQ(mesh->elementCount, 2);
    // The fourth vertex is the first of the new triangle, (2, 2), plus the earlier move by (1, 1).
    ExpectVector(VertexAt(mesh->layer, 3 * mesh->firstElement + 3), 3, 3, 50, "grown mesh");
    ExpectVector(VertexAt(neighbour->layer, 3 * neighbour->firstElement), 7, 7, 50, "neighbour");

    // Off stage nothing is written and the refill waits.
    mesh->RemoveFromContainer();
    mesh->MarkMeshChanged();
    mesh->Redraw(false, false, false);
    EXPECT_TRUE(mesh->needsRefill);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { New<MeshNode>(nullptr, 0, 0, nullptr); }));
}

TEST_F(StageInPlayer, SpritesFollowTheirAnchorAndRewriteAllOnAlpha)
{
    auto sprite = New<SpriteNode>(Region(atlasA, Rect(0, 0, 1, 1), Vector2(10, 20), Rect(0, 0, 10, 20)), 0, 0);
    sprite->set_Anchor(Vector2(0, 0));
    // The setter marks the corners without working them out, so several changes before a redraw
    // cost one calculation.
    EXPECT_TRUE(sprite->localCornersDirty) << "the corners follow at the next redraw";
    stage->AddChild(sprite);
    Frame(stage);
    const Vector2 expected[] = {{0, 20}, {10, 20}, {10, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((*sprite->localCorners)[k], expected[k]) << k;
    const Rect bounds = sprite->get_Bounds();
    EXPECT_EQ(std::vector<float>({bounds.x, bounds.y, bounds.width, bounds.height}),
              std::vector<float>({0, 0, 10, 20}));
    Ref<RenderLayer> layer = sprite->layer;

    ClearChanged(layer);
    sprite->set_Alpha(51);
    Frame(stage);
    // Unlike a mesh node, which leaves its positions alone when its alpha changes.
    EXPECT_TRUE(layer->verticesChanged) << "an alpha change rewrites the whole quad";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ((*layer->GetColours())[4 * sprite->firstElement + k].a, 51);

    ClearChanged(layer);
    // Both setters get the value already held, one for a single axis and one for the pair, and
    // neither may dirty the corners.
    sprite->set_AnchorX(0);
    sprite->set_Anchor(Vector2(0, 0));
    EXPECT_FALSE(sprite->localCornersDirty);
    Frame(stage);
    EXPECT_FALSE(layer->verticesChanged) << "an anchor set to its value changes nothing";

    // Bounds follow from the region and the anchor, so setting them raises instead of being
    // ignored.
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { sprite->set_Bounds(Rect(0, 0, 1, 1)); }));
}

}  // namespace
}  // namespace GameTests

QUARN_DEFINE(GameTests::CountingFacetNode);
