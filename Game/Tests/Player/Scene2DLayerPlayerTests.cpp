// Render layers in the running player: the scene shaders found in the
// player's data, groups rebuilt the way a stage's full redraw rebuilds them,
// and what the layers leave in the engine, read back through the managed
// API (mesh channels, triangles, material queues and properties, transform
// poses) and the native game objects.

#include <cmath>
#include <string>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetNode.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Batching/StrokeScaleShader.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace GameTests
{
namespace
{

using Game::FacetKey;
using Game::FacetNode;
using Game::FacetType;
using Game::RenderLayer;
using Game::SceneShader;
using OmbraEngine::Color32;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;
using quarn::testing::Raises;

// A facet node whose drawing the test does: it only asks for its elements.
class LayerProbeNode final : public FacetNode
{
public:
    QUARN_CLASS("GameTests", LayerProbeNode, FacetNode) {}
};

// Each test starts with a stage of index 1 that has two groups and a 4 by 4 texture in an atlas. A
// test adds nodes, calls Rebuild, and then reads the layers, meshes and materials that come out of
// it.
class SceneLayersInPlayer : public GamePlayerTest
{
protected:
    // The base set-up has to run first, because the texture, the scene shaders and the stage made
    // below need the running player. The shader registry is emptied before it is filled, so that
    // the creation indexes start again from 0.
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        // The stroke-scale test divides this value by the drawing scales it sets up, so its
        // expected numbers depend on 0.5. TearDown puts it back to 0.
        Game::SceneFramework::pointsPerPixel = 0.5f;
        SceneShader::ResetRegistry();
        SceneShader::CreateAll();
        FacetType::InitBuiltIns();
        atlas = New<Game::Atlas>(quarn::Str("white"), New<OmbraEngine::Texture2D>(4, 4));
        stage = New<Game::Stage>(quarn::Str("main"));
        // The index enters the render queues: the tests expect 3000 + 1 * 10000 = 13000 for the
        // first layer of this stage. It is set before the stage is told that it was added.
        stage->index = 1;
        stage->HandleAddedToStage();
        // The groups are addressed by their position, so this one is number 0 and the next is
        // number 1 in AddNode and GetGroup.
        stage->renderer->AddGroup(quarn::Str("zero"), true, -1);
        stage->renderer->AddGroup(quarn::Str("one"), false, -1);
    }
    // The static references and pools outlive the fixture object, so they are dropped here while
    // the player still runs. The base tear-down comes last.
    void TearDown() override
    {
        // Nothing of this boot may reach the next one.
        atlas = nullptr;
        stage = nullptr;
        SceneShader::ResetRegistry();
        Game::QuadRenderLayer::pool = nullptr;
        Game::TriangleRenderLayer::pool = nullptr;
        Game::SceneFramework::pointsPerPixel = 0.0f;
        GamePlayerTest::TearDown();
    }

    // A null parent means the stage itself. Nodes are placed in the order in which they are added,
    // and that order decides the element ranges the tests check.
    Ref<LayerProbeNode> AddNode(std::int32_t group, FacetKey key, std::int32_t elements,
                                Ref<Game::SceneContainer> parent = nullptr)
    {
        auto node = New<LayerProbeNode>();
        // The node gets its group, key and element count before it joins the tree, so it is
        // complete by the time anything above it looks at it.
        node->Init(group, key, elements);
        (parent ? parent : Ref<Game::SceneContainer>(stage))->AddChild(node);
        return node;
    }

    // The rebuild of a stage's full redraw; each placed node writes vertex
    // (node number, element, corner) and colour (node number, ...) into its
    // range, nodes numbered in the order given.
    void Rebuild(std::initializer_list<Ref<LayerProbeNode>> writers)
    {
        auto renderer = stage->renderer;
        // The steps keep a fixed order: dirty layers are given up, nodes reserve ranges in layers,
        // the layers get their arrays, the nodes write, and only then are the layers closed and
        // numbered.
        renderer->InvalidateDirtyLayers();
        stage->PlaceInLayer();
        // The arrays can be sized only once placement has added up the elements of a layer, so
        // nothing may write vertices before this call.
        renderer->AllocateOpenedLayers();
        float number = 0.0f;
        for (const Ref<LayerProbeNode>& node : writers)
        {
            // The number is raised before use, so the first node writes 1 and no written vertex
            // has the x value 0.
            ++number;
            Ref<RenderLayer> layer = node->layer;
            const std::int32_t perElement = layer->GetVerticesPerElement();
            for (std::int32_t e = 0; e < node->elementCount; ++e)
                for (std::int32_t v = 0; v < perElement; ++v)
                {
                    // The element index is turned into a vertex index. With four vertices to an
                    // element, a node whose range starts at element 2 writes corner 1 of its
                    // element 0 at (2 + 0) * 4 + 1 = 9.
                    const std::int32_t at = (node->firstElement + e) * perElement + v;
                    (*layer->GetVertices())[at] = Vector3(number, static_cast<float>(e), static_cast<float>(v));
                    (*layer->GetColours())[at] = Color32(static_cast<std::uint8_t>(number), 2, 3, 255);
                }
        }
        renderer->CloseOpenedLayers();
        // Besides giving the layers their queues, this call is what the tests repeat after marking
        // a change, before they read the mesh again.
        stage->AssignRenderQueues();
    }

    // No shader is named here, and such a key takes the default scene shader, as the hash test
    // below relies on.
    FacetKey QuadKey(std::int32_t layer = 0) { return FacetKey(FacetType::quadType, atlas, layer); }

    // This reads the object's own flag and takes no account of its parents. It goes through the
    // native address, so the layer's game object must still exist.
    static bool IsActive(const Ref<RenderLayer>& layer)
    {
        return static_cast<::GameObject*>(layer->gameObject->m_NativeObjectAddress)->IsSelfActive();
    }
    static float MaterialFloat(const Ref<OmbraEngine::Material>& material, const char* name)
    {
        return static_cast<::Material*>(material->m_NativeObjectAddress)->GetFloat(ShaderPropertyId(name));
    }

    // Static: the collector scans static storage, not the fixture object
    // GoogleTest allocates.
    static inline Ref<Game::Atlas> atlas;
    static inline Ref<Game::Stage> stage;
};

TEST_F(SceneLayersInPlayer, ShaderRegistryFindsEverySceneShaderInThePlayersData)
{
    // Creation order: the plain slots 1-6 and 9-11, then the stroke-scale 7 and 8.
    const std::int32_t indexBySlot[] = {-1, 0, 1, 2, 3, 4, 5, 9, 10, 6, 7, 8};
    // Slots count from 1, so entry 0 of the table is a filler that the loop skips. Slot 9, for
    // example, was created seventh and has index 6, while slot 7 came tenth and has index 9.
    for (std::int32_t slot = 1; slot <= Game::SceneShaderSlot::kCount; ++slot)
    {
        Ref<SceneShader> shader = SceneShader::GetSlot(slot);
        ASSERT_TRUE(shader) << "slot " << slot;
        EXPECT_EQ(shader->index, indexBySlot[slot]) << "slot " << slot;
        // The engine's equality also reports a destroyed object as null, so this asks for a live
        // engine shader and not merely for a reference that is set.
        EXPECT_FALSE(OmbraEngine::Object::op_Equality(shader->shader, nullptr)) << "slot " << slot;
        EXPECT_EQ(quarn::Is<Game::StrokeScaleShader>(shader), slot == 7 || slot == 8) << "slot " << slot;
    }
    EXPECT_EQ(SceneShader::defaultShader, SceneShader::GetSlot(Game::SceneShaderSlot::kDefault));

    Ref<SceneShader> colour = SceneShader::GetSlot(Game::SceneShaderSlot::kColorTexture);
    // The name decides: "Default" is registered already, so the different engine shader passed
    // along with it is ignored.
    Ref<SceneShader> again = SceneShader::Create(quarn::Str("Default"), colour->shader);
    EXPECT_EQ(again, SceneShader::defaultShader) << "an existing name returns the registered shader";
    EXPECT_NE(again->shader, colour->shader);

    try
    {
        // A try block is used instead of Raises because the message is checked as well; it has to
        // name the shader that was not found.
        SceneShader::FindEngineShader(quarn::Str("Scene2D/No Such Shader"));
        ADD_FAILURE() << "a missing engine shader must raise";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<Game::FrameworkException>());
        EXPECT_NE(std::string(e.what()).find("Scene2D/No Such Shader"), std::string::npos) << e.what();
    }
}

TEST_F(SceneLayersInPlayer, EqualKeysShareALayerWhoseMeshAndMaterialHoldWhatTheNodesWrote)
{
    // The 5 is the engine layer, which is checked further down on the layer's game object.
    const FacetKey key = QuadKey(5);
    Ref<LayerProbeNode> first = AddNode(0, key, 2);
    Ref<LayerProbeNode> second = AddNode(0, key, 1);
    Ref<LayerProbeNode> elsewhere = AddNode(1, key, 1);
    Rebuild({first, second, elsewhere});

    ASSERT_TRUE(first->layer);
    EXPECT_EQ(first->layer, second->layer);
    EXPECT_NE(first->layer, elsewhere->layer) << "another group, another layer";
    EXPECT_EQ(first->firstElement, 0);
    EXPECT_EQ(second->firstElement, 2) << "ranges follow the placement order";

    Ref<RenderLayer> layer = first->layer;
    Ref<OmbraEngine::Mesh> mesh = layer->mesh;
    auto vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->Length(), 100 * 4) << "three quads take the size class of 100";
    // Vertex 9 is corner 1 of the second node's only quad, since the first node's two quads take
    // vertices 0 to 7. The value reads as node 2, element 0, corner 1.
    EXPECT_TRUE((*vertices)[9].Equals(Vector3(2.0f, 0.0f, 1.0f)));
    // Three quads fill vertices 0 to 11, so 12 is the first spare vertex and 399 the last one.
    EXPECT_TRUE((*vertices)[12].Equals(Vector3(50.0f, 0.0f, 10000.0f))) << "past the reserved range: parked";
    EXPECT_TRUE((*vertices)[399].Equals(Vector3(50.0f, 0.0f, 10000.0f)));
    auto triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->Length(), 100 * 6);
    // Each quad is two triangles over corners 0, 1, 2 and 0, 2, 3. For the second quad these are
    // shifted by 4, and they start at index 6.
    const std::int32_t secondQuad[] = {4, 5, 6, 4, 6, 7};
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ((*triangles)[6 + i], secondQuad[i]);
    auto colours = mesh->get_colors32();
    ASSERT_EQ(colours->Length(), 400);
    EXPECT_EQ((*colours)[8].r, 2);
    EXPECT_EQ(mesh->get_uv()->Length(), 0) << "no drawable asked for uvs";
    EXPECT_EQ(mesh->get_normals()->Length(), 0) << "no drawable asked for normals";

    EXPECT_EQ(layer->gameObject->get_layer(), 5);
    EXPECT_TRUE(IsActive(layer));
    EXPECT_EQ(layer->material->get_renderQueue(), 13000) << "stage 1 starts at 10000 above the base";
    // The queue offset runs on from one group to the next, so the single layer of group 1 follows
    // the single layer of group 0.
    EXPECT_EQ(elsewhere->layer->material->get_renderQueue(), 13001);
    EXPECT_EQ(layer->material->get_mainTexture(), atlas->texture);

    // A colour change uploads the colours only: a vertex changed without
    // being marked stays as uploaded.
    (*layer->GetVertices())[0] = Vector3(-1.0f, -1.0f, 0.0f);
    (*layer->GetColours())[0] = Color32(9, 9, 9, 9);
    layer->MarkColoursChanged();
    stage->AssignRenderQueues();
    EXPECT_EQ((*mesh->get_colors32())[0].r, 9);
    EXPECT_TRUE((*mesh->get_vertices())[0].Equals(Vector3(1.0f, 0.0f, 0.0f)));
    layer->MarkAllChanged();
    stage->AssignRenderQueues();
    EXPECT_TRUE((*mesh->get_vertices())[0].Equals(Vector3(-1.0f, -1.0f, 0.0f)));

    // An unchanged offset leaves the material alone.
    layer->material->set_renderQueue(42);
    // The 42 written above is a marker. Had the queue been assigned again it would read 13000, so
    // finding 42 afterwards shows that the material was not touched.
    stage->AssignRenderQueues();
    EXPECT_EQ(layer->material->get_renderQueue(), 42);

    // Only a node that asks for uvs makes the layer upload them.
    first->MarkKeyDirty();
    // The steps of Rebuild are spelled out here because the uvs must be written between allocation
    // and closing, which Rebuild offers no place for.
    stage->renderer->InvalidateDirtyLayers();
    stage->PlaceInLayer();
    stage->renderer->AllocateOpenedLayers();
    (*layer->GetUVs())[0] = OmbraEngine::Vector2(0.25f, 0.75f);
    stage->renderer->CloseOpenedLayers();
    stage->AssignRenderQueues();
    EXPECT_EQ(first->layer, layer) << "the invalidated layer is offered back to its key";
    // One uv was written, yet the channel covers the whole mesh, with one entry for each of the
    // 400 vertices.
    ASSERT_EQ(mesh->get_uv()->Length(), 400);
    EXPECT_EQ((*mesh->get_uv())[0].y, 0.75f);
#if OMBRA_ASSERTS
    // The set came back from the pool parked whole: elements reserved but
    // not written this time show nothing of what they held before.
    EXPECT_TRUE((*mesh->get_vertices())[0].Equals(Vector3(50.0f, 0.0f, 10000.0f)));
#endif
}

TEST_F(SceneLayersInPlayer, AFullLayerOpensASecondLayerOfTheKeyLaterInQueueOrder)
{
    const FacetKey key(FacetType::triangleType, atlas, 0);
    // This leaves room for exactly one more triangle, so the next node still fits and the one
    // after it does not.
    Ref<LayerProbeNode> big = AddNode(0, key, 21665);
    Ref<LayerProbeNode> fits = AddNode(0, key, 1);
    Ref<LayerProbeNode> spills = AddNode(0, key, 1);
    Rebuild({big, fits, spills});

    EXPECT_EQ(fits->layer, big->layer) << "21665 + 1 triangles are 64998 vertices";
    EXPECT_NE(spills->layer, big->layer) << "one more would be 65001";
    EXPECT_EQ(spills->firstElement, 0);
    // The triangle mesh is as long as its reserved range, unlike the quad mesh of the test above,
    // which was padded to a size class.
    EXPECT_EQ(big->layer->mesh->get_vertices()->Length(), 21666 * 3);
    EXPECT_EQ(big->layer->material->get_renderQueue(), 13000);
    EXPECT_EQ(spills->layer->material->get_renderQueue(), 13001);

    // A quad layer stops at its largest size class, below the vertex limit.
    Ref<LayerProbeNode> quads = AddNode(1, QuadKey(), 1);
    // An empty list still places every node on the stage; it only means that none of them writes
    // vertices.
    Rebuild({});
    // The fill level is set by hand to avoid building thousands of quads. One more makes 10833
    // quads, or 43332 vertices, and that is the most the layer takes.
    quads->layer->nextElement = 10832;
    EXPECT_TRUE(quads->layer->HasRoom(1));
    EXPECT_FALSE(quads->layer->HasRoom(2));
}

TEST_F(SceneLayersInPlayer, AVanishedKeyParksItsLayerAndTheKeyComingBackWakesIt)
{
    const FacetKey key = QuadKey();
    Ref<LayerProbeNode> node = AddNode(0, key, 1);
    Rebuild({node});
    Ref<RenderLayer> layer = node->layer;
    Ref<Game::RenderGroup> group = stage->renderer->GetGroup(0);

    stage->RemoveChild(node);
    Rebuild({});
    EXPECT_EQ(group->liveLayers->Count(), 0);
    ASSERT_EQ(group->inactiveLayers->Count(), 1);
    EXPECT_EQ((*group->inactiveLayers)[0], layer);
    EXPECT_FALSE(IsActive(layer));
    EXPECT_FALSE(OmbraEngine::Object::op_Equality(layer->gameObject, nullptr)) << "parked, not destroyed";

    // This is a new node with an equal key, so the parked layer is found by its key and not by the
    // node that used it before.
    Ref<LayerProbeNode> back = AddNode(0, key, 1);
    Rebuild({back});
    EXPECT_EQ(back->layer, layer);
    EXPECT_TRUE(IsActive(layer));
    // The count of 1 shows that the parked layer was reused and no second one was made beside it.
    EXPECT_EQ(group->allLayers->Count(), 1);

    stage->renderer->DestroyAllLayers();
    // A frame runs before the check, so that a destruction the engine puts off to the end of the
    // frame has taken effect.
    RunFrames(1);
    EXPECT_TRUE(OmbraEngine::Object::op_Equality(layer->gameObject, nullptr));
}

TEST_F(SceneLayersInPlayer, ATransformNodeKeyFollowsTheNodeAndStrokeScaleFollowsTheDrawingScale)
{
    auto box = New<Game::SceneContainer>();
    box->set_Scale(2.0f);
    stage->AddChild(box);
    auto pose = New<LayerProbeNode>();
    pose->SetPosition(10.0f, 20.0f);
    pose->set_ScaleX(1.5f);
    pose->set_ScaleY(3.0f);
    pose->set_Rotation(30.0f);
    box->AddChild(pose);
    pose->UpdateMatrix();

    Ref<SceneShader> stroke = SceneShader::GetSlot(Game::SceneShaderSlot::kStrokeMesh);
    // The follower is a child of the stage, but its key names the pose node, so the layer's
    // transform and stroke scale come from the pose node's place in the tree.
    Ref<LayerProbeNode> follower = AddNode(0, FacetKey(FacetType::quadType, stroke, atlas, 0, pose), 1);
    stage->set_Scale(4.0f);
    Ref<LayerProbeNode> plain = AddNode(1, FacetKey(FacetType::quadType, stroke, atlas, 0, nullptr), 1);
    Rebuild({follower, plain});

    Ref<Game::Matrix2D> m = pose->get_ConcatenatedMatrix();
    Ref<OmbraEngine::Transform> transform = follower->layer->transform;
    EXPECT_TRUE(transform->get_localPosition().Equals(Vector3(m->tx, m->ty, 0.0f)));
    const Vector3 scale = transform->get_localScale();
    // The two scales are the lengths of the matrix's axis vectors (a, b) and (c, d), which a
    // rotation leaves unchanged.
    EXPECT_NEAR(scale.x, std::sqrt(m->a * m->a + m->b * m->b), 1e-4f);
    EXPECT_NEAR(scale.y, std::sqrt(m->c * m->c + m->d * m->d), 1e-4f);
    // The angle is taken from the y axis. Without rotation c is 0 and d is positive, atan2 gives a
    // quarter turn, and subtracting it leaves 0 degrees.
    const float degrees = (std::atan2(m->d, m->c) - 1.5707964f) * 57.29578f;
    // Euler angles may be read back a full turn away, such as 330 for -30, so the difference is
    // reduced modulo 360 before it is compared.
    EXPECT_NEAR(std::remainder(transform->get_eulerAngles().z - degrees, 360.0f), 0.0f, 1e-3f);

    // Points per pixel over the x scales of the node and its containers
    // (1.5 × 2 × 4: the node, its box, the stage), or of the stage alone.
    EXPECT_FLOAT_EQ(MaterialFloat(follower->layer->material, "_StrokeScale"), 0.5f / 12.0f);
    EXPECT_FLOAT_EQ(MaterialFloat(plain->layer->material, "_StrokeScale"), 0.5f / 4.0f);
}

TEST_F(SceneLayersInPlayer, KeysHashTheirReferencesAndLayersRefuseIncompleteKeys)
{
    const FacetKey key = QuadKey(7);
    // The hash is the exclusive or of the type, shader and atlas hashes and the engine layer, here
    // 7. The absent transform node adds nothing.
    EXPECT_EQ(key.GetHashCode(), FacetType::quadType->GetHashCode() ^ SceneShader::defaultShader->GetHashCode() ^
                                     atlas->GetHashCode() ^ 7);
    auto group = stage->renderer->GetGroup(0);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { FacetType::quadType->CreateLayer(group, FacetKey(FacetType::quadType, nullptr, 0), false); }));
    // The key above lacks an atlas and this one lacks a shader, so each reference is shown to be
    // required by itself.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] {
        FacetType::quadType->CreateLayer(group, FacetKey(FacetType::quadType, nullptr, atlas, 0, nullptr), false);
    }));
}

TEST_F(SceneLayersInPlayer, MeshDataGivesAnEngineMeshOfItsTrianglesAndKeepsItWhileItLives)
{
    auto shape = New<Game::MeshData>(FacetType::triangleType, false);
    shape->AddVertex(200, true, 0.0f, 0.0f, 0.5f, -0.5f);
    // The alpha is wider than a byte: 0x1ff is 511, and its low byte is 255. The last two numbers
    // of the call are the normal's x and y.
    shape->AddVertex(0x1ff, true, 2.0f, 0.0f, 0.0f, 1.0f);
    shape->AddVertex(255, true, 0.0f, 3.0f, 0.0f, 0.0f);
    Ref<OmbraEngine::Mesh> mesh = shape->GetEngineMesh();

    auto vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->Length(), 3);
    EXPECT_TRUE((*vertices)[1].Equals(Vector3(2.0f, 0.0f, 0.0f)));
    EXPECT_TRUE((*mesh->get_normals())[0].Equals(Vector3(0.5f, -0.5f, 0.0f)));
    auto colours = mesh->get_colors32();
    EXPECT_EQ((*colours)[0].a, 200);
    EXPECT_EQ((*colours)[1].a, 0xff) << "the low byte of the alpha";
    EXPECT_EQ((*colours)[1].r, 255);
    auto triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->Length(), 3);
    EXPECT_EQ((*triangles)[2], 2);

    EXPECT_EQ(shape->GetEngineMesh(), mesh) << "kept while alive";
    // Immediate destruction matters here, because the next GetEngineMesh call must already find
    // the kept mesh gone and build another from the stored vertices.
    OmbraEngine::Object::DestroyImmediate(mesh);
    Ref<OmbraEngine::Mesh> remade = shape->GetEngineMesh();
    EXPECT_NE(remade, mesh);
    EXPECT_EQ(remade->get_vertices()->Length(), 3);
}

}  // namespace
}  // namespace GameTests

// The definition stands outside the namespaces and names the class through GameTests, which works
// because members of an unnamed namespace are visible from the one around it.
QUARN_DEFINE(GameTests::LayerProbeNode);
