// Nodes with engine objects of their own in the running player: mesh object
// nodes and sprite object nodes on a stage of the started framework, their
// pooled objects, and mesh node holders. What the nodes leave in the engine
// is read back from the engine objects: renderer switches, game objects'
// active flags, materials' shaders, colours, floats and render queues, and
// transforms' poses.

#include <cmath>
#include <string>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Drawables/RegionQuadMesh.h"
#include "Game/Scene2D/Drawables/SpriteObjectNode.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace GameTests::object_nodes_player_tests
{

using Game::MeshData;
using Game::MeshNodeHolder;
using Game::MeshObject;
using Game::MeshObjectNode;
using Game::SceneShader;
using Game::SpriteObject;
using Game::SpriteObjectNode;
using OmbraEngine::Color;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;
using quarn::testing::Raises;

// A finished triangle mesh of the triangle facet type.
Ref<MeshData> Triangle(float size)
{
    // The corners form a right triangle at the origin whose legs are as long as the given size.
    // The size matters little to the tests, which compare meshes by identity.
    auto mesh = New<MeshData>(Game::FacetType::triangleType, false);
    mesh->AddVertex(true, 0.0f, 0.0f);
    mesh->AddVertex(true, size, 0.0f);
    mesh->AddVertex(true, 0.0f, size);
    mesh->Refresh();
    return mesh;
}

// Only the object's own flag counts here, not that of its parents. The native address is followed
// unchecked, so the game object must be alive.
bool Active(const Ref<OmbraEngine::GameObject>& gameObject)
{
    return static_cast<::GameObject*>(gameObject->m_NativeObjectAddress)->IsSelfActive();
}

// The mesh the filter draws, read without making the filter's own copy.
const void* SharedMeshOf(const Ref<OmbraEngine::MeshFilter>& filter)
{
    return static_cast<::MeshFilter*>(filter->m_NativeObjectAddress)->GetSharedMesh();
}

// Together with SharedMeshOf this compares meshes by native identity; the pointers are untyped
// because they are never followed.
const void* NativeOf(const Ref<OmbraEngine::Mesh>& mesh)
{
    return mesh->m_NativeObjectAddress;
}

::Material& Native(const Ref<OmbraEngine::Material>& material)
{
    // The native material tells a queue that was set from one that comes from the shader, which
    // the queue tests need. The reference is good only as long as the material lives.
    return *static_cast<::Material*>(material->m_NativeObjectAddress);
}

// Tests compare the results of this call by identity, for instance before and after a shader
// switch, so it has to return the very material that the renderer holds.
Ref<OmbraEngine::Material> SharedMaterial(const Ref<OmbraEngine::Renderer>& renderer)
{
    return renderer->get_sharedMaterial();
}

Ref<OmbraEngine::Shader> SlotShader(std::int32_t slot)
{
    return SceneShader::GetSlot(slot)->shader;
}

// The engine returns colours as floats from 0 to 1, so each expected byte is divided by 255; 128,
// for example, becomes about 0.502.
void ExpectColour(Color actual, Color32 expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r / 255.0f) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g / 255.0f) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b / 255.0f) << what;
    EXPECT_FLOAT_EQ(actual.a, expected.a / 255.0f) << what;
}

// A group keeps such objects in its list of externals, and IndexOf gives a negative number for one
// that is not listed. The group itself must exist.
bool InGroup(const Ref<Game::Stage>& stage, std::int32_t group, const Ref<quarn::Object>& object)
{
    return stage->GetRenderer()->GetGroup(group)->externals->IndexOf(object) >= 0;
}

// The framework is started here, so redraws happen through frames: a test changes a node, runs a
// frame and then reads the engine objects.
class ObjectNodesInPlayer : public ScenePlayerTest
{
protected:
    void SetUp() override
    {
        ScenePlayerTest::SetUp();
        Start();
        stage = AddStage("objects");
        // This is group number 1. The tests use 7 as a number for which the stage has no group.
        stage->GetRenderer()->AddGroup(quarn::Str("second"), false, -1);
    }
    void TearDown() override
    {
        stage = nullptr;
        ScenePlayerTest::TearDown();
    }

    Ref<MeshObjectNode> MeshNodeOnStage(std::int32_t group = 0, Ref<Game::SceneContainer> parent = nullptr)
    {
        // The node takes its pooled object as soon as it joins a tree that is on the stage, so a
        // parent passed in should be on the stage already.
        auto node = New<MeshObjectNode>(Triangle(10.0f), group, 0);
        (parent ? parent : Ref<Game::SceneContainer>(stage))->AddChild(node);
        return node;
    }

    static inline Ref<Game::Stage> stage;
};

TEST_F(ObjectNodesInPlayer, AMeshNodeTakesAPooledObjectOnTheStageAndGivesItBackWhenItLeaves)
{
    auto node = New<MeshObjectNode>(Triangle(10.0f), 0, 3);
    EXPECT_FALSE(node->get_HasMeshObject());
    EXPECT_FALSE(node->get_Renderer()) << "off stage: no object";
    stage->AddChild(node);
    ASSERT_TRUE(node->get_HasMeshObject());
    // The object is held separately because the node lets go of it on leaving, and the checks
    // after that need it.
    Ref<MeshObject> object = node->meshObject;
    EXPECT_EQ(object->get_Layer(), 3);
    EXPECT_TRUE(InGroup(stage, 0, object));
    EXPECT_EQ(SharedMeshOf(object->meshFilter), NativeOf(node->get_Mesh()->GetEngineMesh()));

    // The mesh is in place at once on joining, while the renderer switch, the active flag and the
    // shader are read after a redraw.
    RunFrames(1);
    EXPECT_TRUE(object->renderer->get_enabled());
    EXPECT_TRUE(Active(object->gameObject));
    EXPECT_EQ(SharedMaterial(object->renderer)->get_shader(), SlotShader(Game::SceneShaderSlot::kMeshObject));

    node->RemoveFromContainer();
    EXPECT_FALSE(node->get_HasMeshObject());
    EXPECT_FALSE(InGroup(stage, 0, object));
    // The pool may not exist until an object has been given back, so it is checked before its
    // count is read.
    ASSERT_TRUE(MeshObject::pool);
    EXPECT_EQ(MeshObject::pool->Count(), 1);
    EXPECT_FALSE(object->renderer->get_enabled());
    EXPECT_FALSE(Active(object->gameObject));
    EXPECT_FALSE(object->get_Visible());
    EXPECT_FALSE(OmbraEngine::Object::op_Equality(object->gameObject, nullptr)) << "pooled objects stay";

    // Taken from the end: the last one given back is the first one taken.
    Ref<MeshObjectNode> first = MeshNodeOnStage();
    // The pool held one object and the first node took it, so this node has to get a new one.
    Ref<MeshObjectNode> second = MeshNodeOnStage();
    EXPECT_EQ(first->meshObject, object);
    EXPECT_NE(second->meshObject, object);
    Ref<MeshObject> secondObject = second->meshObject;
    // Giving back first and then second leaves second's object at the end of the pool. The third
    // node takes that one, and one object remains.
    first->RemoveFromContainer();
    second->RemoveFromContainer();
    Ref<MeshObjectNode> third = MeshNodeOnStage();
    EXPECT_EQ(third->meshObject, secondObject);
    EXPECT_EQ(MeshObject::pool->Count(), 1);
}

TEST_F(ObjectNodesInPlayer, OnlyThePrimaryColourIsScaledByTheNodesAlpha)
{
    Ref<MeshObjectNode> node = MeshNodeOnStage();
    node->set_Color(Color32(200, 100, 50, 255));
    // The alpha of 128 is chosen so that scaling would show: multiplied by the node's alpha it
    // would drop to about 64.
    node->set_SecondaryColor(Color32(10, 20, 30, 128));
    node->set_Alpha(128);
    RunFrames(1);
    Ref<OmbraEngine::Material> material = SharedMaterial(node->get_Renderer());
    ExpectColour(material->get_color(), Color32(200, 100, 50, 128), "primary: alpha 255 x 128 / 255");
    ExpectColour(material->GetColor(quarn::Str(Game::kSecondaryColorProperty)), Color32(10, 20, 30, 128),
                 "secondary: as set");
    // The object keeps the colours it was given as well, and they must agree with those in the
    // material.
    EXPECT_TRUE(node->meshObject->get_Color() == Color32(200, 100, 50, 128));
    EXPECT_TRUE(node->meshObject->get_SecondaryColor() == Color32(10, 20, 30, 128));
}

TEST_F(ObjectNodesInPlayer, ATransparentOrHiddenNodeKeepsItsObjectDisabledAndInactive)
{
    struct Case
    {
        const char* name;
        std::uint8_t colourAlpha;
        std::int32_t nodeAlpha;
        std::int32_t containerAlpha;
        bool visible;
        bool drawn;
    };
    // The fifth row is the edge case: 200 * 1 / 255 is about 0.78, which is cut to 0, so the node
    // counts as fully transparent although neither alpha is 0.
    const Case cases[] = {
        {"visible", 255, 255, 255, true, true},
        {"colour alpha 0", 0, 255, 255, true, false},
        {"node alpha 0", 255, 0, 255, true, false},
        {"container alpha 0", 255, 255, 0, true, false},
        {"node alpha 1 of colour alpha 200", 200, 1, 255, true, false},
        {"hidden", 255, 255, 255, false, false},
    };
    for (const Case& row : cases)
    {
        auto holder = New<Game::SceneContainer>();
        holder->set_Alpha(row.containerAlpha);
        // The holder joins the stage before the node is added to it, so the node gets its object
        // in the next step.
        stage->AddChild(holder);
        Ref<MeshObjectNode> node = MeshNodeOnStage(0, holder);
        node->set_Color(Color32(255, 255, 255, row.colourAlpha));
        node->set_Alpha(row.nodeAlpha);
        node->set_IsVisible(row.visible);
        RunFrames(2);
        EXPECT_EQ(node->get_Renderer()->get_enabled(), row.drawn) << row.name;
        EXPECT_EQ(Active(node->meshObject->gameObject), row.drawn) << row.name;
        // Leaving the stage returns the object to the pool, and the next row takes it again. Every
        // row therefore has to set the switches anew on an object that another row has used.
        holder->RemoveFromContainer();
    }
}

TEST_F(ObjectNodesInPlayer, SettingAColourAgainDoesNotAskForARedraw)
{
    Ref<MeshObjectNode> node = MeshNodeOnStage();
    RunFrames(1);
    // The primary and the secondary colour go through the same steps, each with its own setter.
    for (bool secondary : {false, true})
    {
        auto set = [&](Color32 c) { secondary ? node->set_SecondaryColor(c) : node->set_Color(c); };
        set(Color32(1, 2, 3, 255));
        // This also relies on the test colour differing from the one a new node starts with, since
        // an equal colour asks for nothing.
        EXPECT_TRUE(node->redrawPending) << secondary;
        RunFrames(1);
        EXPECT_FALSE(node->redrawPending);
        set(Color32(1, 2, 3, 255));
        // No frame runs between the second set and this check, so the flag could not have been
        // cleared in the meantime.
        EXPECT_FALSE(node->redrawPending) << "the same colour again, secondary " << secondary;
    }
}

TEST_F(ObjectNodesInPlayer, AGroupChangeMovesAnAttachedObjectAndIsOnlyStoredWithoutOne)
{
    Ref<MeshObjectNode> node = MeshNodeOnStage(0);
    Ref<MeshObject> object = node->meshObject;
    // With an object attached, the change takes effect at once: the object leaves the externals of
    // group 0 and enters those of group 1 without a redraw.
    node->set_GroupNumber(1);
    EXPECT_FALSE(InGroup(stage, 0, object));
    EXPECT_TRUE(InGroup(stage, 1, object));
    EXPECT_EQ(node->get_GroupNumber(), 1);

    // A group the stage lacks: raised before anything moved.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { node->set_GroupNumber(7); }));
    // The object is still listed in its old group and the number is unchanged, so a failed change
    // leaves the node as it was.
    EXPECT_TRUE(InGroup(stage, 1, object));
    EXPECT_EQ(node->get_GroupNumber(), 1);

    node->RemoveFromContainer();
    // The same number raised while the node was on the stage. Without an object there is no group
    // to look up, so it is accepted and matters only at the next join.
    node->set_GroupNumber(7);
    EXPECT_EQ(node->get_GroupNumber(), 7) << "detached: stored";
    node->set_EngineLayer(4);
    node->SetShader(SceneShader::GetSlot(Game::SceneShaderSlot::kColorTexture));
    node->set_Mesh(Triangle(3.0f));
    EXPECT_EQ(MeshObject::pool->Count(), 1) << "changes of a detached node touch no object";

    // Joining with that group raises where the object would register; the
    // pool keeps its object and the node has none.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { stage->AddChild(node); }));
    // After the failed join the object is neither lost nor left with the node, so another node can
    // still take it.
    EXPECT_FALSE(node->get_HasMeshObject());
    EXPECT_EQ(MeshObject::pool->Count(), 1);
}

TEST_F(ObjectNodesInPlayer, TheAlternateShaderAskedForOnStageComesWithTheNextJoin)
{
    Ref<MeshObjectNode> node = MeshNodeOnStage();
    RunFrames(1);
    // The request is only remembered. The shader is chosen while a node joins, so a frame changes
    // nothing for a node that is already on the stage.
    node->UseAlternateShader();
    RunFrames(1);
    const Ref<OmbraEngine::Shader> plain = SlotShader(Game::SceneShaderSlot::kMeshObject);
    const Ref<OmbraEngine::Shader> alternate = SlotShader(Game::SceneShaderSlot::kMeshObjectAlternate);
    EXPECT_EQ(SharedMaterial(node->get_Renderer())->get_shader(), plain) << "no effect while on the stage";

    Ref<MeshObject> object = node->meshObject;
    node->RemoveFromContainer();
    // Returning the object with the default shader keeps one node's choice from reaching whichever
    // node takes the object next.
    EXPECT_EQ(SharedMaterial(object->renderer)->get_shader(), plain) << "released with the default shader";
    stage->AddChild(node);
    // The pool hands back the same object, now with the alternate shader. No frame runs in
    // between, so the shader is set by the join itself.
    EXPECT_EQ(node->meshObject, object);
    EXPECT_EQ(SharedMaterial(node->get_Renderer())->get_shader(), alternate);
}

TEST_F(ObjectNodesInPlayer, SetShaderKeepsTheRenderQueueAndCopiesTheProperties)
{
    // This node only takes offset 0, which leaves a queue unset. The node under test then gets
    // offset 1 and has an explicit queue that can be kept.
    MeshNodeOnStage();
    Ref<MeshObjectNode> node = MeshNodeOnStage();
    node->set_Color(Color32(0, 255, 0, 255));
    RunFrames(1);
    Ref<OmbraEngine::Material> before = SharedMaterial(node->get_Renderer());
    EXPECT_EQ(before->get_renderQueue(), 3001) << "the group's second external";

    node->SetShader(SceneShader::GetSlot(Game::SceneShaderSlot::kMeshObjectAlternate));
    Ref<OmbraEngine::Material> after = SharedMaterial(node->get_Renderer());
    EXPECT_NE(after, before) << "a new material";
    EXPECT_EQ(after->get_shader(), SlotShader(Game::SceneShaderSlot::kMeshObjectAlternate));
    // The custom queue is read from the native material to show that 3001 was carried over to the
    // new material and does not come from its shader.
    EXPECT_EQ(Native(after).GetCustomRenderQueue(), 3001);
    ExpectColour(after->get_color(), Color32(0, 255, 0, 255), "copied");

    node->SetShader(SceneShader::GetSlot(Game::SceneShaderSlot::kMeshObjectAlternate));
    // Asking for the shader in use makes no new material, so references to the current one stay
    // good.
    EXPECT_EQ(SharedMaterial(node->get_Renderer()), after) << "the shader it draws already: nothing";

    // A colour set afterwards reaches the new material.
    node->set_Color(Color32(255, 0, 0, 255));
    RunFrames(1);
    ExpectColour(after->get_color(), Color32(255, 0, 0, 255), "after the switch");
}

TEST_F(ObjectNodesInPlayer, AFirstOffsetOfZeroKeepsTheShadersQueueAndALaterOneSetsIt)
{
    Ref<MeshObjectNode> first = MeshNodeOnStage();
    Ref<MeshObjectNode> second = MeshNodeOnStage();
    RunFrames(1);
    ::Material& zero = Native(SharedMaterial(first->get_Renderer()));
    // A value of -1 means that no queue was set on the material. An object's recorded offset
    // starts at 0, so assigning 0 is no change and writes nothing.
    EXPECT_EQ(zero.GetCustomRenderQueue(), -1) << "offset 0 is the first offset already";
    EXPECT_EQ(zero.GetActualRenderQueue(), 3000) << "the shader's transparent queue";
    EXPECT_EQ(Native(SharedMaterial(second->get_Renderer())).GetCustomRenderQueue(), 3001);

    // An object whose game object is gone only records the offset.
    Ref<MeshObject> object = second->meshObject;
    // The game object must be gone before the next line, so it is destroyed immediately and not at
    // the end of the frame.
    OmbraEngine::Object::DestroyImmediate(object->gameObject);
    object->SetRenderQueue(stage->GetRenderer()->GetGroup(0), 7);
    // The offset was 1 before, so 7 shows that the call went through and stored the number without
    // needing the material.
    EXPECT_EQ(object->queueOffset, 7);
}

TEST_F(ObjectNodesInPlayer, TheStrokeScaleUndoesEveryScaleAboveTheNode)
{
    auto container = New<Game::SceneContainer>();
    container->set_Scale(2.0f);
    stage->AddChild(container);
    Ref<MeshObjectNode> node = MeshNodeOnStage(0, container);
    node->set_Scale(2.0f);
    RunFrames(1);
    ::Material& material = Native(SharedMaterial(node->get_Renderer()));
    // The container and the node each scale by 2, so the divisor is 2 * 2 = 4. The points per
    // pixel are read from the framework because Start sets up the real value.
    EXPECT_FLOAT_EQ(material.GetFloat(ShaderPropertyId(Game::kStrokeScaleProperty)),
                    Game::SceneFramework::pointsPerPixel / 4.0f);
}

TEST_F(ObjectNodesInPlayer, TheObjectsTransformFollowsTheNodeInsideTheStagesTransforms)
{
    // The stage is turned as well, to show that its rotation is not applied twice: once by the
    // parent transforms and again by the object's own pose.
    stage->set_Rotation(30.0f);
    auto container = New<Game::SceneContainer>();
    container->SetPosition(5.0f, 7.0f);
    container->set_Rotation(10.0f);
    stage->AddChild(container);
    Ref<MeshObjectNode> node = MeshNodeOnStage(0, container);
    node->SetPosition(1.0f, 2.0f);
    node->set_Rotation(5.0f);
    node->set_ScaleX(2.0f);
    node->set_ScaleY(3.0f);
    RunFrames(1);

    Ref<OmbraEngine::Transform> transform = node->meshObject->gameObject->get_transform();
    Ref<Game::Matrix2D> m = node->get_ConcatenatedMatrix();
    // The pose is local to the parent. The angle works out at 30 - 45 = -15 degrees, which the
    // engine reports as 345.
    const OmbraEngine::Vector3 position = transform->get_localPosition();
    EXPECT_NEAR(position.x, m->tx, 1e-4);
    EXPECT_NEAR(position.y, m->ty, 1e-4);
    EXPECT_EQ(position.z, 0.0f);
    // 30 - (5 + 10 + 30): the stage's own turn is the parent transforms'.
    EXPECT_NEAR(transform->get_localEulerAngles().z, 345.0f, 1e-3);
    const OmbraEngine::Vector3 scale = transform->get_localScale();
    EXPECT_NEAR(scale.x, 2.0f, 1e-5);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5);
    EXPECT_EQ(scale.z, 1.0f);
    // The redraw that writes the pose also clears this flag.
    EXPECT_FALSE(node->transformDirty);

    // Moving the container moves the object at the next redraw.
    container->set_X(50.0f);
    // Only the container was changed, so the node has to notice through its parent that its own
    // place on the stage is out of date.
    RunFrames(1);
    EXPECT_NEAR(transform->get_localPosition().x, node->get_ConcatenatedMatrix()->tx, 1e-4);
}

TEST_F(ObjectNodesInPlayer, ANewMeshComesWithTheNodesColoursAtTheNextRedraw)
{
    Ref<MeshObjectNode> node = MeshNodeOnStage();
    node->set_Color(Color32(255, 0, 0, 255));
    RunFrames(1);
    Ref<MeshData> square = New<MeshData>(Game::FacetType::triangleType, false);
    // The square is two triangles, (0,0) (4,0) (4,4) and (0,0) (4,4) (0,4). In this facet type
    // every three vertices make a triangle, so the shared corners are given twice.
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{4.0f, 0.0f}, std::pair{4.0f, 4.0f}, std::pair{0.0f, 0.0f},
                        std::pair{4.0f, 4.0f}, std::pair{0.0f, 4.0f}})
        square->AddVertex(true, x, y);
    node->set_Mesh(square);
    EXPECT_EQ(node->get_Mesh(), square);
    // The filter has the new mesh before any frame runs; only the colours wait for the redraw.
    EXPECT_EQ(SharedMeshOf(node->meshObject->meshFilter), NativeOf(square->GetEngineMesh()));
    RunFrames(1);
    ExpectColour(SharedMaterial(node->get_Renderer())->get_color(), Color32(255, 0, 0, 255), "colour kept");
}

TEST_F(ObjectNodesInPlayer, SpriteObjectsDrawTheirRegionAndAlwaysOrderByZero)
{
    auto quad = New<Game::RegionQuadMesh>(quarn::Str(Game::SceneFramework::kWhiteRegionName));
    auto node = New<SpriteObjectNode>(quad, 0, 2);
    EXPECT_EQ(node->get_RegionWidth(), 16.0f);
    // This mesh node joins first and takes offset 0, so the sprite object gets offset 1 and its
    // material shows an explicit queue of 3001.
    MeshNodeOnStage();
    stage->AddChild(node);
    node->set_Color(Color32(10, 20, 30, 255));
    RunFrames(1);

    Ref<SpriteObject> object = node->spriteObject;
    ASSERT_TRUE(object);
    // Sprite objects do not order themselves by anything of their own: the key is 0, and here the
    // one that joined later gets the later queue.
    EXPECT_EQ(object->GetOrderKey(), 0);
    EXPECT_EQ(object->get_Layer(), 2);
    EXPECT_EQ(SharedMeshOf(object->meshFilter), NativeOf(quad->mesh));
    Ref<OmbraEngine::Material> material = SharedMaterial(node->get_Renderer());
    EXPECT_EQ(material->get_shader(), SlotShader(Game::SceneShaderSlot::kSpriteObject));
    EXPECT_EQ(material->get_mainTexture(), quad->region->atlas->texture);
    ExpectColour(material->get_color(), Color32(10, 20, 30, 255), "tint");
    EXPECT_TRUE(node->get_Renderer()->get_enabled());
    EXPECT_TRUE(Active(object->gameObject));
    EXPECT_EQ(Native(material).GetCustomRenderQueue(), 3001) << "after the mesh object of order key 0";

    // As with mesh objects, an alpha of 0 switches off both the renderer and the game object,
    // although the node stays on the stage.
    node->set_Alpha(0);
    RunFrames(1);
    EXPECT_FALSE(node->get_Renderer()->get_enabled());
    EXPECT_FALSE(Active(object->gameObject));

    node->RemoveFromContainer();
    EXPECT_EQ(SpriteObject::pool->Count(), 1);
    // The new node asks for group 1 and engine layer 0, unlike the first one. The reused object
    // must register in the new node's group and not in its old one.
    auto again = New<SpriteObjectNode>(quad, 1, 0);
    stage->AddChild(again);
    EXPECT_EQ(again->spriteObject, object) << "pooled";
    EXPECT_TRUE(InGroup(stage, 1, object));
}

TEST_F(ObjectNodesInPlayer, AFirstSpriteObjectAtOffsetZeroKeepsItsShadersQueue)
{
    // Here no other object shares the group, so the sprite object gets offset 0 and, by the same
    // rule as mesh objects, no queue is written.
    auto node =
        New<SpriteObjectNode>(New<Game::RegionQuadMesh>(quarn::Str(Game::SceneFramework::kWhiteRegionName)), 0, 0);
    stage->AddChild(node);
    RunFrames(1);
    EXPECT_EQ(Native(SharedMaterial(node->get_Renderer())).GetCustomRenderQueue(), -1);
}

TEST_F(ObjectNodesInPlayer, AHolderOfOneContentNodeDrawsItWithTheAlternateShaderFromItsFirstJoin)
{
    Ref<MeshObjectNode> content = New<MeshObjectNode>(Triangle(5.0f), 0, 0);
    // With a single node the constructor makes it a child and asks for the alternate shader. This
    // happens before the node is on a stage, so the first join already applies it.
    auto holder = New<MeshNodeHolder>(content);
    EXPECT_EQ(holder->get_ChildCount(), 1);
    EXPECT_EQ(holder->GetChildAt(0), content);
    EXPECT_EQ(holder->get_ContentNode(), content);
    stage->AddChild(holder);
    EXPECT_EQ(SharedMaterial(content->get_Renderer())->get_shader(),
              SlotShader(Game::SceneShaderSlot::kMeshObjectAlternate));

    Ref<MeshObjectNode> other = New<MeshObjectNode>(Triangle(5.0f), 0, 0);
    // The setter neither swaps the child nor asks for the alternate shader, so the holder goes on
    // drawing the first node while it reports the other one.
    holder->set_ContentNode(other);
    EXPECT_EQ(holder->get_ContentNode(), other);
    EXPECT_EQ(holder->get_ChildCount(), 1);
    EXPECT_EQ(holder->GetChildAt(0), content) << "the setter only stores the reference";
    EXPECT_FALSE(other->alternateShader);

    Ref<MeshObjectNode> lower = New<MeshObjectNode>(Triangle(5.0f), 0, 0);
    Ref<MeshObjectNode> upper = New<MeshObjectNode>(Triangle(5.0f), 0, 0);
    // With two nodes the holder has no content node and leaves their shaders alone. Child 0 is
    // drawn first, so the order of the arguments decides which node lies on top.
    auto pair = New<MeshNodeHolder>(lower, upper);
    EXPECT_EQ(pair->GetChildAt(0), lower);
    EXPECT_EQ(pair->GetChildAt(1), upper) << "the upper node draws above";
    EXPECT_FALSE(pair->get_ContentNode());
    EXPECT_FALSE(lower->alternateShader);

    // A null content node is refused while the holder is being built, so no holder without a child
    // comes out of this constructor.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { New<MeshNodeHolder>(Ref<MeshObjectNode>()); }));
}

}  // namespace GameTests::object_nodes_player_tests
