// Mesh's managed face over its internal calls, and the managed checks that
// come before them (readability, sub-mesh index, channel and uv set numbers).

#include "ScriptingApi/Rendering/Mesh.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// The internal calls take the channel as a 32-bit integer, so the enum is turned into its number
// in this one place.
std::int32_t ChannelNumber(Mesh::InternalShaderChannel channel)
{
    return static_cast<std::int32_t>(channel);
}

// The components per vertex of channels 0 to 7.
constexpr std::int32_t kChannelDimensions[] = {3, 3, 4, 2, 2, 2, 2, 4};
}  // namespace

quarn::Ref<Mesh> Mesh::Create()
{
    // The object is allocated first and constructed second, so a Ref already holds it while
    // Construct runs.
    quarn::Ref<Mesh> mesh = quarn::New<Mesh>();
    mesh->Construct();
    return mesh;
}

void Mesh::Clear(bool keepVertexLayout)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.Mesh::Clear(System.Boolean)");
    call(this, keepVertexLayout ? 1 : 0);
}

void Mesh::set_bounds(Bounds value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Bounds*), "OmbraEngine.Mesh::INTERNAL_set_bounds(OmbraEngine.Bounds&)");
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

quarn::Ref<quarn::Array<std::int32_t>> Mesh::get_triangles()
{
    // An unreadable mesh prints an error and gives an empty array rather than null, so a caller
    // can read the length or loop over the result without a test of its own. The -1 would fail the
    // range test in CanAccessSubMesh, but this path does not go through that check.
    if (get_canAccess())
        return GetTrianglesImpl(-1);
    PrintErrorCantAccessMeshForIndices();
    return quarn::Array<std::int32_t>::New(0);
}

void Mesh::set_triangles(quarn::Ref<quarn::Array<std::int32_t>> value)
{
    // The count comes from LengthOrZero and not from value->Length(), so a null array is not
    // dereferenced here. The bounds flag is fixed to true, while SetIndices leaves that choice to
    // its caller.
    if (get_canAccess())
        SetTrianglesImpl(-1, value, LengthOrZero(value), true);
    else
        PrintErrorCantAccessMeshForIndices();
}

void Mesh::SetIndices(quarn::Ref<quarn::Array<std::int32_t>> indices, MeshTopology topology, std::int32_t submesh,
                      bool calculateBounds)
{
    // The false picks the error text for indices over the one for triangles. When the check fails,
    // the error has already been printed and the mesh is left as it was, with no exception.
    if (CanAccessSubMesh(submesh, false))
        SetIndicesImpl(submesh, topology, indices, LengthOrZero(indices), calculateBounds);
}

// Prints one error whenever it returns false, so callers need not report anything themselves.
// Readability is tested first: an unreadable mesh given a bad index reports just the access error.
bool Mesh::CanAccessSubMesh(std::int32_t submesh, bool trianglesError)
{
    if (!get_canAccess())
    {
        PrintErrorCantAccessMeshForIndices();
        return false;
    }
    // With two sub-meshes, 0 and 1 pass while -1 and 2 fail; with none, every index fails. A
    // negative index is turned away before the engine is asked for the count.
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    if (trianglesError)
        PrintErrorBadSubmeshIndexTriangles();
    else
        PrintErrorBadSubmeshIndexIndices();
    return false;
}

Mesh::InternalShaderChannel Mesh::TexCoordChannel(std::int32_t uvSet)
{
    // A bad uv set number throws, unlike the access and sub-mesh checks, which print and carry on.
    if (uvSet < 0 || uvSet > 3)
        quarn::Throw<quarn::ArgumentException>("The uv set index must be 0, 1, 2 or 3.\nParameter name: uvSet");
    // Adding the set number relies on the four texture coordinate channels having consecutive enum
    // values. A uvSet of 2, for example, gives the number of TexCoord0 plus 2, so a value inserted
    // between them would shift the result.
    return static_cast<InternalShaderChannel>(ChannelNumber(InternalShaderChannel::TexCoord0) + uvSet);
}

std::int32_t Mesh::ChannelDimension(InternalShaderChannel channel)
{
    const std::int32_t number = ChannelNumber(channel);
    // An enum variable can hold a number that has no named value, so this test is what keeps the
    // table lookup below inside its eight entries.
    if (number < 0 || number > 7)
        quarn::Throw<quarn::ArgumentException>("There is no vertex channel of this number.\nParameter name: channel");
    // Channel 0 gives 3, channel 2 gives 4, and channels 3 to 6 give 2 each. A change to the
    // channel numbering has to be made in the table as well.
    return kChannelDimensions[number];
}

// The checked way to write a channel. Only readability is tested: the dimension and count are
// passed on without being compared with the length of the array.
void Mesh::SetChannelSized(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dimension,
                           quarn::Ref<quarn::ArrayBase> values, std::int32_t count)
{
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dimension, values, count);
    else
        PrintErrorCantAccessMesh(channel);
}

// --- internal calls --------------------------------------------------------------------------

void Mesh::Internal_Create(quarn::Ref<Mesh> mesh)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Mesh::Internal_Create(OmbraEngine.Mesh)");
    call(mesh.Get());
}

// The gate used by both triangle accessors, CanAccessSubMesh and SetChannelSized. The answer is
// not stored, so each of them acts on what the engine says at that moment.
bool Mesh::get_canAccess()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject), "OmbraEngine.Mesh::get_canAccess()");
    return call(this) != 0;
}

std::int32_t Mesh::get_subMeshCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Mesh::get_subMeshCount()");
    return call(this);
}

void Mesh::MarkDynamic()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Mesh::MarkDynamic()");
    call(this);
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.Mesh::UploadMeshData(System.Boolean)");
    call(this, markNoLongerReadable ? 1 : 0);
}

void Mesh::PrintErrorCantAccessMesh(InternalShaderChannel channel)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.Mesh::PrintErrorCantAccessMesh(OmbraEngine.Mesh/InternalShaderChannel)");
    // The channel number goes along with this error; the errors about indices carry no such
    // detail.
    call(this, ChannelNumber(channel));
}

void Mesh::PrintErrorCantAccessMeshForIndices()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Mesh::PrintErrorCantAccessMeshForIndices()");
    call(this);
}

// CanAccessSubMesh picks this one when its trianglesError argument is true, and the indices
// version below otherwise.
void Mesh::PrintErrorBadSubmeshIndexTriangles()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()");
    call(this);
}

void Mesh::PrintErrorBadSubmeshIndexIndices()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Mesh::PrintErrorBadSubmeshIndexIndices()");
    call(this);
}

void Mesh::SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format,
                                  std::int32_t dimension, quarn::Ref<quarn::ArrayBase> values, std::int32_t count)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, std::int32_t, std::int32_t, ManagedArray, std::int32_t),
                        "OmbraEngine.Mesh::SetArrayForChannelImpl(OmbraEngine.Mesh/InternalShaderChannel,"
                        "OmbraEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)");
    // Channel, format and dimension all cross as 32-bit integers, so the compiler would not notice
    // two of them swapped; the order has to follow the signature string.
    call(this, ChannelNumber(channel), static_cast<std::int32_t>(format), dimension, values.Get(), count);
}

// The result stays an ArrayBase, because the element type depends on the format and dimension
// asked for, and the caller has to cast it. Readability is not tested here.
quarn::Ref<quarn::ArrayBase> Mesh::GetAllocArrayFromChannelImpl(InternalShaderChannel channel,
                                                                InternalVertexChannelType format,
                                                                std::int32_t dimension)
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject, std::int32_t, std::int32_t, std::int32_t),
                        "OmbraEngine.Mesh::GetAllocArrayFromChannelImpl(OmbraEngine.Mesh/InternalShaderChannel,"
                        "OmbraEngine.Mesh/InternalVertexChannelType,System.Int32)");
    return call(this, ChannelNumber(channel), static_cast<std::int32_t>(format), dimension);
}

bool Mesh::HasChannel(InternalShaderChannel channel)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject, std::int32_t),
                        "OmbraEngine.Mesh::HasChannel(OmbraEngine.Mesh/InternalShaderChannel)");
    return call(this, ChannelNumber(channel)) != 0;
}

// Takes any object and does not check its type before the call. The array also comes back without
// an element type.
quarn::Ref<quarn::ArrayBase> Mesh::ExtractArrayFromList(quarn::Ref<quarn::Object> list)
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.Mesh::ExtractArrayFromList(System.Object)");
    return call(list.Get());
}

quarn::Ref<quarn::Array<std::int32_t>> Mesh::GetTrianglesImpl(std::int32_t submesh)
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject, std::int32_t), "OmbraEngine.Mesh::GetTrianglesImpl(System.Int32)");
    // The element type is always a 32-bit integer here, so the cast can be done at once, unlike
    // for the channel arrays.
    return quarn::Cast<quarn::Array<std::int32_t>>(quarn::Ref<quarn::Object>(call(this, submesh)));
}

// Does no checks of its own; set_triangles tests readability before calling it. The count travels
// beside the array and is not compared with its length here.
void Mesh::SetTrianglesImpl(std::int32_t submesh, quarn::Ref<quarn::ArrayBase> triangles, std::int32_t count,
                            bool calculateBounds)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, ManagedArray, std::int32_t, ScriptingBool),
                        "OmbraEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)");
    call(this, submesh, triangles.Get(), count, calculateBounds ? 1 : 0);
}

// Follows the same pattern as SetTrianglesImpl with the topology added, and relies on SetIndices
// to have checked the sub-mesh index first.
void Mesh::SetIndicesImpl(std::int32_t submesh, MeshTopology topology, quarn::Ref<quarn::ArrayBase> indices,
                          std::int32_t count, bool calculateBounds)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, std::int32_t, ManagedArray, std::int32_t, ScriptingBool),
                        "OmbraEngine.Mesh::SetIndicesImpl(System.Int32,OmbraEngine.MeshTopology,System.Array,"
                        "System.Int32,System.Boolean)");
    call(this, submesh, static_cast<std::int32_t>(topology), indices.Get(), count, calculateBounds ? 1 : 0);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Mesh);
