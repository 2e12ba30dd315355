// The polygon physics add-on in the running player: the PhysicsWorld
// behaviour and its scale, NodeTransformLink copying a GameObject's pose onto
// a scene node (at once, on the switches and in its Update), and the engine
// meshes PolygonMeshData makes of a polygon, whole or in convex pieces.

#include <string>
#include <vector>

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/Scene2D/Physics/PhysicsWorld.h"
#include "Game/Scene2D/Physics/PolygonMeshData.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Math/Vectors.h"

namespace GameTests::polygon_physics_player_tests
{

using Game::NodeTransformLink;
using Game::PhysicsWorld;
using Game::PolygonMeshData;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;

// The tests check the scale between metres and points, the copying of an object's pose to a scene
// node, and the meshes made from polygons. Each starts with PhysicsWorld::Create(10.0f), because
// links and meshes convert with the static scale it sets: ten points to a metre. LinkedObject
// supplies a GameObject already linked to a fresh node, while Polygon copies a list of points, in
// order, into the array type PolygonMeshData takes. TearDown clears the static state that the
// tests share.
Ref<PolygonMeshData::Points> Polygon(const std::vector<Vector2>& points)
{
    auto array = PolygonMeshData::Points::New(static_cast<std::int32_t>(points.size()));
    std::copy(points.begin(), points.end(), array->Data());
    return array;
}

class PolygonPhysicsInPlayer : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        // The instance and both factors are static and would outlive the test. They are cleared
        // before the base class tears down, so no later case starts with this one's world or
        // scale.
        PhysicsWorld::instance = nullptr;
        PhysicsWorld::metresToPoints = PhysicsWorld::pointsToMetres = 0.0f;
        GamePlayerTest::TearDown();
    }

    // A GameObject with a link to a new node.
    static Ref<NodeTransformLink> LinkedObject(const char* name, Ref<Game::SceneNode>& node, bool rotation)
    {
        auto holder = New<OmbraEngine::GameObject>(quarn::Str(name));
        Ref<NodeTransformLink> link = holder->AddComponent<NodeTransformLink>();
        node = New<Game::SceneNode>();
        // Linked while the object is still at the origin, so a test that moves it afterwards sees
        // the node stay at 0 until something synchronises.
        link->Link(node, rotation);
        return link;
    }
};

TEST_F(PolygonPhysicsInPlayer, TheWorldKeepsTheScaleAndConvertsBothWays)
{
    Ref<PhysicsWorld> world = PhysicsWorld::Create(10.0f);
    ASSERT_TRUE(world);
    EXPECT_EQ(PhysicsWorld::instance, world);
    EXPECT_EQ(world->get_gameObject()->get_name()->ToUtf8(), "PhysicsWorld");
    // Exact comparison holds because 1.0f / 10.0f rounds to the same float as 0.1f; the 0.25 below
    // is exact in binary.
    EXPECT_EQ(PhysicsWorld::pointsToMetres, 0.1f);
    EXPECT_TRUE(PhysicsWorld::MetresToPoints(1.5f, -2.0f).Equals(Vector2(15.0f, -20.0f)));
    EXPECT_TRUE(PhysicsWorld::PointsToMetres(15.0f, -20.0f).Equals(Vector3(1.5f, -2.0f, 0.0f)));

    world->Reinitialise(4.0f);
    EXPECT_EQ(PhysicsWorld::metresToPoints, 4.0f);
    EXPECT_EQ(PhysicsWorld::pointsToMetres, 0.25f);
    EXPECT_EQ(PhysicsWorld::instance, world) << "only the values change";
}

TEST_F(PolygonPhysicsInPlayer, ALinkCopiesThePositionAndTheRotationWhenAsked)
{
    PhysicsWorld::Create(10.0f);
    Ref<Game::SceneNode> node;
    Ref<NodeTransformLink> link = LinkedObject("Body", node, true);
    Ref<OmbraEngine::Transform> transform = link->get_transform();
    EXPECT_EQ(node->get_X(), 0.0f);

    transform->set_position(Vector3(1.5f, 2.0f, 3.0f));
    transform->set_eulerAngles(Vector3(0.0f, 0.0f, 30.0f));
    link->Synchronise();
    EXPECT_FLOAT_EQ(node->get_X(), 15.0f);
    EXPECT_FLOAT_EQ(node->get_Y(), 20.0f);
    // The node's rotation has the opposite sign to the object's angle about z.
    EXPECT_NEAR(node->get_Rotation(), -30.0f, 1e-3);
    EXPECT_TRUE(node->get_IsMatrixDirty());
    EXPECT_TRUE(node->redrawPending);

    // Unchanged values are not written again.
    node->UpdateMatrix();
    // Both flags are lowered by hand, so that finding one raised afterwards could only mean that
    // Synchronise wrote to the node again.
    node->matrixDirty = false;
    node->redrawPending = false;
    link->Synchronise();
    EXPECT_FALSE(node->get_IsMatrixDirty());
    EXPECT_FALSE(node->redrawPending);

    // Its Update runs every frame.
    transform->set_position(Vector3(-1.0f, 0.5f, 0.0f));
    // Synchronise is not called here: the frame's Update has to carry the new position over.
    RunFrames(1);
    EXPECT_FLOAT_EQ(node->get_X(), -10.0f);
    EXPECT_FLOAT_EQ(node->get_Y(), 5.0f);
}

TEST_F(PolygonPhysicsInPlayer, TheSwitchesSynchroniseOnlyWhenTheyTurnOn)
{
    PhysicsWorld::Create(10.0f);
    auto parent = New<OmbraEngine::GameObject>(quarn::Str("Parent"));
    parent->get_transform()->set_position(Vector3(5.0f, 0.0f, 0.0f));
    Ref<Game::SceneNode> node;
    Ref<NodeTransformLink> link = LinkedObject("Wheel", node, false);
    Ref<OmbraEngine::Transform> transform = link->get_transform();
    transform->set_parent(parent->get_transform());
    transform->set_localPosition(Vector3(1.0f, 0.0f, 0.0f));
    transform->set_eulerAngles(Vector3(0.0f, 0.0f, 90.0f));

    link->set_LinkRotation(false);
    link->set_UseLocalPosition(false);
    // The object is already at local x = 1, which would read 10 had either switch synchronised.
    EXPECT_EQ(node->get_X(), 0.0f) << "setting a switch to false does not synchronise";
    link->set_UseLocalPosition(true);
    EXPECT_FLOAT_EQ(node->get_X(), 10.0f) << "the local position";
    EXPECT_EQ(node->get_Rotation(), 0.0f) << "rotation not linked";
    link->set_LinkRotation(true);
    EXPECT_NEAR(node->get_Rotation(), -90.0f, 1e-3);
    // Turning the switch off leaves the node at 10, so the world position needs the explicit
    // Synchronise that follows.
    link->set_UseLocalPosition(false);
    link->Synchronise();
    // The parent's 5 m and the local 1 m make 6 m, or 60 points.
    EXPECT_FLOAT_EQ(node->get_X(), 60.0f) << "the world position";
}

TEST_F(PolygonPhysicsInPlayer, ALinkWithoutANodeLogsAnErrorNamingItsGameObject)
{
    PhysicsWorld::Create(10.0f);
    auto holder = New<OmbraEngine::GameObject>(quarn::Str("Loose Crate"));
    // Link is never called, which leaves the component without a node.
    Ref<NodeTransformLink> link = holder->AddComponent<NodeTransformLink>();
    // Created after the set-up, right before the one call whose reports are to be counted.
    ReportCapture capture;
    link->Synchronise();
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].message.find("\"Loose Crate\""), std::string::npos) << reports[0].message;
    EXPECT_EQ(reports[0].type, kLogTypeError);
}

TEST_F(PolygonPhysicsInPlayer, APolygonBecomesOneMetreDeepMeshesWholeOrInConvexPieces)
{
    PhysicsWorld::Create(10.0f);
    // Clockwise, as the polygon shapes store their outlines.
    const std::vector<Vector2> square = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    auto whole = New<PolygonMeshData>(Polygon(square), false);
    ASSERT_EQ(whole->get_Meshes()->Length(), 1);
    Ref<OmbraEngine::Mesh> mesh = (*whole->get_Meshes())[0];
    auto vertices = mesh->get_vertices();
    // Four corners at z = 0, then the same four at z = 1, so corner i comes back at i + 4. Corner
    // 1, (10, 10) in points, is (1, 1) in metres at both 1 and 5.
    ASSERT_EQ(vertices->Length(), 8);
    EXPECT_TRUE((*vertices)[1].Equals(Vector3(1.0f, 1.0f, 0.0f)));
    EXPECT_TRUE((*vertices)[5].Equals(Vector3(1.0f, 1.0f, 1.0f)));
    // Two faces of two triangles give 12 indices, and four sides of two triangles give 24.
    EXPECT_EQ(mesh->get_triangles()->Length(), 36);
    // The list held for the outline covers one face only: two triangles, without the back or the
    // sides.
    EXPECT_EQ(whole->GetTriangles(0)->Length(), 6) << "kept after the first use";

    // An L, clockwise: two convex pieces, each in the given order again.
    const std::vector<Vector2> l = {{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}};
    auto pieces = New<PolygonMeshData>(Polygon(l), true);
    // The L has a single inner corner, at (10, 10), and one cut from there is enough to leave two
    // convex pieces.
    ASSERT_EQ(pieces->get_Pieces()->Count(), 2);
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<PolygonMeshData::Points> piece = (*pieces->get_Pieces())[i];
        EXPECT_TRUE(PolygonMeshData::IsConvex(piece)) << i;
        // The signed area is negative for a clockwise outline, so this shows that cutting did not
        // reverse the order.
        EXPECT_LT(PolygonMeshData::SignedArea(*piece), 0.0f) << "clockwise, as given";
        Ref<OmbraEngine::Mesh> pieceMesh = (*pieces->get_Meshes())[i];
        // Every piece is made solid like the whole square, with a front and a back vertex for each
        // corner.
        EXPECT_EQ(pieceMesh->get_vertices()->Length(), 2 * piece->Length());
        total += piece->Length();
    }
    EXPECT_EQ(total, 8) << "the cut adds its two ends to both pieces";

    // Given pieces and a triangle list for the first only.
    auto given = New<PolygonMeshData::PieceList>();
    given->Add(Polygon(square));
    given->Add(Polygon({{0, 0}, {0, 5}, {5, 0}}));
    auto triangles = New<PolygonMeshData::TriangleLists>();
    auto first = PolygonMeshData::Indices::New(6);
    // The square as a fan from corner 0. The second piece gets no list, so its triangles have to
    // be worked out.
    const std::int32_t order[] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(order), std::end(order), first->Data());
    triangles->Add(first);
    auto built = New<PolygonMeshData>(given, triangles);
    ASSERT_EQ(built->get_Meshes()->Length(), 2);
    // Compares the references, not the contents: the very array passed in must come back.
    EXPECT_EQ(built->GetTriangles(0), first) << "a given list is used as it is";
    EXPECT_EQ((*(*built->get_Meshes())[0]->get_triangles())[1], 1);
    // A triangle has two faces of 3 indices and three sides of 6, 24 in all.
    EXPECT_EQ((*built->get_Meshes())[1]->get_triangles()->Length(), 2 * 3 + 6 * 3);
}

}  // namespace GameTests::polygon_physics_player_tests
