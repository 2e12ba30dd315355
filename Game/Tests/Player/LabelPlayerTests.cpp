// Labels in the running player, drawn into real render layers (engine
// meshes) on a stage: golden vertex buffers (positions, uvs, colours) of
// Latin, right-to-left Arabic, Thai with a mark, CJK and two-line labels at
// several anchors on the fixture face of TextFixture.h; pixel snapping;
// what makes a label refill or dirty its key; the face a label joins and
// leaves with the stage, and replacing it.

#include <string>
#include <vector>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/Tests/Scene2D/Text/TextFixture.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/GamePlayer.h"

namespace GameTests::label_player_tests
{

using Game::LabelNode;
using Game::RenderLayer;
using Game::SceneContainer;
using Game::SceneShader;
using Game::Stage;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;
using quarn::Str;

// One vertex of a layer: position (z 0), uv, colour.
struct Vertex
{
    float x, y, u, v;
    Color32 colour;
};

// What the labels of LabelsDrawTheirGoldenBuffers write, in placement
// order: per glyph top-left, top-right, bottom-right, bottom-left, each one
// unit out from the aligned box, the uvs one texel (1/64) out.
const Vertex kGolden[] = {
    // latin "AB", anchors (0, 0)
    {9, 29, -0.015625f, 1.015625f, {255, 255, 255, 255}},
    {15, 29, 0.140625f, 1.015625f, {255, 255, 255, 255}},
    {15, 21, 0.140625f, 0.796875f, {255, 255, 255, 255}},
    {9, 21, -0.015625f, 0.796875f, {255, 255, 255, 255}},
    {11.5f, 29, 0.109375f, 1.015625f, {255, 255, 255, 255}},
    {17.5f, 29, 0.265625f, 1.015625f, {255, 255, 255, 255}},
    {17.5f, 21, 0.265625f, 0.796875f, {255, 255, 255, 255}},
    {11.5f, 21, 0.109375f, 0.796875f, {255, 255, 255, 255}},
    // arabic "beh beh 12" right to left, anchors (1, 0), colour at half opacity
    {-45, 7, -0.015625f, 0.765625f, {200, 100, 50, 128}},
    {-39, 7, 0.140625f, 0.765625f, {200, 100, 50, 128}},
    {-39, 1, 0.140625f, 0.609375f, {200, 100, 50, 128}},
    {-45, 1, -0.015625f, 0.609375f, {200, 100, 50, 128}},
    {-49, 7, 0.109375f, 0.765625f, {200, 100, 50, 128}},
    {-43, 7, 0.265625f, 0.765625f, {200, 100, 50, 128}},
    {-43, 1, 0.265625f, 0.609375f, {200, 100, 50, 128}},
    {-49, 1, 0.109375f, 0.609375f, {200, 100, 50, 128}},
    {-54, 9, 0.859375f, 1.015625f, {200, 100, 50, 128}},
    {-50, 9, 0.953125f, 1.015625f, {200, 100, 50, 128}},
    {-50, 1, 0.953125f, 0.796875f, {200, 100, 50, 128}},
    {-54, 1, 0.859375f, 0.796875f, {200, 100, 50, 128}},
    {-56.5f, 9, 0.796875f, 1.015625f, {200, 100, 50, 128}},
    {-52.5f, 9, 0.890625f, 1.015625f, {200, 100, 50, 128}},
    {-52.5f, 1, 0.890625f, 0.796875f, {200, 100, 50, 128}},
    {-56.5f, 1, 0.796875f, 0.796875f, {200, 100, 50, 128}},
    // thai po pla with its tone mark, anchors (0.5, 0.5), black
    {-3.5f, -36, 0.609375f, 0.765625f, {0, 0, 0, 255}},
    {2.5f, -36, 0.765625f, 0.765625f, {0, 0, 0, 255}},
    {2.5f, -44, 0.765625f, 0.546875f, {0, 0, 0, 255}},
    {-3.5f, -44, 0.609375f, 0.546875f, {0, 0, 0, 255}},
    {-0.5f, -33, 0.734375f, 0.765625f, {0, 0, 0, 255}},
    {3.5f, -33, 0.828125f, 0.765625f, {0, 0, 0, 255}},
    {3.5f, -37, 0.828125f, 0.671875f, {0, 0, 0, 255}},
    {-0.5f, -37, 0.734375f, 0.671875f, {0, 0, 0, 255}},
    // cjk, scale 2, alpha 51
    {16, -32, 0.234375f, 0.765625f, {255, 255, 255, 51}},
    {32, -32, 0.453125f, 0.765625f, {255, 255, 255, 51}},
    {32, -48, 0.453125f, 0.546875f, {255, 255, 255, 51}},
    {16, -48, 0.234375f, 0.546875f, {255, 255, 255, 51}},
    {28, -32, 0.421875f, 0.765625f, {255, 255, 255, 51}},
    {44, -32, 0.640625f, 0.765625f, {255, 255, 255, 51}},
    {44, -48, 0.640625f, 0.546875f, {255, 255, 255, 51}},
    {28, -48, 0.421875f, 0.546875f, {255, 255, 255, 51}},
    // two lines "AB\nC", anchors (0.5, 1)
    {-4.25f, 59, -0.015625f, 1.015625f, {255, 255, 255, 255}},
    {1.75f, 59, 0.140625f, 1.015625f, {255, 255, 255, 255}},
    {1.75f, 51, 0.140625f, 0.796875f, {255, 255, 255, 255}},
    {-4.25f, 51, -0.015625f, 0.796875f, {255, 255, 255, 255}},
    {-1.75f, 59, 0.109375f, 1.015625f, {255, 255, 255, 255}},
    {4.25f, 59, 0.265625f, 1.015625f, {255, 255, 255, 255}},
    {4.25f, 51, 0.265625f, 0.796875f, {255, 255, 255, 255}},
    {-1.75f, 51, 0.109375f, 0.796875f, {255, 255, 255, 255}},
    {-3, 49, 0.234375f, 1.015625f, {255, 255, 255, 255}},
    {3, 49, 0.390625f, 1.015625f, {255, 255, 255, 255}},
    {3, 41, 0.390625f, 0.796875f, {255, 255, 255, 255}},
    {-3, 41, 0.234375f, 0.796875f, {255, 255, 255, 255}},
    // two lines "C\nAB", anchors (0, 0.5)
    {49, 69, 0.234375f, 1.015625f, {255, 255, 255, 255}},
    {55, 69, 0.390625f, 1.015625f, {255, 255, 255, 255}},
    {55, 61, 0.390625f, 0.796875f, {255, 255, 255, 255}},
    {49, 61, 0.234375f, 0.796875f, {255, 255, 255, 255}},
    {49, 59, -0.015625f, 1.015625f, {255, 255, 255, 255}},
    {55, 59, 0.140625f, 1.015625f, {255, 255, 255, 255}},
    {55, 51, 0.140625f, 0.796875f, {255, 255, 255, 255}},
    {49, 51, -0.015625f, 0.796875f, {255, 255, 255, 255}},
    {51.5f, 59, 0.109375f, 1.015625f, {255, 255, 255, 255}},
    {57.5f, 59, 0.265625f, 1.015625f, {255, 255, 255, 255}},
    {57.5f, 51, 0.265625f, 0.796875f, {255, 255, 255, 255}},
    {51.5f, 51, 0.109375f, 0.796875f, {255, 255, 255, 255}},
};

class LabelsInPlayer : public GamePlayerTest
{
public:
    // The engine font for the engine-font label.
    static void SetUpTestSuite() { BuildSuiteData(EngineFontContent()); }

protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        text_fixture::SetScales();
        SceneShader::ResetRegistry();
        SceneShader::CreateAll();
        Game::FacetType::InitBuiltIns();
        Game::SceneFramework::Atlases = New<Game::AtlasRegistry>();
        atlas = New<Game::Atlas>(Str("Fixture"), New<OmbraEngine::Texture2D>(64, 64));
        face = text_fixture::Face(atlas);
        stage = New<Stage>(Str("main"));
        stage->HandleAddedToFramework();
        stage->renderer->AddGroup(Str("zero"), true, -1);
    }
    void TearDown() override
    {
        for (const Ref<Game::FontFace>& registered : *Game::SceneFramework::Atlases->fonts)
            if (Ref<Game::EngineFontFace> engine = quarn::As<Game::EngineFontFace>(registered))
                engine->Unsubscribe();
        atlas = nullptr;
        face = nullptr;
        stage = nullptr;
        Game::SceneFramework::instance = nullptr;
        Game::SceneFramework::Atlases = nullptr;
        SceneShader::ResetRegistry();
        Game::QuadRenderLayer::pool = nullptr;
        text_fixture::ClearScales();
        GamePlayerTest::TearDown();
    }

    static Ref<LabelNode> Label(const char16_t* text, std::int32_t rightToLeft = 0,
                                const Ref<Game::SceneNode>& transformNode = nullptr)
    {
        return New<LabelNode>(face, quarn::String::FromUtf16(text), rightToLeft, 0, 0, transformNode);
    }
    static void Frame() { stage->Redraw(false, false, false); }
    static Vector3 VertexAt(const Ref<RenderLayer>& layer, std::int32_t i) { return (*layer->GetVertices())[i]; }
    static void ClearChanged(const Ref<RenderLayer>& layer)
    {
        layer->verticesChanged = layer->uvsChanged = layer->coloursChanged = false;
    }

    // Class-wide, where the collector sees them.
    static inline Ref<Game::Atlas> atlas;
    static inline Ref<Game::BitmapFontFace> face;
    static inline Ref<Stage> stage;
};

TEST_F(LabelsInPlayer, LabelsDrawTheirGoldenBuffers)
{
    Ref<LabelNode> latin = Label(u"AB");
    latin->SetAnchor(0.0f, 0.0f);
    latin->SetPosition(10, 20);
    stage->AddChild(latin);

    auto faded = New<SceneContainer>();
    faded->set_Alpha(128);
    stage->AddChild(faded);
    Ref<LabelNode> arabic = Label(u"\uFE91\uFE90 12", 1);
    arabic->SetAnchor(1.0f, 0.0f);
    arabic->SetPosition(-40, 0);
    arabic->set_Color(Color32(200, 100, 50, 255));
    faded->AddChild(arabic);

    Ref<LabelNode> thai = Label(u"\u0E1B\u0E48");
    thai->SetPosition(0, -40);
    thai->set_Color(Color32(0, 0, 0, 255));
    stage->AddChild(thai);

    Ref<LabelNode> cjk = Label(u"\u4F60\u597D");
    cjk->SetPosition(30, -40);
    cjk->set_Scale(2.0f);
    cjk->set_Alpha(51);
    stage->AddChild(cjk);

    Ref<LabelNode> twoLines = Label(u"AB\nC");
    twoLines->SetAnchor(0.5f, 1.0f);
    twoLines->SetPosition(0, 60);
    stage->AddChild(twoLines);

    Ref<LabelNode> leftMiddle = Label(u"C\nAB");
    leftMiddle->set_Alignment(LabelNode::kAlignLeft);
    leftMiddle->SetPosition(50, 60);
    stage->AddChild(leftMiddle);
    Frame();

    // One layer for the face's atlas, the labels in placement order.
    Ref<RenderLayer> layer = latin->layer;
    ASSERT_TRUE(layer);
    for (const Ref<LabelNode>& label : {arabic, thai, cjk, twoLines, leftMiddle})
        EXPECT_EQ(label->layer, layer);
    EXPECT_EQ(leftMiddle->firstElement, 13);
    EXPECT_TRUE(layer->uvsUsed);
    const std::int32_t count = static_cast<std::int32_t>(std::size(kGolden));
    ASSERT_EQ(count, 16 * 4);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Vertex& want = kGolden[i];
        const Vector3 position = VertexAt(layer, i);
        const Vector2 uv = (*layer->GetUVs())[i];
        EXPECT_EQ(position.x, want.x) << "vertex " << i;
        EXPECT_EQ(position.y, want.y) << "vertex " << i;
        EXPECT_EQ(position.z, 0.0f) << "vertex " << i;
        EXPECT_EQ(uv.x, want.u) << "vertex " << i;
        EXPECT_EQ(uv.y, want.v) << "vertex " << i;
        EXPECT_EQ((*layer->GetColours())[i], want.colour) << "vertex " << i;
    }
    // The layer's mesh holds them once uploaded.
    layer->Update(0);
    Ref<quarn::Array<Vector3>> uploaded = layer->mesh->get_vertices();
    ASSERT_GE(uploaded->Length(), count);
    EXPECT_EQ((*uploaded)[5].x, kGolden[5].x);
    EXPECT_EQ((*uploaded)[5].y, kGolden[5].y);
}

TEST_F(LabelsInPlayer, PixelSnappingMovesEachLineOntoWholePixels)
{
    // Two display pixels per point. The label follows a transform node: its
    // vertices are in the node's space, through the label's own matrix.
    auto holder = New<SceneContainer>();
    holder->SetPosition(100, 100);
    stage->AddChild(holder);
    Ref<LabelNode> label = Label(u"AB\nC", 0, holder);
    label->SetAnchor(0.0f, 1.0f);
    // Anchors (0, 1) leave A's box corner at (0, -2); its top-left vertex,
    // one unit out, at (0.3, 0.25) with the label's position.
    label->SetPosition(1.3f, 1.25f);
    holder->AddChild(label);
    Frame();
    Ref<RenderLayer> layer = label->layer;
    ASSERT_TRUE(layer);
    // Unsnapped first: 0.3 and 0.25.
    EXPECT_FLOAT_EQ(VertexAt(layer, 0).x, 0.3f);
    EXPECT_EQ(VertexAt(layer, 0).y, 0.25f);

    label->set_PixelSnap(true);
    Frame();
    // 0.6 pixels go to 1 (0.5 points): +0.2; 0.5 pixels go to 0 (the even
    // one): -0.25. The shift holds for the rest of the line.
    EXPECT_FLOAT_EQ(VertexAt(layer, 0).x, 0.5f);
    EXPECT_EQ(VertexAt(layer, 0).y, 0.0f);
    EXPECT_FLOAT_EQ(VertexAt(layer, 4).x, 2.5f + 0.3f + 0.2f);
    EXPECT_EQ(VertexAt(layer, 4).y, 0.0f);
    // The second line snaps its own first vertex: C's top-left at (0.3,
    // -9.75) goes to (0.5, -10) (-19.5 pixels to the even -20).
    EXPECT_FLOAT_EQ(VertexAt(layer, 8).x, 0.5f);
    EXPECT_EQ(VertexAt(layer, 8).y, -10.0f);

    // A label whose key has no transform node never snaps.
    Ref<LabelNode> plain = Label(u"A");
    plain->SetAnchor(0.0f, 1.0f);
    plain->SetPosition(1.3f, 1.25f);
    plain->set_PixelSnap(true);
    stage->AddChild(plain);
    Frame();
    EXPECT_FLOAT_EQ(VertexAt(plain->layer, 4 * plain->firstElement).x, 0.3f);
    EXPECT_EQ(VertexAt(plain->layer, 4 * plain->firstElement).y, 0.25f);
}

TEST_F(LabelsInPlayer, WhatMakesALabelRefillOrDirtyItsKey)
{
    auto holder = New<SceneContainer>();
    stage->AddChild(holder);
    Ref<LabelNode> label = Label(u"AB");
    holder->AddChild(label);
    Frame();
    Ref<RenderLayer> layer = label->layer;
    Ref<Game::RenderGroup> group = stage->renderer->GetGroup(0);
    ClearChanged(layer);

    // A quiet frame writes nothing.
    Frame();
    EXPECT_FALSE(layer->verticesChanged);
    // The same count: the vertices are rewritten in place, the key stays clean.
    label->set_Text(Str("BA"), 0);
    EXPECT_FALSE(group->IsKeyDirty(label->key));
    Frame();
    EXPECT_TRUE(layer->verticesChanged);
    EXPECT_EQ((*layer->GetUVs())[0].x, 0.125f - 1.0f / 64.0f);  // B first now
    // Another count dirties the key: the label is placed again.
    label->set_Text(Str("ABC"), 0);
    EXPECT_TRUE(group->IsKeyDirty(label->key));
    EXPECT_EQ(label->elementCount, 3);
    Frame();
    EXPECT_FALSE(group->IsKeyDirty(label->key));
    layer = label->layer;
    EXPECT_EQ((*layer->GetUVs())[8].x, 0.25f - 1.0f / 64.0f);  // C third

    // The container moved: rewritten; the colour: rewritten with its alpha.
    ClearChanged(layer);
    holder->SetPosition(5, 0);
    Frame();
    EXPECT_TRUE(layer->verticesChanged);
    // "ABC" is 11 wide, centred: A's box from -5.5, its vertex one unit out.
    EXPECT_EQ(VertexAt(layer, 0).x, 5.0f - 5.5f - 1.0f);
    ClearChanged(layer);
    label->set_Color(Color32(1, 2, 3, 200));
    holder->set_Alpha(51);
    Frame();
    EXPECT_EQ((*layer->GetColours())[0], Color32(1, 2, 3, 40));
    // An anchor change moves the corners at the next redraw.
    label->SetAnchor(0.0f, 0.5f);
    Frame();
    EXPECT_EQ(VertexAt(layer, 0).x, 5.0f - 1.0f);
}

TEST_F(LabelsInPlayer, ATransformNodeKeyIgnoresItsContainersMoves)
{
    auto holder = New<SceneContainer>();
    stage->AddChild(holder);
    Ref<LabelNode> label = Label(u"A", 0, holder);
    holder->AddChild(label);
    Frame();
    Ref<RenderLayer> layer = label->layer;
    const Vector3 before = VertexAt(layer, 0);
    ClearChanged(layer);
    // The layer follows the holder; the label's vertices stay.
    holder->SetPosition(40, 0);
    Frame();
    EXPECT_FALSE(layer->verticesChanged);
    EXPECT_EQ(VertexAt(layer, 0).x, before.x);
    // The label's own move is in its local matrix: rewritten.
    label->SetPosition(2, 0);
    Frame();
    EXPECT_TRUE(layer->verticesChanged);
    EXPECT_EQ(VertexAt(layer, 0).x, before.x + 2.0f);
}

TEST_F(LabelsInPlayer, EngineFacesKnowTheLabelsOnAStageAndAReplacedFaceLetsGo)
{
    // The face listens to the framework's update; the stage hangs its
    // transforms under the framework's own object.
    auto holder = New<OmbraEngine::GameObject>(Str("Holder"));
    Game::SceneFramework::instance = holder->AddComponent<Game::SceneFramework>();
    Game::SceneFramework::Atlases->AddEngineFont(Str(Game::FontFormat::kFixedFontName),
                                                 Str(Game::FontFormat::kFixedFontResource), 24, 0,
                                                 New<Game::TextSpacing>(0.0f, 0.0f), 0.0f, 0.0f);
    Ref<Game::EngineFontFace> engine = quarn::Cast<Game::EngineFontFace>(
        Game::SceneFramework::Atlases->FindFont(Str(Game::FontFormat::kFixedFontName)));
    auto label = New<LabelNode>(engine, Str("Hej"), 0, 0, 0, nullptr);
    EXPECT_EQ(label->elementCount, 3);
    EXPECT_EQ(engine->labels->Count(), 0);
    stage->AddChild(label);
    EXPECT_EQ(engine->labels->Count(), 1);
    stage->AddChild(label);  // already there: once
    EXPECT_EQ(engine->labels->Count(), 1);
    Frame();
    EXPECT_EQ(label->layer->key.atlas, engine->get_Region()->atlas);

    // To the bitmap face: the engine face lets go, the old key is dirtied,
    // the text is gone until the caller sets it.
    label->set_Font(face);
    EXPECT_EQ(engine->labels->Count(), 0);
    EXPECT_TRUE(stage->renderer->GetGroup(0)->IsKeyDirty(
        Game::FacetKey(Game::FacetType::quadType, engine->get_Region()->atlas, 0)));
    EXPECT_FALSE(label->get_Text());
    label->set_Text(Str("AB"), 0);
    Frame();
    EXPECT_EQ(label->layer->key.atlas, atlas);
    EXPECT_EQ(label->elementCount, 2);

    // Back to the engine face: its refresh before the caller sets the text
    // leaves the text-less label alone. Then off the stage.
    label->set_Font(engine);
    EXPECT_TRUE(engine->dirty);
    EXPECT_NO_THROW(Game::SceneFramework::instance->updateSignal->Invoke());
    EXPECT_FALSE(engine->dirty);
    label->set_Text(Str("x"), 0);
    EXPECT_EQ(engine->labels->Count(), 1);
    label->RemoveFromContainer();
    EXPECT_EQ(engine->labels->Count(), 0);
}

}  // namespace GameTests::label_player_tests
