// Instanced batches in the running player, on a stage of the started
// framework with the project's marker texture: the batch mesh read before
// its upload drops the CPU copy, marker nodes taking and giving back slots,
// the vector array the material receives at each render-queue assignment,
// the batch's switch, queue, stroke scale and group, and what its Destroy
// leaves behind.

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/InstancedMarkerNode.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests::instanced_batch_player_tests
{

namespace fs = std::filesystem;
using Game::InstanceBuffer;
using Game::InstancedBatch;
using Game::InstancedMarkerNode;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;
using quarn::New;
using quarn::Ref;
using quarn::testing::Raises;

// ShippedTextures compares this path with the "content" member of each Build.json entry, so it has
// to match the text there character for character.
constexpr const char* kTextureContent = "Game/Textures/Textures.json";

// The build description's entry for the game's textures, with its files.
player_test_data::ExtraContent ShippedTextures()
{
    // The result has two parts: `files`, a JSON fragment with the one matching entry, and
    // `assets`, the name and contents of each file in the textures folder.
    const fs::path assets(OMBRA_ASSETS_FOLDER);
    player_test_data::ExtraContent content;
    rapidjson::Document build;
    build.Parse(player_test_data::ReadText(assets / "Build.json").c_str());
    EXPECT_TRUE(build.IsObject() && build.HasMember("files") && build["files"].IsArray());
    // The fragment is assigned, not appended, so with two matching entries the last would win. It
    // ends in a comma and can therefore only stand in front of another entry in a list.
    for (const rapidjson::Value& entry : build["files"].GetArray())
        if (entry["content"].GetString() == std::string(kTextureContent))
            content.files = std::string(R"({"output": ")") + entry["output"].GetString() + R"(", "content": ")" +
                            kTextureContent + R"("},)";
    // The function returns a value, which the ASSERT_ macros do not allow, so a failed check is
    // recorded with EXPECT_ and the function goes on.
    EXPECT_FALSE(content.files.empty()) << "Build.json builds no data file from " << kTextureContent;
    // Only the folder itself is walked, not its subfolders. Names are built with forward slashes
    // relative to the assets folder, in the same form as kTextureContent.
    for (const fs::directory_entry& file : fs::directory_iterator(assets / "Game/Textures"))
        content.assets.emplace_back("Game/Textures/" + file.path().filename().string(),
                                    player_test_data::ReadText(file.path()));
    return content;
}

// The owner of a batch, as a passenger queue is: it sets the batch up when
// it joins a stage (before its markers join) and destroys it when it leaves
// (after they gave their slots back).
class MarkerOwner final : public Game::SceneContainer
{
public:
    // Made in the constructor and kept for the owner's whole life, so markers can be given it
    // before there is a stage. Init and Destroy act on this same object each time the owner joins
    // or leaves.
    Ref<InstancedBatch> batch;
    // Copies in the batch, read by Init when the owner joins, so a test that wants another number
    // sets it before that. Each copy takes three vectors: 19 copies make 57.
    std::int32_t count = 19;
    // The mesh to copy. Left null it gives a batch of squares, with the half size passed to Init.
    Ref<Game::MeshData> source;

    MarkerOwner() : batch(New<InstancedBatch>()) {}

    Ref<InstancedMarkerNode> AddMarker(std::int32_t kind, float x, float y)
    {
        // The batch is set before AddChild, because on an owner that is already on stage AddChild
        // at once checks the marker's kind and may raise.
        auto marker = New<InstancedMarkerNode>(kind);
        marker->set_Batch(batch);
        marker->SetPosition(x, y);
        AddChild(marker);
        return marker;
    }

    void HandleAddedToStage() override
    {
        // A repeated call must not set up a batch that is already in use. On the first call
        // `stage` is already set while `onStage` is still false.
        if (onStage)
            return;
        batch->Init(source, count, stage, 11.5f);
        SceneContainer::HandleAddedToStage();
    }
    void HandleRemovedFromStage() override
    {
        if (!onStage)
            return;
        // Destroy drops the batch's buffer, so the markers have to be done with their slots before
        // it runs.
        SceneContainer::HandleRemovedFromStage();
        batch->Destroy();
    }

    QUARN_CLASS("GameTests", MarkerOwner, Game::SceneContainer)
    {
        QUARN_FIELD(batch);
        QUARN_FIELD(count);
        QUARN_FIELD(source);
    }
};

bool Active(const Ref<OmbraEngine::GameObject>& gameObject)
{
    // Reads the object's own flag, not that of its parents. The native pointer is followed without
    // a check, so the object has to be alive.
    return static_cast<::GameObject*>(gameObject->m_NativeObjectAddress)->IsSelfActive();
}

::Material& Native(const Ref<OmbraEngine::Material>& material)
{
    // The reference is good only as long as the native material lives, so do not keep it across
    // the batch's Destroy.
    return *static_cast<::Material*>(material->m_NativeObjectAddress);
}

// The "_InstanceData" entries the material holds.
std::vector<Vector4> Uploaded(const Ref<InstancedBatch>& batch)
{
    // A material without shared data, or without the property, gives an empty list, so callers
    // check the size before they index.
    const SharedMaterialData* data = Native(batch->material).GetSharedMaterialData();
    if (data == nullptr)
        return {};
    int count = 0;
    const auto* values = static_cast<const Vector4f*>(data->m_Properties.GetPropertyData(
        ShaderPropertyId(Game::kInstanceDataProperty), kShaderPropertyVector, kShaderPropertyMaxArraySize, &count));
    // Copy i fills three entries: 3i holds the matrix, (1, 0, 0, 1) when unturned; 3i + 1 the
    // position in x and y and the frame in z; 3i + 2 the colour. The values are copied out, so the
    // list does not change with later uploads.
    std::vector<Vector4> entries;
    for (int i = 0; values != nullptr && i < count; ++i)
        entries.emplace_back(values[i].x, values[i].y, values[i].z, values[i].w);
    return entries;
}

// Both switches have to be on. A false result does not tell which of the two is off.
bool Drawn(const Ref<InstancedBatch>& batch)
{
    return batch->renderer->get_enabled() && Active(batch->gameObject);
}

class InstancedBatchInPlayer : public ScenePlayerTest
{
public:
    // Runs once before the suite's first test, so the tests share one set of built data that
    // includes the marker texture.
    static void SetUpTestSuite() { BuildSuiteData(ShippedTextures()); }

protected:
    void SetUp() override
    {
        ScenePlayerTest::SetUp();
        Start();
        stage = AddStage("markers");
        // Becomes group 1 beside the stage's group 0. The group test moves the batch between these
        // two and uses 4 and 6 as numbers that do not exist.
        stage->GetRenderer()->AddGroup(quarn::Str("second"), false, -1);
        owner = New<MarkerOwner>();
        // Set before the owner joins a stage, since joining registers the batch with the group of
        // this number.
        owner->batch->set_GroupNumber(0);
    }
    void TearDown() override
    {
        // The members are static and outlive the fixture object, so they are released here, before
        // the player they belong to is torn down.
        stage = nullptr;
        owner = nullptr;
        ScenePlayerTest::TearDown();
    }

    static inline Ref<Game::Stage> stage;
    static inline Ref<MarkerOwner> owner;
};

TEST_F(InstancedBatchInPlayer, ABatchOfSquaresHasFourCornersAndTwoTrianglesPerCopyUntilTheUploadDropsThem)
{
    auto buffer = New<InstanceBuffer>();
    // Has to be set before CreateMesh: without a source mesh the corners are placed at plus and
    // minus this value.
    buffer->halfSize = 11.5f;
    buffer->InitTable(nullptr, 19);
    buffer->CreateMesh();
    Ref<OmbraEngine::Mesh> mesh = buffer->mesh;
    auto vertices = mesh->get_vertices();
    auto uvs = mesh->get_uv();
    // The second uv channel holds the number of the copy in x, the same on all its corners: copy 2
    // owns vertices 8 to 11, each with (2, 0).
    auto numbers = mesh->GetChannelArray<Vector2>(OmbraEngine::Mesh::InternalShaderChannel::TexCoord1);
    auto triangles = mesh->get_triangles();
    // 19 copies of 4 corners make 76 vertices, and 19 times 6 indices make 114.
    ASSERT_EQ(vertices->Length(), 76);
    ASSERT_EQ(numbers->Length(), 76);
    ASSERT_EQ(uvs->Length(), 76);
    ASSERT_EQ(triangles->Length(), 114);
    EXPECT_EQ(mesh->get_normals()->Length(), 0) << "squares have no normals";
    EXPECT_EQ(mesh->get_colors32()->Length(), 0);
    for (std::int32_t i = 0; i < 19; ++i)
    {
        EXPECT_TRUE((*vertices)[4 * i + 2].Equals(Vector3(11.5f, 11.5f, 0.0f))) << i;
        EXPECT_TRUE((*vertices)[4 * i].Equals(Vector3(-11.5f, -11.5f, 0.0f))) << i;
        EXPECT_TRUE((*uvs)[4 * i + 2].Equals(Vector2(1.0f, 1.0f))) << i;
        for (std::int32_t c = 0; c < 4; ++c)
            EXPECT_TRUE((*numbers)[4 * i + c].Equals(Vector2(static_cast<float>(i), 0.0f))) << i;
        // For i = 1 this is 4, 5, 6, 6, 7, 4: two triangles that share the diagonal from corner 0
        // to corner 2.
        const std::int32_t expected[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 2, 4 * i + 3, 4 * i};
        for (std::int32_t j = 0; j < 6; ++j)
            EXPECT_EQ((*triangles)[6 * i + j], expected[j]) << i;
    }

    // Comes after all the reads above, which need the CPU copy.
    mesh->UploadMeshData(true);
    EXPECT_FALSE(mesh->get_canAccess()) << "the CPU copy is gone";
    // Declared before the read, so that what the read reports is captured. The read itself gives
    // an empty array, not null.
    ReportCapture reports;
    EXPECT_EQ(mesh->get_vertices()->Length(), 0);
}

TEST_F(InstancedBatchInPlayer, ABatchOfAMeshCopiesItsPointsNormalsAndIndicesPerCopy)
{
    auto shape = New<Game::MeshData>(Game::FacetType::triangleType, false);
    // The last four numbers are the point's x and y and its normal's x and y, as the checks on
    // vertex 7 show.
    shape->AddVertex(255, true, 0.0f, 0.0f, 0.0f, -1.0f);
    shape->AddVertex(255, true, 2.0f, 0.0f, 1.0f, 0.0f);
    shape->AddVertex(255, true, 0.0f, 2.0f, -1.0f, 0.0f);
    auto buffer = New<InstanceBuffer>();
    buffer->InitTable(shape, 4);
    buffer->CreateMesh();
    auto vertices = buffer->mesh->get_vertices();
    auto normals = buffer->mesh->get_normals();
    auto numbers = buffer->mesh->GetChannelArray<Vector2>(OmbraEngine::Mesh::InternalShaderChannel::TexCoord1);
    auto triangles = buffer->mesh->get_triangles();
    ASSERT_EQ(vertices->Length(), 12);
    ASSERT_EQ(triangles->Length(), 12);
    EXPECT_EQ(buffer->mesh->get_uv()->Length(), 0) << "a copied mesh has no first uvs";
    // Vertex 7 is point 1 of copy 2, since 7 = 2 * 3 + 1. Position and normal are the shape's own;
    // only the copy number differs between copies.
    EXPECT_TRUE((*vertices)[7].Equals(Vector3(2.0f, 0.0f, 0.0f)));
    EXPECT_TRUE((*normals)[7].Equals(Vector3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE((*numbers)[7].Equals(Vector2(2.0f, 0.0f)));
    // Indices are shifted by the points of the copies before: copy 3 starts at vertex 9, so its
    // indices 0, 1, 2 become 9, 10, 11.
    EXPECT_EQ((*triangles)[9], 9);
    EXPECT_EQ((*triangles)[11], 11);
}

TEST_F(InstancedBatchInPlayer, MarkersWriteTheirPoseColourAndFrameAndTheBatchUploadsThemAtItsQueue)
{
    owner->SetPosition(100.0f, 50.0f);
    Ref<InstancedMarkerNode> circle = owner->AddMarker(1, 0.0f, 0.0f);
    Ref<InstancedMarkerNode> square = owner->AddMarker(4, 30.0f, 0.0f);
    Ref<InstancedMarkerNode> triangle = owner->AddMarker(2, 60.0f, 5.0f);
    owner->AddMarker(256, 90.0f, 0.0f);
    triangle->set_Color(Color32(255, 0, 0, 200));
    triangle->set_Alpha(128);
    triangle->set_Rotation(90.0f);
    // The markers join together with their owner and take slots in the order they were added:
    // circle 0, square 1, triangle 2. The indices into the entries below rely on it.
    stage->AddChild(owner);
    Ref<InstancedBatch> batch = owner->batch;
    EXPECT_FALSE(Drawn(batch)) << "enabled only at its render-queue assignment";
    RunFrames(1);

    EXPECT_TRUE(Drawn(batch));
    EXPECT_EQ(Native(batch->material).GetCustomRenderQueue(), 3000) << "its first offset, 0, sets the queue";
    Ref<OmbraEngine::Texture> texture = batch->material->get_mainTexture();
    ASSERT_TRUE(texture) << "the marker texture from resources";
    EXPECT_EQ(texture->get_name()->ToUtf8(), "InstancedMarkers");
    EXPECT_EQ(batch->buffer->used, 4);

    const std::vector<Vector4> entries = Uploaded(batch);
    ASSERT_EQ(entries.size(), 57u);
    EXPECT_EQ(circle->get_Slot()->index, 0);
    EXPECT_EQ(triangle->get_Slot()->index, 2);
    // Frames: the kinds' positions in the table.
    EXPECT_EQ(entries[3 * 0 + 1].z, 0.0f);
    // The table is not sorted by kind: 4 comes before 2. A frame therefore cannot be worked out
    // from the size of the kind.
    EXPECT_EQ(entries[3 * 1 + 1].z, 1.0f) << "kind 4";
    EXPECT_EQ(entries[3 * 2 + 1].z, 2.0f) << "kind 2";
    EXPECT_EQ(entries[3 * 3 + 1].z, 9.0f) << "kind 256";
    // The local matrix: relative to the owner, whose pose the object follows.
    EXPECT_EQ(entries[3 * 1 + 1].x, 30.0f);
    // The owner stands at (100, 50), yet the entry holds 60 and not 160.
    EXPECT_EQ(entries[3 * 2 + 1].x, 60.0f);
    EXPECT_EQ(entries[3 * 2 + 1].y, 5.0f);
    EXPECT_NEAR(entries[3 * 2].y, -1.0f, 1e-5) << "turned a quarter clockwise";
    // The colour, its alpha scaled by the node's: 200 x 128 / 255 = 100.
    EXPECT_TRUE(entries[3 * 2 + 2].Equals(Vector4(1.0f, 0.0f, 0.0f, 100.0f / 255.0f)));
    EXPECT_TRUE(entries[3 * 0 + 2].Equals(Vector4(1.0f, 1.0f, 1.0f, 1.0f)));
    // A copy no marker took stays parked.
    EXPECT_TRUE(entries[3 * 4].Equals(Vector4(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(entries[3 * 4 + 1].x, -9999.0f);

    // Moving a marker reaches the material at the next assignment.
    square->set_X(33.0f);
    RunFrames(1);
    // Read again, because `entries` is a copy taken before the move.
    EXPECT_EQ(Uploaded(batch)[3 * 1 + 1].x, 33.0f);
}

TEST_F(InstancedBatchInPlayer, ReleasedSlotsAreParkedAndTheLastOneDisablesTheBatchAtItsNextAssignment)
{
    Ref<InstancedMarkerNode> first = owner->AddMarker(1, 1.0f, 2.0f);
    Ref<InstancedMarkerNode> second = owner->AddMarker(4, 3.0f, 4.0f);
    stage->AddChild(owner);
    RunFrames(1);
    Ref<InstancedBatch> batch = owner->batch;
    // Kept by the test, because the node lets go of its slot when it leaves and the slot could not
    // be reached afterwards.
    Ref<Game::InstanceSlot> slot = first->get_Slot();

    first->RemoveFromContainer();
    EXPECT_FALSE(first->get_Slot());
    EXPECT_EQ(slot->index, -1);
    // Slot 0 owns vectors 0 to 2, so [1] is its position and [2] its colour. The buffer's own
    // array is read here because the material sees the change only at the next assignment.
    EXPECT_EQ((*batch->buffer->vectors)[1].x, -9999.0f);
    EXPECT_EQ((*batch->buffer->vectors)[1].y, -9999.0f);
    EXPECT_TRUE((*batch->buffer->vectors)[2].Equals(Vector4(1.0f, 1.0f, 1.0f, 1.0f))) << "given back white";
    RunFrames(1);
    EXPECT_TRUE(Drawn(batch)) << "one slot still used";

    second->RemoveFromContainer();
    EXPECT_EQ(batch->buffer->used, 0);
    EXPECT_TRUE(Drawn(batch)) << "nothing changes before the next assignment";
    RunFrames(1);
    EXPECT_FALSE(Drawn(batch));

    // A batch whose colour is transparent stays disabled whatever its slots.
    owner->AddMarker(2, 0.0f, 0.0f);
    batch->set_Color(Color32(255, 255, 255, 0));
    RunFrames(2);
    // The marker did take a slot, so only the batch's own alpha of 0 can be keeping it off.
    EXPECT_EQ(batch->buffer->used, 1);
    EXPECT_FALSE(Drawn(batch));
    batch->set_Color(Color32(255, 255, 255, 255));
    EXPECT_TRUE(Drawn(batch)) << "its own colour switches it at once";
}

TEST_F(InstancedBatchInPlayer, ATransparentMarkerTakesNoSlotAndOneWithoutAFreeSlotTriesAgain)
{
    // Set before the owner joins, as Init makes the table with this many copies.
    owner->count = 2;
    Ref<InstancedMarkerNode> hidden = owner->AddMarker(1, 0.0f, 0.0f);
    hidden->set_Color(Color32(255, 255, 255, 0));
    Ref<InstancedMarkerNode> a = owner->AddMarker(1, 0.0f, 0.0f);
    Ref<InstancedMarkerNode> b = owner->AddMarker(1, 0.0f, 0.0f);
    stage->AddChild(owner);
    RunFrames(1);
    EXPECT_FALSE(hidden->get_Slot());
    EXPECT_TRUE(a->get_Slot() && b->get_Slot());

    hidden->set_Color(Color32(255, 255, 255, 255));
    RunFrames(1);
    EXPECT_FALSE(hidden->get_Slot()) << "both copies are taken";

    a->RemoveFromContainer();
    // Freeing a slot does not hand it to a waiting node. The move asks for the redraw in which the
    // node tries again.
    hidden->set_X(1.0f);
    RunFrames(1);
    ASSERT_TRUE(hidden->get_Slot()) << "its next redraw found the freed one";
    // The hidden marker took nothing on joining, so `a` had slot 0 and `b` slot 1; the one found
    // is the slot `a` gave back.
    EXPECT_EQ(hidden->get_Slot()->index, 0);

    // A slot stays with its node when the colour becomes transparent.
    hidden->set_Color(Color32(255, 255, 255, 0));
    RunFrames(1);
    ASSERT_TRUE(hidden->get_Slot());
    EXPECT_EQ((*owner->batch->buffer->vectors)[2].w, 0.0f) << "drawn with alpha 0";
}

TEST_F(InstancedBatchInPlayer, AKindWithoutAPictureRaisesAnErrorNamingItAndTakesNoSlot)
{
    // The owner joins while still empty, so that the error comes from the AddChild below and not
    // from this one.
    stage->AddChild(owner);
    // Built by hand, because AddMarker would raise before returning the marker, and the checks at
    // the end need it.
    auto odd = New<InstancedMarkerNode>(3);
    odd->set_Batch(owner->batch);
    try
    {
        owner->AddChild(odd);
        ADD_FAILURE() << "kind 3 must raise";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<Game::FrameworkException>());
        // The blank after the 3 matters: without it a message about kind 32 would also match.
        EXPECT_NE(std::string(e.what()).find("kind 3 "), std::string::npos) << e.what();
    }
    EXPECT_FALSE(odd->get_Slot());
    EXPECT_EQ(owner->batch->buffer->used, 0);
}

TEST_F(InstancedBatchInPlayer, TheObjectFollowsItsOwnerAndTheStrokeScaleIsTheInverseScaleAtMostTwo)
{
    auto container = New<Game::SceneContainer>();
    container->set_Scale(2.0f);
    container->set_Rotation(20.0f);
    stage->AddChild(container);
    owner->SetPosition(10.0f, 20.0f);
    container->AddChild(owner);
    owner->AddMarker(1, 0.0f, 0.0f);
    RunFrames(1);
    Ref<InstancedBatch> batch = owner->batch;
    const float pointsPerPixel = Game::SceneFramework::pointsPerPixel;
    const std::int32_t strokeScale = ShaderPropertyId(Game::kStrokeScaleProperty);
    EXPECT_FLOAT_EQ(Native(batch->material).GetFloat(strokeScale), pointsPerPixel) << "from Init";

    batch->SyncTransform(owner);
    // The container's scale of 2 reaches the owner, whose own scale is 1, so the stroke scale is 1
    // / 2.
    EXPECT_FLOAT_EQ(Native(batch->material).GetFloat(strokeScale), 0.5f);
    Ref<OmbraEngine::Transform> transform = batch->gameObject->get_transform();
    Ref<Game::Matrix2D> m = owner->get_ConcatenatedMatrix();
    EXPECT_NEAR(transform->get_localPosition().x, m->tx, 1e-4);
    EXPECT_NEAR(transform->get_localPosition().y, m->ty, 1e-4);
    // Stage rotation runs clockwise and the transform's the other way: 20 degrees become -20,
    // which reads back as 340.
    EXPECT_NEAR(transform->get_localEulerAngles().z, 340.0f, 1e-3);
    EXPECT_NEAR(transform->get_localScale().x, 2.0f, 1e-5);

    container->set_Scale(0.25f);
    RunFrames(1);
    batch->SyncTransform(owner);
    EXPECT_FLOAT_EQ(Native(batch->material).GetFloat(strokeScale), 2.0f) << "1 / 0.25 held at 2";
}

TEST_F(InstancedBatchInPlayer, TheGroupOfARegisteredBatchMovesAndAMissingOneRaises)
{
    stage->AddChild(owner);
    Ref<InstancedBatch> batch = owner->batch;
    Ref<Game::FacetRenderer> renderer = stage->GetRenderer();
    EXPECT_GE(renderer->GetGroup(0)->externals->IndexOf(batch), 0);
    batch->set_GroupNumber(1);
    EXPECT_LT(renderer->GetGroup(0)->externals->IndexOf(batch), 0);
    EXPECT_GE(renderer->GetGroup(1)->externals->IndexOf(batch), 0);
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { batch->set_GroupNumber(6); }));
    // The failed move left the batch registered where it was: the number is checked before the old
    // registration is given up.
    EXPECT_GE(renderer->GetGroup(1)->externals->IndexOf(batch), 0);

    // Registering with a group the renderer lacks raises.
    auto stray = New<MarkerOwner>();
    // Raises nothing yet, since this batch is not registered; the number is looked up only when
    // the owner joins.
    stray->batch->set_GroupNumber(4);
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { stage->AddChild(stray); }));
}

TEST_F(InstancedBatchInPlayer, DestroyTakesTheBatchOutAndDestroysWhatItMade)
{
    owner->AddMarker(1, 0.0f, 0.0f);
    stage->AddChild(owner);
    RunFrames(1);
    Ref<InstancedBatch> batch = owner->batch;
    // These are taken before the owner leaves, because afterwards the batch has no buffer through
    // which the mesh could be reached.
    Ref<OmbraEngine::GameObject> gameObject = batch->gameObject;
    Ref<OmbraEngine::Mesh> mesh = batch->buffer->mesh;
    Ref<OmbraEngine::Material> material = batch->material;
    owner->RemoveFromContainer();
    // The refs themselves are still set. op_Equality counts a destroyed object as equal to null,
    // which is what tells that it was destroyed.
    EXPECT_TRUE(OmbraEngine::Object::op_Equality(gameObject, nullptr));
    EXPECT_TRUE(OmbraEngine::Object::op_Equality(mesh, nullptr));
    EXPECT_TRUE(OmbraEngine::Object::op_Equality(material, nullptr));
    EXPECT_LT(stage->GetRenderer()->GetGroup(0)->externals->IndexOf(batch), 0);
    EXPECT_FALSE(batch->buffer);

    // A destroyed object only records what the renderer tells it.
    batch->SetRenderQueue(stage->GetRenderer()->GetGroup(0), 4);
    EXPECT_EQ(batch->queueOffset, 4);

    // The owner joins again: a new batch object, registered once.
    stage->AddChild(owner);
    EXPECT_FALSE(OmbraEngine::Object::op_Equality(batch->gameObject, nullptr));
    // Counted over the whole list, because IndexOf stops at the first match and would not notice a
    // second registration.
    std::int32_t registrations = 0;
    for (Ref<quarn::Object>& external : *stage->GetRenderer()->GetGroup(0)->externals)
        registrations += external == batch ? 1 : 0;
    EXPECT_EQ(registrations, 1);
    RunFrames(1);
    // The marker is still a child of the owner, so it joined again too and took a slot in the new
    // buffer; without a used slot the batch would stay off.
    EXPECT_TRUE(Drawn(batch));
}

}  // namespace GameTests::instanced_batch_player_tests

// Stands outside the namespaces and so names the class in full. It goes with the QUARN_CLASS block
// inside MarkerOwner.
QUARN_DEFINE(GameTests::instanced_batch_player_tests::MarkerOwner);
