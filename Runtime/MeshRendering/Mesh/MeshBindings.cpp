// The internal calls of OmbraEngine.Mesh: creation from a managed
// constructor, clearing, readability, vertex channels in and out, triangles
// and indices, bounds, the sub-mesh count, dynamic marking and upload, and
// the error texts the managed Mesh asks the engine to report.
//
// Managed arrays are read as the element the channel takes (3 floats for
// positions, 4 bytes or 4 floats for colours, ...); the count a call passes
// is cut to what the array holds, so a short array is never read past its
// end. Values the managed side gets back are converted from the stored
// format of the channel.

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// The first %s is what was asked for (a channel name or "triangles/indices"), the second the
// mesh's name. Both callers pass their arguments in that order.
constexpr const char* kCantAccessMessage =
    "Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)";

// The elements of `count` that the array holds when read as `elementSize`
// bytes each (a null array or a count below 1 gives 0).
uint32_t CountInArray(ManagedArray array, int32_t count, uint32_t elementSize)
{
    // The test for a count below 1 also keeps a negative count from turning into a huge unsigned
    // number in the cast further down.
    if (array == nullptr || count <= 0)
        return 0;
    // The size comes from the array's own element class, not from what the caller expects, so the
    // limit holds whatever type of array was passed. An array with no element class counts as
    // holding nothing.
    quarn::Class* element = quarn::ScriptingClassGetElementClass(quarn::ScriptingObjectGetClass(array));
    const uint64_t stored = element != nullptr ? uint64_t(quarn::ScriptingClassGetArrayElementSize(element)) : 0;
    // Worked in bytes and rounded down to whole elements: a float array of 10 read as 12-byte
    // vectors holds 40 / 12 = 3, so a count of 10 becomes 3. The 64-bit product cannot wrap for
    // large arrays.
    const uint64_t bytes = uint64_t(ScriptingArrayCount(array)) * stored;
    return uint32_t(std::min<uint64_t>(uint64_t(count), bytes / elementSize));
}

// Index 0 makes the element size of 1 irrelevant: the result is the start of the data for any
// element type. It is to be read only together with a count from CountInArray, which is 0 for a
// null array.
const void* ArrayElements(ManagedArray array)
{
    return array != nullptr ? ScriptingArrayElementAt(array, 0, 1) : nullptr;
}

void Mesh_Internal_Create(ManagedObject self)
{
    CreateNativeObjectFromManaged<Mesh>(self);
}

void Mesh_Clear(ManagedObject self, ScriptingBool keepVertexLayout)
{
    ScriptingReceiver<Mesh>(self).Clear(ScriptingBoolToNative(keepVertexLayout));
}

ScriptingBool Mesh_get_canAccess(ManagedObject self)
{
    return NativeBoolToScripting(ScriptingReceiver<Mesh>(self).GetIsReadable());
}

void Mesh_PrintErrorCantAccessMesh(ManagedObject self, int32_t channel)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    ReportFormat(kModeError, 0, kCantAccessMessage, GetShaderChannelName(channel), mesh.GetName());
}

void Mesh_PrintErrorCantAccessMeshForIndices(ManagedObject self)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    ReportFormat(kModeError, 0, kCantAccessMessage, "triangles/indices", mesh.GetName());
}

void Mesh_PrintErrorBadSubmeshIndexTriangles(ManagedObject self)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", mesh.GetInstanceID());
}

void Mesh_PrintErrorBadSubmeshIndexIndices(ManagedObject self)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", mesh.GetInstanceID());
}

// Channel type 0 is float components; any other value is 4 colour bytes.
void Mesh_SetArrayForChannelImpl(ManagedObject self, int32_t channel, int32_t channelType, int32_t dimension,
                                 ManagedArray values, int32_t count)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // A null array reaches the setters as null data with a count of 0. For the per-vertex channels
    // that means removal of the channel (see SetWholeChannel), not an error.
    const void* data = ArrayElements(values);
    switch (channel)
    {
    case kShaderChannelVertex:
        mesh.SetVertices(static_cast<const Vector3f*>(data), CountInArray(values, count, sizeof(Vector3f)));
        break;
    case kShaderChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(data), CountInArray(values, count, sizeof(Vector3f)));
        break;
    case kShaderChannelColor:
        // The type decides both the setter and the element size used for the count. Eight byte
        // colours are 32 bytes: 8 elements at 4 bytes each, but only 2 if read as 16-byte float
        // colours.
        if (channelType != 0)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), CountInArray(values, count, 4));
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), CountInArray(values, count, sizeof(ColorRGBAf)));
        break;
    case kShaderChannelTexCoord0:
    case kShaderChannelTexCoord1:
    case kShaderChannelTexCoord2:
    case kShaderChannelTexCoord3:
        // Other dimensions are ignored without a report. The test must come before the count,
        // since a dimension of 0 would make CountInArray divide by zero. Dimension 2 gives
        // elements of 8 bytes, and the subtraction turns the channel into a set index from 0 to 3.
        if (dimension >= 2 && dimension <= 4)
            mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension,
                       CountInArray(values, count, uint32_t(dimension) * 4));
        break;
    case kShaderChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(data), CountInArray(values, count, sizeof(Vector4f)));
        break;
    default: break;
    }
}

ManagedArray Mesh_GetAllocArrayFromChannelImpl(ManagedObject self, int32_t channel, int32_t channelType,
                                               int32_t dimension)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // The channel is later used as a shift count and to set up the view, so it has to be in range
    // before anything else happens.
    if (channel < 0 || channel >= kShaderChannelCount)
        return nullptr;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ScriptingClassPtr elementClass = nullptr;
    ChannelFormat format = kChannelFormatFloat;
    if (channel == kShaderChannelColor)
    {
        // The caller's dimension is overridden, as both colour classes have four components. Class
        // and format are chosen together because the conversion writes straight into the managed
        // elements, whose layout must match the format.
        dimension = 4;
        format = channelType != 0 ? kChannelFormatColor : kChannelFormatFloat;
        elementClass = channelType != 0 ? classes.color32 : classes.color;
    }
    else
        elementClass = dimension == 2   ? classes.vector2
                       : dimension == 3 ? classes.vector3
                       : dimension == 4 ? classes.vector4
                                        : nullptr;
    // Reached with null for a dimension outside 2 to 4 on a channel other than colour, for
    // instance 1. The managed caller then gets null rather than an empty array.
    if (elementClass == nullptr)
        return nullptr;
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t count = vertices.m_VertexCount;
    ManagedArray array = ScriptingArrayNewOf(elementClass, count);
    // A mesh without vertices gives an empty array, not null. Leaving here also avoids taking the
    // address of element 0 in an array that has none.
    if (array == nullptr || count == 0)
        return array;
    // The array's elements are a packed single channel in the asked format.
    VertexData view(kMemTempAlloc);
    // The view is laid over the managed array's own memory, so the conversion below fills the
    // array directly and no copy back is needed.
    view.InitSingleChannelView(ScriptingArrayElementAt(array, 0, 1), count, channel, format, dimension);
    // The mask has only the bit of the requested channel, so the mesh's other channels are left
    // out of the conversion.
    VertexData::ConvertChannels(count, 1u << channel, vertices.channels, vertices.streams, vertices.data, view.channels,
                                view.streams, view.data);
    return array;
}

ScriptingBool Mesh_HasChannel(ManagedObject self, int32_t channel)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // The test for -1 comes first so that HasChannel is not called with it.
    return NativeBoolToScripting(channel != -1 && mesh.GetVertexData().HasChannel(channel));
}

// The items array of a managed List<T> (its first instance field); null for
// null or anything that is not a list.
ManagedArray Mesh_ExtractArrayFromList(ManagedObject list)
{
    if (list == nullptr)
        return nullptr;
    quarn::Class* klass = quarn::ScriptingObjectGetClass(list);
    // A closed type such as List<int> is inflated, and its generic definition is the same for
    // every element type. A class that is not generic leaves the definition null and is turned
    // away below.
    quarn::Class* definition =
        quarn::ScriptingClassIsInflated(klass) ? quarn::ScriptingClassGetGenericDefinition(klass) : nullptr;
    // The `1 is the count of type parameters that .NET metadata adds to a generic type's name. The
    // namespace is compared too, so another class named List with one parameter is not taken for
    // the system's.
    if (definition == nullptr || std::strcmp(quarn::ScriptingClassGetName(definition), "List`1") != 0 ||
        std::strcmp(quarn::ScriptingClassGetNamespace(definition), "System.Collections.Generic") != 0)
        return nullptr;
    ManagedArray items = nullptr;
    // The 16 bytes skipped are the object header, so this offset depends on the runtime's object
    // layout and on the items array being the first field. What comes back is the list's backing
    // array, not a copy. Its length is the capacity, which can exceed the list's Count, so callers
    // need the element count separately.
    std::memcpy(&items, reinterpret_cast<const uint8_t*>(list) + 16, sizeof(items));
    return items;
}

ManagedArray Mesh_GetTrianglesImpl(ManagedObject self, int32_t subMesh)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // A sub-mesh of -1 collects the triangles of every sub-mesh. The result is not tested here:
    // GetTriangles has already reported a refusal, and the array is built from whatever the list
    // then holds.
    mesh.GetTriangles(triangles, subMesh);
    ScriptingClassPtr intClass = GetCommonScriptingClasses().int_32;
    if (intClass == nullptr)
        return nullptr;
    // The unsigned indices are copied bit for bit into signed ints. Stored indices are below a
    // vertex count of at most 65535, so none turns negative.
    ManagedArray array = ScriptingArrayNewOf(intClass, triangles.size());
    if (array != nullptr && !triangles.empty())
        std::memcpy(ScriptingArrayElementAt(array, 0, 4), triangles.data(), triangles.size() * 4);
    return array;
}

void Mesh_SetIndicesImpl(ManagedObject self, int32_t subMesh, int32_t topology, ManagedArray indices, int32_t count,
                         ScriptingBool calculateBounds)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // A null array keeps its count, so that the refusal names it.
    const uint32_t passed = indices != nullptr ? CountInArray(indices, count, 4) : uint32_t(std::max(count, 0));
    // A sub-mesh of -1 replaces the whole sub-mesh list with a single one. The count is set before
    // the indices so that sub-mesh 0 exists when they are written.
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    // Managed ints are read as unsigned, so -1 arrives as 4294967295. That is above any possible
    // vertex count and cannot pass as a valid index.
    mesh.SetIndices(static_cast<const uint32_t*>(ArrayElements(indices)), passed, subMesh, topology,
                    ScriptingBoolToNative(calculateBounds));
}

void Mesh_SetTrianglesImpl(ManagedObject self, int32_t subMesh, ManagedArray triangles, int32_t count,
                           ScriptingBool calculateBounds)
{
    // Only the topology is fixed here, so a sub-mesh of -1, a null array and a short array are
    // treated as in Mesh_SetIndicesImpl.
    Mesh_SetIndicesImpl(self, subMesh, kPrimitiveTriangles, triangles, count, calculateBounds);
}

void Mesh_INTERNAL_set_bounds(ManagedObject self, OmbraEngine::Bounds* bounds)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // The assert checks the size alone. The order of the fields, centre then extent, must be kept
    // the same in both types by hand, since the bit cast would swap them without any error.
    static_assert(sizeof(OmbraEngine::Bounds) == sizeof(AABB), "Bounds and AABB are centre and extent");
    mesh.SetBounds(std::bit_cast<AABB>(*bounds));
}

int32_t Mesh_get_subMeshCount(ManagedObject self)
{
    return int32_t(ScriptingReceiver<Mesh>(self).GetSubMeshCount());
}

void Mesh_MarkDynamic(ManagedObject self)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // On a mesh that is not readable the call does nothing and reports nothing.
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}

void Mesh_UploadMeshData(ManagedObject self, ScriptingBool markNoLongerReadable)
{
    Mesh& mesh = ScriptingReceiver<Mesh>(self);
    // A mesh that is not readable may already have given up its CPU copies, so there may be
    // nothing left to upload. After a call that marks the mesh no longer readable, further calls
    // have no effect.
    if (mesh.GetIsReadable())
        mesh.UploadMeshData(ScriptingBoolToNative(markNoLongerReadable));
}

// The string is what ties a managed method to its function here, so a rename on the managed side
// has to be repeated in it. The parameters of each function must keep the order and types of the
// managed declaration.
void RegisterMeshBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::Internal_Create", &Mesh_Internal_Create);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::Clear", &Mesh_Clear);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::get_canAccess", &Mesh_get_canAccess);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::PrintErrorCantAccessMesh", &Mesh_PrintErrorCantAccessMesh);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::PrintErrorCantAccessMeshForIndices",
                                    &Mesh_PrintErrorCantAccessMeshForIndices);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::PrintErrorBadSubmeshIndexTriangles",
                                    &Mesh_PrintErrorBadSubmeshIndexTriangles);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::PrintErrorBadSubmeshIndexIndices",
                                    &Mesh_PrintErrorBadSubmeshIndexIndices);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::SetArrayForChannelImpl", &Mesh_SetArrayForChannelImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::GetAllocArrayFromChannelImpl",
                                    &Mesh_GetAllocArrayFromChannelImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::HasChannel", &Mesh_HasChannel);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::ExtractArrayFromList", &Mesh_ExtractArrayFromList);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::GetTrianglesImpl", &Mesh_GetTrianglesImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::SetTrianglesImpl", &Mesh_SetTrianglesImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::SetIndicesImpl", &Mesh_SetIndicesImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::INTERNAL_set_bounds", &Mesh_INTERNAL_set_bounds);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::get_subMeshCount", &Mesh_get_subMeshCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::MarkDynamic", &Mesh_MarkDynamic);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mesh::UploadMeshData", &Mesh_UploadMeshData);
}
}  // namespace

// The functions above are local to this file through the unnamed namespace. Passing on the address
// of RegisterMeshBindings is what makes them reachable from outside it.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterMeshBindings);
