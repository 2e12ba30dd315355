// The internal calls of OmbraEngine.Mesh reached through the wrapper frame
// with managed arrays, as the managed Mesh class reaches them: a mesh built
// from a managed constructor, channels in and out, triangles, bounds, the
// refusals of an unreadable mesh and the texts the managed side reports.

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

// The managed side of these tests: an engine-object class for the twins of
// the meshes, and the calls as the managed Mesh makes them.
namespace MeshRenderingTests
{
// Has no members of its own: the link to the native mesh, m_NativeObjectAddress, comes with the
// engine-object base. A twin fresh from quarn::New still needs Internal_Create before it stands
// for a mesh.
class MeshTwin final : public OmbraEngine::Object
{
public:
    QUARN_CLASS("MeshRenderingTests", MeshTwin, OmbraEngine::Object) {}
};

using Managed = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

void Internal_Create(Managed mesh)
{
    // The macro declares call with the signature of the native function and ties it to the full
    // managed name, argument types included. Signature and name are given separately, so a change
    // of one must be carried to the other by hand.
    OMBRA_INTERNAL_CALL(void(Managed), "OmbraEngine.Mesh::Internal_Create(OmbraEngine.Mesh)");
    call(mesh);
}
void Clear(Managed mesh, bool keepVertexLayout)
{
    OMBRA_INTERNAL_CALL(void(Managed, ScriptingBool), "OmbraEngine.Mesh::Clear(System.Boolean)");
    // Booleans cross this boundary as ScriptingBool, so the C++ value is turned into 1 or 0 here,
    // and answers are compared with 0 on the way back.
    call(mesh, keepVertexLayout ? 1 : 0);
}
bool get_canAccess(Managed mesh)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(Managed), "OmbraEngine.Mesh::get_canAccess()");
    return call(mesh) != 0;
}
void PrintErrorCantAccessMesh(Managed mesh, std::int32_t channel)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t),
                        "OmbraEngine.Mesh::PrintErrorCantAccessMesh(OmbraEngine.Mesh/InternalShaderChannel)");
    call(mesh, channel);
}
void PrintErrorCantAccessMeshForIndices(Managed mesh)
{
    OMBRA_INTERNAL_CALL(void(Managed), "OmbraEngine.Mesh::PrintErrorCantAccessMeshForIndices()");
    call(mesh);
}
void PrintErrorBadSubmeshIndexTriangles(Managed mesh)
{
    OMBRA_INTERNAL_CALL(void(Managed), "OmbraEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()");
    call(mesh);
}
void PrintErrorBadSubmeshIndexIndices(Managed mesh)
{
    OMBRA_INTERNAL_CALL(void(Managed), "OmbraEngine.Mesh::PrintErrorBadSubmeshIndexIndices()");
    call(mesh);
}
// The type and dimension describe one element: the tests pass 0 and 3 for three floats, 2 and 4
// for four colour bytes. The count is in such elements and is cut to what the array's bytes can
// fill.
void SetArrayForChannelImpl(Managed mesh, std::int32_t channel, std::int32_t type, std::int32_t dimension,
                            ManagedArray values, std::int32_t count)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, std::int32_t, std::int32_t, ManagedArray, std::int32_t),
                        "OmbraEngine.Mesh::SetArrayForChannelImpl(OmbraEngine.Mesh/InternalShaderChannel,OmbraEngine."
                        "Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)");
    call(mesh, channel, type, dimension, values, count);
}
// The element type of the returned array follows from channel, type and dimension together: 0 and
// 4 give Color for the colour channel but Vector4 for positions. A combination with no matching
// element type gives null.
ManagedArray GetAllocArrayFromChannelImpl(Managed mesh, std::int32_t channel, std::int32_t type, std::int32_t dimension)
{
    OMBRA_INTERNAL_CALL(ManagedArray(Managed, std::int32_t, std::int32_t, std::int32_t),
                        "OmbraEngine.Mesh::GetAllocArrayFromChannelImpl(OmbraEngine.Mesh/"
                        "InternalShaderChannel,OmbraEngine.Mesh/InternalVertexChannelType,System.Int32)");
    return call(mesh, channel, type, dimension);
}
bool HasChannel(Managed mesh, std::int32_t channel)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(Managed, std::int32_t),
                        "OmbraEngine.Mesh::HasChannel(OmbraEngine.Mesh/InternalShaderChannel)");
    return call(mesh, channel) != 0;
}
// Takes a plain object, so the native side has to find out whether it is a list; null and objects
// that are not lists give a null array.
ManagedArray ExtractArrayFromList(Managed list)
{
    OMBRA_INTERNAL_CALL(ManagedArray(Managed), "OmbraEngine.Mesh::ExtractArrayFromList(System.Object)");
    return call(list);
}
ManagedArray GetTrianglesImpl(Managed mesh, std::int32_t subMesh)
{
    OMBRA_INTERNAL_CALL(ManagedArray(Managed, std::int32_t), "OmbraEngine.Mesh::GetTrianglesImpl(System.Int32)");
    return call(mesh, subMesh);
}
void SetTrianglesImpl(Managed mesh, std::int32_t subMesh, ManagedArray triangles, std::int32_t count,
                      bool calculateBounds)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, ManagedArray, std::int32_t, ScriptingBool),
                        "OmbraEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)");
    call(mesh, subMesh, triangles, count, calculateBounds ? 1 : 0);
}
void SetIndicesImpl(Managed mesh, std::int32_t subMesh, std::int32_t topology, ManagedArray indices, std::int32_t count,
                    bool calculateBounds)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, std::int32_t, ManagedArray, std::int32_t, ScriptingBool),
                        "OmbraEngine.Mesh::SetIndicesImpl(System.Int32,OmbraEngine.MeshTopology,System.Array,System."
                        "Int32,System.Boolean)");
    call(mesh, subMesh, topology, indices, count, calculateBounds ? 1 : 0);
}
void INTERNAL_set_bounds(Managed mesh, OmbraEngine::Bounds* bounds)
{
    OMBRA_INTERNAL_CALL(void(Managed, OmbraEngine::Bounds*),
                        "OmbraEngine.Mesh::INTERNAL_set_bounds(OmbraEngine.Bounds&)");
    call(mesh, bounds);
}
std::int32_t get_subMeshCount(Managed mesh)
{
    OMBRA_INTERNAL_CALL(std::int32_t(Managed), "OmbraEngine.Mesh::get_subMeshCount()");
    return call(mesh);
}
void MarkDynamic(Managed mesh)
{
    OMBRA_INTERNAL_CALL(void(Managed), "OmbraEngine.Mesh::MarkDynamic()");
    call(mesh);
}
void UploadMeshData(Managed mesh, bool markNoLongerReadable)
{
    OMBRA_INTERNAL_CALL(void(Managed, ScriptingBool), "OmbraEngine.Mesh::UploadMeshData(System.Boolean)");
    call(mesh, markNoLongerReadable ? 1 : 0);
}
}  // namespace MeshRenderingTests

QUARN_IMAGE("MeshRenderingTests.dll", "MeshRenderingTests");
// The managed runtime runs in stress mode: a collection every 16 allocations.
QUARN_TEST_ENVIRONMENT(16);

using namespace mesh_test_support;
namespace managed = MeshRenderingTests;

namespace mesh_bindings_tests
{
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;

// The helpers hold managed objects in quarn::Ref and hand raw pointers to the internal calls. This
// matters because collections run every 16 allocations here, so an object known by a raw pointer
// alone could go away between two calls.
class MeshBindings : public MeshScriptingFixture
{
protected:
    // A mesh made by its managed constructor.
    quarn::Ref<managed::MeshTwin> NewMesh()
    {
        // Two steps, as in a managed constructor: first the managed object, then the call that
        // makes the native mesh and writes its address into the twin.
        quarn::Ref<managed::MeshTwin> twin = quarn::New<managed::MeshTwin>();
        managed::Internal_Create(twin.Get());
        return twin;
    }
    // Reads the address without a check, so the twin must have been through Internal_Create and
    // its native mesh must not have been destroyed.
    static Mesh& Native(const quarn::Ref<managed::MeshTwin>& twin)
    {
        return *static_cast<Mesh*>(twin->m_NativeObjectAddress);
    }

    template <class T>
    static quarn::Ref<quarn::Array<T>> AsArray(quarn::ArrayBase* array)
    {
        return quarn::Cast<quarn::Array<T>>(quarn::Ref<quarn::Object>(array));
    }
    // Passes type 0 and dimension 3, three floats an element, with the array's own length as
    // count, so nothing is cut. On a new mesh this also sets the vertex count.
    void SetVertices(const quarn::Ref<managed::MeshTwin>& mesh, std::initializer_list<Vector3> positions)
    {
        quarn::Ref<quarn::Array<Vector3>> array = ArrayOf(positions);
        managed::SetArrayForChannelImpl(mesh.Get(), kShaderChannelVertex, 0, 3, array.Get(), array->Length());
    }
};

TEST_F(MeshBindings, AManagedConstructorMakesAnAwakeRunTimeMesh)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    ASSERT_NE(mesh->m_NativeObjectAddress, nullptr);
    Mesh& native = Native(mesh);
    EXPECT_LT(native.GetInstanceID(), 0);
    EXPECT_NE(native.GetUniqueID(), 0u);
    EXPECT_EQ(GetScriptingWrapper(&native), mesh.Get());
    EXPECT_TRUE(managed::get_canAccess(mesh.Get()));
    EXPECT_EQ(managed::get_subMeshCount(mesh.Get()), 1);
}

TEST_F(MeshBindings, ChannelsGoInAndComeOutInTheAskedType)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    SetVertices(mesh, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)});
    // The last alpha, 51, comes back below as 51 when read in bytes and as 51 / 255 = 0.2 when
    // read as floats.
    quarn::Ref<quarn::Array<Color32>> colours =
        ArrayOf({Color32(255, 0, 0, 255), Color32(0, 255, 0, 255), Color32(0, 0, 255, 51)});
    managed::SetArrayForChannelImpl(mesh.Get(), kShaderChannelColor, 2, 4, colours.Get(), 3);
    quarn::Ref<quarn::Array<Vector2>> uvs = ArrayOf({Vector2(0, 0), Vector2(1, 0), Vector2(1, 1)});
    managed::SetArrayForChannelImpl(mesh.Get(), kShaderChannelTexCoord1, 0, 2, uvs.Get(), 3);

    EXPECT_TRUE(managed::HasChannel(mesh.Get(), kShaderChannelColor));
    EXPECT_TRUE(managed::HasChannel(mesh.Get(), kShaderChannelTexCoord1));
    EXPECT_FALSE(managed::HasChannel(mesh.Get(), kShaderChannelNormal));
    EXPECT_FALSE(managed::HasChannel(mesh.Get(), -1));

    // Colour bytes back as Color32, unchanged, and as Color, divided by 255.
    auto bytes = AsArray<Color32>(managed::GetAllocArrayFromChannelImpl(mesh.Get(), kShaderChannelColor, 2, 4));
    ASSERT_EQ(bytes->Length(), 3);
    EXPECT_EQ((*bytes)[2].a, 51);
    auto floats =
        AsArray<OmbraEngine::Color>(managed::GetAllocArrayFromChannelImpl(mesh.Get(), kShaderChannelColor, 0, 4));
    EXPECT_EQ((*floats)[2].a, 0.2f);
    EXPECT_EQ((*floats)[0].r, 1.0f);
    // Positions read as Vector4 get w 1 only where formats differ: same
    // format, so the missing component is 0.
    auto positions =
        AsArray<OmbraEngine::Vector4>(managed::GetAllocArrayFromChannelImpl(mesh.Get(), kShaderChannelVertex, 0, 4));
    EXPECT_EQ((*positions)[1].x, 1.0f);
    EXPECT_EQ((*positions)[1].w, 0.0f);
    // A channel the mesh lacks reads as zeros.
    auto normals = AsArray<Vector3>(managed::GetAllocArrayFromChannelImpl(mesh.Get(), kShaderChannelNormal, 0, 3));
    // The length is still the vertex count, 3: the array is made for all vertices even when the
    // channel is absent.
    ASSERT_EQ(normals->Length(), 3);
    EXPECT_EQ((*normals)[2].z, 0.0f);
    // No such element type: no array.
    EXPECT_EQ(managed::GetAllocArrayFromChannelImpl(mesh.Get(), kShaderChannelTexCoord0, 0, 5), nullptr);
}

TEST_F(MeshBindings, CountsAreCutToWhatTheArrayHolds)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    quarn::Ref<quarn::Array<Vector3>> positions = ArrayOf({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)});
    // The count claims 1000 positions but the array has three, so the mesh gets three vertices.
    managed::SetArrayForChannelImpl(mesh.Get(), kShaderChannelVertex, 0, 3, positions.Get(), 1000);
    EXPECT_EQ(Native(mesh).GetVertexCount(), 3u);
    // An int array read as positions holds a third as many.
    quarn::Ref<quarn::Array<std::int32_t>> ints = ArrayOf<std::int32_t>({0, 0, 0, 0, 0, 0});
    // Six ints are 24 bytes and a position takes 12, so the limit is 2 although the count of 6
    // matches the array's length.
    managed::SetArrayForChannelImpl(mesh.Get(), kShaderChannelVertex, 0, 3, ints.Get(), 6);
    EXPECT_EQ(Native(mesh).GetVertexCount(), 2u);
    quarn::Ref<quarn::Array<std::int32_t>> triangles = ArrayOf<std::int32_t>({0, 1, 1});
    managed::SetTrianglesImpl(mesh.Get(), 0, triangles.Get(), 99, true);
    EXPECT_EQ(Native(mesh).GetSubMesh(0).indexCount, 3u);
}

TEST_F(MeshBindings, TrianglesOfEverySubMeshAndTheWholeListSet)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    SetVertices(mesh, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)});
    Mesh& native = Native(mesh);
    // Set on the native mesh because the calls wrapped above can read the sub-mesh count but not
    // set it. It has to come before the loop, which fills sub-meshes 0 to 2.
    native.SetSubMeshCount(3, false);
    for (int subMesh = 0; subMesh < 3; ++subMesh)
    {
        // The third index differs by sub-mesh (1, 2, 3), so the joined list below shows the order
        // as well as the contents.
        quarn::Ref<quarn::Array<std::int32_t>> triangles = ArrayOf<std::int32_t>({0, 1, subMesh + 1});
        managed::SetTrianglesImpl(mesh.Get(), subMesh, triangles.Get(), 3, true);
    }
    auto all = AsArray<std::int32_t>(managed::GetTrianglesImpl(mesh.Get(), -1));
    EXPECT_EQ(std::vector<std::int32_t>(all->begin(), all->end()),
              (std::vector<std::int32_t>{0, 1, 1, 0, 1, 2, 0, 1, 3}));

    // Sub-mesh -1 leaves one sub-mesh with the new indices.
    quarn::Ref<quarn::Array<std::int32_t>> quad = ArrayOf<std::int32_t>({0, 1, 2, 3});
    managed::SetIndicesImpl(mesh.Get(), -1, kPrimitiveQuads, quad.Get(), 4, true);
    EXPECT_EQ(managed::get_subMeshCount(mesh.Get()), 1);
    // The quad 0 1 2 3 is split along 0-2 on the way out, giving the triangles 0 1 2 and 0 2 3:
    // six indices for four stored.
    auto triangles = AsArray<std::int32_t>(managed::GetTrianglesImpl(mesh.Get(), 0));
    EXPECT_EQ(std::vector<std::int32_t>(triangles->begin(), triangles->end()),
              (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
    // The final true of SetIndicesImpl had the sub-mesh's bounds computed from the four vertices,
    // which span (0, 0, 0) to (1, 1, 0).
    EXPECT_EQ(native.GetSubMesh(0).localAABB, AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(1, 1, 0)));
}

TEST_F(MeshBindings, BoundsAndAnUnreadableMeshsRefusals)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    SetVertices(mesh, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)});
    // Managed Bounds takes a centre and a full size, the native AABB a centre and half sizes, so a
    // size of 10 has to arrive as 5.
    OmbraEngine::Bounds bounds(Vector3(1, 2, 3), Vector3(10, 10, 10));
    managed::INTERNAL_set_bounds(mesh.Get(), &bounds);
    EXPECT_EQ(Native(mesh).GetBounds(), AABB(Vector3f(1, 2, 3), Vector3f(5, 5, 5)));

    // True gives up the CPU copy after the upload: the vertex pointer becomes null and the mesh
    // stops being readable.
    managed::UploadMeshData(mesh.Get(), true);
    EXPECT_FALSE(managed::get_canAccess(mesh.Get()));
    EXPECT_EQ(Native(mesh).GetVertexData().data, nullptr);
    // Not readable: marking and uploading do nothing.
    managed::MarkDynamic(mesh.Get());
    EXPECT_EQ(Native(mesh).GetDirtyFlags() & kMeshDynamic, 0);
    // Passing false here must not make the mesh readable again; another upload can't undo that
    // step.
    managed::UploadMeshData(mesh.Get(), false);
    EXPECT_FALSE(managed::get_canAccess(mesh.Get()));

    Native(mesh).SetName("Layer");
    ReportCapture reports;
    managed::PrintErrorCantAccessMesh(mesh.Get(), kShaderChannelTexCoord0);
    managed::PrintErrorCantAccessMeshForIndices(mesh.Get());
    managed::PrintErrorBadSubmeshIndexTriangles(mesh.Get());
    managed::PrintErrorBadSubmeshIndexIndices(mesh.Get());
    // The list is compared in the order of the four calls, so report 0 is the refused channel
    // access and report 2 the bad triangle sub-mesh. The channel appears as uv and not by its
    // number.
    EXPECT_EQ(reports.Messages(),
              (std::vector<std::string>{
                  "Not allowed to access uv on mesh 'Layer' (isReadable is false; Read/Write must be enabled in import "
                  "settings)",
                  "Not allowed to access triangles/indices on mesh 'Layer' (isReadable is false; Read/Write must be "
                  "enabled in import settings)",
                  "Failed getting triangles. Submesh index is out of bounds.",
                  "Failed getting indices. Submesh index is out of bounds."}));
    const std::vector<ReportCapture::Report> made = reports.Reports();
    // The access report names the mesh in its text and carries no instance ID; the sub-mesh report
    // has no name in its text but carries the mesh's ID.
    EXPECT_EQ(made[0].instanceID, 0);
    EXPECT_EQ(made[2].instanceID, Native(mesh).GetInstanceID());
}

TEST_F(MeshBindings, ClearAndTheItemsOfAList)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    SetVertices(mesh, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)});
    // True keeps the vertex layout: the vertices are gone but the position channel still counts as
    // present.
    managed::Clear(mesh.Get(), true);
    EXPECT_EQ(Native(mesh).GetVertexCount(), 0u);
    EXPECT_TRUE(managed::HasChannel(mesh.Get(), kShaderChannelVertex));
    managed::Clear(mesh.Get(), false);

    EXPECT_EQ(managed::ExtractArrayFromList(nullptr), nullptr);
    auto list = quarn::New<quarn::List<Vector3>>();
    list->Add(Vector3(1, 2, 3));
    quarn::ArrayBase* items = managed::ExtractArrayFromList(list.Get());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ((*AsArray<Vector3>(items))[0].y, 2.0f);
    EXPECT_EQ(managed::ExtractArrayFromList(mesh.Get()), nullptr);  // not a list
}

TEST_F(MeshBindings, ANullOrDestroyedReceiverRaisesNullReference)
{
    quarn::Ref<managed::MeshTwin> mesh = NewMesh();
    // Destroys the native mesh and leaves the managed twin alive. From here on Native() must not
    // be used with this twin, and an internal call on it has to raise.
    DestroySingleObject(&Native(mesh));
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { managed::get_subMeshCount(mesh.Get()); }));
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { managed::MarkDynamic(nullptr); }));
}

TEST_F(MeshBindings, TheMeshFamilyRegistersEveryNameOfItsClass)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    int meshNames = 0;
    // In the loop, rfind with start 0 can match at position 0 at most, so comparing its result
    // with 0 tests for the prefix and doesn't search the rest of the name.
    for (size_t i = 0; i < count; ++i)
        if (std::string(names[i]).rfind("OmbraEngine.Mesh::", 0) == 0)
        {
            ++meshNames;
            EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << names[i];
        }
    // Without this the test would pass with no mesh names in the list, as the loop would check
    // nothing.
    EXPECT_GT(meshNames, 0);
}
}  // namespace mesh_bindings_tests

QUARN_DEFINE(MeshRenderingTests::MeshTwin);
