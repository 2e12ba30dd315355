// The managed Mesh over the engine's mesh calls, as scripts build meshes:
// channels and triangles in and back, the refusals of a mesh that cannot be
// read, the counts a list or a null array passes, and the argument checks of
// the channel helpers.

#include <string>
#include <vector>

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Rendering/Mesh.h"

using namespace mesh_test_support;

namespace mesh_api_tests
{
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;
using Channel = OmbraEngine::Mesh::InternalShaderChannel;
using ManagedMesh = quarn::Ref<OmbraEngine::Mesh>;
using quarn::testing::Raises;

// Builds the exact log text expected when a channel of an unreadable mesh is touched. The mesh
// name is fixed in the text, so it matches only after the test has named its native mesh "Layer".
std::string CantAccess(const char* what)
{
    return std::string("Not allowed to access ") + what +
           " on mesh 'Layer' (isReadable is false; Read/Write must be enabled in import settings)";
}

// Tests act through the managed reference and use Native to look at the engine object behind it,
// so a change made on one side can be checked on the other.
class MeshApi : public MeshFixtureBase
{
protected:
    MeshApi() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        AwakeEngineScriptManager();
    }
    void TearDown() override
    {
        MeshFixtureBase::TearDown();
        // Released after the base teardown, so the class tables are still there while the base
        // fixture tears down.
        ReleaseScriptingClassTables();
    }

    // Casts the stored address with no null check, so call it only while the native mesh exists;
    // the reference is dead once that object is destroyed.
    static Mesh& Native(const ManagedMesh& mesh) { return *static_cast<Mesh*>(mesh->m_NativeObjectAddress); }

    template <class T>
    static quarn::Ref<quarn::Array<T>> ArrayOf(std::initializer_list<T> values)
    {
        quarn::Ref<quarn::Array<T>> array = quarn::Array<T>::New(std::int32_t(values.size()));
        std::int32_t i = 0;
        for (const T& value : values)
            (*array)[i++] = value;
        return array;
    }
    // Copies the elements out so that EXPECT_EQ compares contents, not array references.
    template <class T>
    static std::vector<T> Elements(const quarn::Ref<quarn::Array<T>>& array)
    {
        return std::vector<T>(array->begin(), array->end());
    }

    // A quad of four corners and two triangles.
    static ManagedMesh MakeQuad()
    {
        // Positions go in first, so indices 0 to 3 name vertices that exist. Other tests rely on
        // the resulting 4 vertices and 6 indices in submesh 0.
        ManagedMesh mesh = OmbraEngine::Mesh::Create();
        mesh->set_vertices(ArrayOf({Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0)}));
        mesh->set_triangles(ArrayOf<std::int32_t>({0, 1, 2, 0, 2, 3}));
        return mesh;
    }
};

TEST_F(MeshApi, AMeshBuiltByScriptsReadsBackAndUploadsForGood)
{
    ManagedMesh mesh = MakeQuad();
    ASSERT_NE(mesh->m_NativeObjectAddress, nullptr);
    EXPECT_EQ(GetScriptingWrapper(&Native(mesh)), mesh.Get()) << "the new object is the mesh's twin";
    mesh->set_uv(ArrayOf({Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)}));
    // The x values 5 and 6 occur nowhere in the first UV set, so reading 6 back at element 3 shows
    // that the second set was read; the first set holds 1 there.
    mesh->set_uv2(ArrayOf({Vector2(5, 0), Vector2(5, 1), Vector2(6, 1), Vector2(6, 0)}));
    mesh->set_colors32(
        ArrayOf({Color32(255, 0, 0, 255), Color32(0, 255, 0, 255), Color32(0, 0, 255, 255), Color32(9, 9, 9, 128)}));

    EXPECT_EQ(mesh->get_vertices()->Length(), 4);
    EXPECT_EQ((*mesh->get_vertices())[2].x, 1.0f);
    EXPECT_EQ(Elements(mesh->get_triangles()), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    const VertexData& vertices = Native(mesh).GetVertexData();
    EXPECT_EQ(vertices.channels[kShaderChannelTexCoord1].dimension, 2);
    EXPECT_TRUE(vertices.HasChannel(kShaderChannelColor));
    EXPECT_EQ(mesh->GetChannelArray<Vector2>(Channel::TexCoord1)->Length(), 4);
    EXPECT_EQ((*mesh->GetChannelArray<Vector2>(Channel::TexCoord1))[3].x, 6.0f);

    // Every readback has to come before this call: passing true ends script access and leaves the
    // native vertex data pointer null.
    mesh->UploadMeshData(true);
    EXPECT_FALSE(mesh->get_canAccess());
    EXPECT_EQ(Native(mesh).GetVertexData().data, nullptr);
}

TEST_F(MeshApi, AnUnreadableMeshIsNeverChangedAndAnswersEmptyArrays)
{
    ManagedMesh mesh = MakeQuad();
    // The name has to be set before the cases run, since each expected message quotes it.
    Native(mesh).SetName("Layer");
    mesh->UploadMeshData(true);
    auto uvs = quarn::New<quarn::List<Vector2>>();
    uvs->Add(Vector2(1, 1));

    struct Case
    {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, which is why the mesh
        // comes in as an argument.
        void (*act)(const ManagedMesh&);
        // The name the message uses, which can differ from the property: colors32 reports
        // "colors", and triangles and indices share "triangles/indices".
        const char* what;
    };
    const Case cases[] = {
        {"set vertices", [](const ManagedMesh& m) { m->set_vertices(ArrayOf({Vector3(9, 9, 9)})); }, "vertices"},
        {"set normals", [](const ManagedMesh& m) { m->set_normals(ArrayOf({Vector3(0, 0, 1)})); }, "normals"},
        {"set colors32", [](const ManagedMesh& m) { m->set_colors32(ArrayOf({Color32(1, 2, 3, 4)})); }, "colors"},
        {"set uv", [](const ManagedMesh& m) { m->set_uv(ArrayOf({Vector2(1, 1)})); }, "uv"},
        {"set uv2", [](const ManagedMesh& m) { m->set_uv2(ArrayOf({Vector2(1, 1)})); }, "uv2"},
        {"get vertices", [](const ManagedMesh& m) { EXPECT_EQ(m->get_vertices()->Length(), 0); }, "vertices"},
        {"get triangles", [](const ManagedMesh& m) { EXPECT_EQ(m->get_triangles()->Length(), 0); },
         "triangles/indices"},
        {"set triangles",
         [](const ManagedMesh& m) {
             m->set_triangles(ArrayOf<std::int32_t>({0, 1, 2}));
         },
         "triangles/indices"},
        {"set indices",
         [](const ManagedMesh& m) {
             m->SetIndices(ArrayOf<std::int32_t>({0, 1}), OmbraEngine::MeshTopology::Lines, 0);
         },
         "triangles/indices"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case makes the comparison exact: a missing, second or differently
        // worded message fails that case alone.
        ReportCapture reports;
        c.act(mesh);
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{CantAccess(c.what)}) << c.name;
    }
    ReportCapture reports;
    // Kept out of the table because it needs the local list, which a lambda without captures
    // cannot reach. The set number counts from zero, so set 2 is reported as "uv3".
    mesh->SetUVs(2, uvs);
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{CantAccess("uv3")});
    // The refused setters passed 1 position, 3 triangle indices and 2 line indices, so any of
    // those writes getting through would have changed these counts.
    EXPECT_EQ(Native(mesh).GetVertexCount(), 4u);
    EXPECT_EQ(Native(mesh).GetSubMesh(0).indexCount, 6u);
}

TEST_F(MeshApi, ListsPassTheirCountAndABadUVSetOnlyLogs)
{
    ManagedMesh mesh = MakeQuad();
    // The capacity of 16 is deliberately larger than the 4 elements added: a length of 4 read back
    // shows that the count was passed, not the size of the storage.
    auto uvs = quarn::New<quarn::List<Vector2>>(16);
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        uvs->Add(Vector2(x, 0));
    mesh->SetUVs(0, uvs);
    ASSERT_EQ(mesh->GetChannelArray<Vector2>(Channel::TexCoord0)->Length(), 4);
    EXPECT_EQ((*mesh->GetChannelArray<Vector2>(Channel::TexCoord0))[3].x, 3.0f);

    auto wide = quarn::New<quarn::List<Vector4>>(8);
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        wide->Add(Vector4(x, 0, 0, 7));
    mesh->SetUVs(1, wide);
    EXPECT_EQ(Native(mesh).GetVertexData().channels[kShaderChannelTexCoord1].dimension, 4);

    // The numbers just outside the valid sets 0 to 3. Here they log a message, while
    // TexCoordChannel raises on the same values.
    for (std::int32_t uvSet : {4, -1})
    {
        ReportCapture reports;
        mesh->SetUVs(uvSet, uvs);
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{OmbraEngine::Mesh::kBadUVSetMessage}) << uvSet;
    }
    // The refused calls carried two-component UVs, so a write landing in this set would have
    // turned its dimension from 4 to 2.
    EXPECT_EQ(Native(mesh).GetVertexData().channels[kShaderChannelTexCoord1].dimension, 4);
}

TEST_F(MeshApi, NullArraysPassNothingAndMissingChannelsReadEmpty)
{
    ManagedMesh mesh = OmbraEngine::Mesh::Create();
    EXPECT_EQ(mesh->get_vertices()->Length(), 0) << "no positions yet: an empty array, not null";
    mesh = MakeQuad();
    EXPECT_EQ(mesh->GetChannelArray<Vector3>(Channel::Normal)->Length(), 0);

    // Indices are emptied before positions, so no triangle is left naming a removed vertex.
    mesh->set_triangles(nullptr);
    EXPECT_EQ(mesh->get_triangles()->Length(), 0);
    mesh->set_vertices(nullptr);
    EXPECT_EQ(mesh->get_vertices()->Length(), 0);
    mesh->Clear();
    EXPECT_EQ(Native(mesh).GetVertexCount(), 0u);
}

TEST_F(MeshApi, SubMeshIndicesAreCheckedBeforeAnythingIsSet)
{
    ManagedMesh mesh = MakeQuad();
    ReportCapture reports;
    // The quad has one submesh, so its count, 1, is the first index out of range; the next call
    // tries -1, the other side.
    mesh->SetIndices(ArrayOf<std::int32_t>({0, 1}), OmbraEngine::MeshTopology::Lines, mesh->get_subMeshCount());
    EXPECT_FALSE(mesh->CanAccessSubMesh(-1, true));
    EXPECT_EQ(reports.Messages(),
              (std::vector<std::string>{"Failed getting indices. Submesh index is out of bounds.",
                                        "Failed getting triangles. Submesh index is out of bounds."}));
    EXPECT_EQ(Native(mesh).GetSubMesh(0).indexCount, 6u);

    // A valid index replaces the whole list: the 6 triangle indices become 4, two separate lines.
    mesh->SetIndices(ArrayOf<std::int32_t>({0, 1, 1, 2}), OmbraEngine::MeshTopology::Lines, 0);
    EXPECT_EQ(Native(mesh).GetSubMesh(0).indexCount, 4u);
}

TEST_F(MeshApi, ChannelHelpersRefuseNumbersThatNameNoChannel)
{
    // Expected component counts, indexed by channel number 0 to 7; the checks below use 8 and -1,
    // the nearest numbers outside.
    const std::int32_t dimensions[] = {3, 3, 4, 2, 2, 2, 2, 4};
    for (std::int32_t channel = 0; channel < 8; ++channel)
        EXPECT_EQ(OmbraEngine::Mesh::ChannelDimension(Channel(channel)), dimensions[channel]) << channel;
    EXPECT_EQ(OmbraEngine::Mesh::TexCoordChannel(3), Channel::TexCoord3);
    EXPECT_TRUE(Raises<quarn::ArgumentException>([] { OmbraEngine::Mesh::ChannelDimension(Channel(8)); }));
    EXPECT_TRUE(Raises<quarn::ArgumentException>([] { OmbraEngine::Mesh::ChannelDimension(Channel(-1)); }));
    EXPECT_TRUE(Raises<quarn::ArgumentException>([] { OmbraEngine::Mesh::TexCoordChannel(4); }));
    EXPECT_TRUE(Raises<quarn::ArgumentException>([] { OmbraEngine::Mesh::TexCoordChannel(-1); }));
}

TEST_F(MeshApi, ADestroyedMeshRaisesNullReference)
{
    ManagedMesh mesh = MakeQuad();
    // Only the native object goes; the managed reference stays usable and each call on it must
    // raise.
    DestroySingleObject(&Native(mesh));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { mesh->get_vertices(); }));
    // A live mesh accepts a null array, so the exception here comes from the destroyed mesh, not
    // from the argument.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { mesh->set_triangles(nullptr); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { mesh->UploadMeshData(true); }));
}
}  // namespace mesh_api_tests
