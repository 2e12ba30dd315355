#pragma once
// The managed Mesh: vertex channels, triangles and indices, bounds and
// upload, as scripts build meshes.
//
// Contract:
// - An engine object (EngineObjects.h). `Mesh::Create()` is the managed
//   `new Mesh()`: a new, empty native mesh linked to a new managed object.
//   `quarn::New<Mesh>()` alone is a twin without a native mesh, as the engine
//   makes them before it links them.
// - A mesh whose data cannot be read from scripts (`canAccess` false) is
//   never changed by a setter: the engine reports "Not allowed to access ..."
//   for the channel (or for "triangles/indices") and getters answer a new
//   empty array. A getter of a channel the mesh lacks answers an empty array.
// - Counts passed to the engine are always the managed element count: the
//   array's length (0 for null) or the list's Count, never the capacity of a
//   list's backing array.
// - Argument errors of TexCoordChannel and ChannelDimension raise
//   ArgumentException; a bad uv set index in SetUVs is one logged error.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

// How the indices of a sub-mesh are read.
enum class MeshTopology : std::int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};
QUARN_ENUM("OmbraEngine", MeshTopology);

class Mesh final : public Object
{
public:
    // The vertex channels as the engine numbers them.
    enum class InternalShaderChannel : std::int32_t
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    // How a channel's components are passed: floats, or one Color32 per vertex.
    enum class InternalVertexChannelType : std::int32_t
    {
        Float = 0,
        Color = 2,
    };

    Mesh() = default;
    static quarn::Ref<Mesh> Create();
    // The managed parameterless constructor: makes the native mesh unless
    // this object already has one.
    void Construct()
    {
        if (m_NativeObjectAddress == nullptr)
            Internal_Create(this);
    }

    // Empties the mesh and keeps its vertex layout.
    void Clear() { Clear(true); }
    void Clear(bool keepVertexLayout);
    void set_bounds(Bounds value);
    quarn::Ref<quarn::Array<Vector3>> get_vertices() { return GetChannelArray<Vector3>(InternalShaderChannel::Vertex); }
    void set_vertices(quarn::Ref<quarn::Array<Vector3>> value)
    {
        SetChannelArray(InternalShaderChannel::Vertex, value);
    }
    quarn::Ref<quarn::Array<Vector3>> get_normals() { return GetChannelArray<Vector3>(InternalShaderChannel::Normal); }
    void set_normals(quarn::Ref<quarn::Array<Vector3>> value) { SetChannelArray(InternalShaderChannel::Normal, value); }
    quarn::Ref<quarn::Array<Vector2>> get_uv() { return GetChannelArray<Vector2>(InternalShaderChannel::TexCoord0); }
    void set_uv(quarn::Ref<quarn::Array<Vector2>> value) { SetChannelArray(InternalShaderChannel::TexCoord0, value); }
    void set_uv2(quarn::Ref<quarn::Array<Vector2>> value) { SetChannelArray(InternalShaderChannel::TexCoord1, value); }
    quarn::Ref<quarn::Array<Color32>> get_colors32()
    {
        return GetChannelArray<Color32>(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1);
    }
    void set_colors32(quarn::Ref<quarn::Array<Color32>> value)
    {
        SetChannelArray(InternalShaderChannel::Color, InternalVertexChannelType::Color, 1, value);
    }
    // uvSet 0 to 3; another index is one logged error and changes nothing.
    void SetUVs(std::int32_t uvSet, quarn::Ref<quarn::List<Vector2>> uvs) { SetTexCoordList(uvSet, 2, uvs); }
    void SetUVs(std::int32_t uvSet, quarn::Ref<quarn::List<Vector4>> uvs) { SetTexCoordList(uvSet, 4, uvs); }

    // Every sub-mesh's triangles, one index list.
    quarn::Ref<quarn::Array<std::int32_t>> get_triangles();
    // Makes the mesh one sub-mesh of these triangles.
    void set_triangles(quarn::Ref<quarn::Array<std::int32_t>> value);
    void SetIndices(quarn::Ref<quarn::Array<std::int32_t>> indices, MeshTopology topology, std::int32_t submesh)
    {
        SetIndices(indices, topology, submesh, true);
    }
    void SetIndices(quarn::Ref<quarn::Array<std::int32_t>> indices, MeshTopology topology, std::int32_t submesh,
                    bool calculateBounds);
    bool CanAccessSubMeshIndices(std::int32_t submesh) { return CanAccessSubMesh(submesh, false); }
    // Readable and a sub-mesh index in range; otherwise the matching error
    // is reported and the answer is false.
    bool CanAccessSubMesh(std::int32_t submesh, bool trianglesError);

    bool get_canAccess();
    std::int32_t get_subMeshCount();
    // Only for a readable mesh: marks it as rewritten often.
    void MarkDynamic();
    // Only for a readable mesh: uploads it now; true also drops the CPU copy,
    // and the mesh is no longer readable.
    void UploadMeshData(bool markNoLongerReadable);

    // --- channel helpers -------------------------------------------------------------------
    static std::int32_t LengthOrZero(quarn::Ref<quarn::ArrayBase> array) { return array ? array->Length() : 0; }
    // The channel of uv set 0 to 3; ArgumentException otherwise.
    static InternalShaderChannel TexCoordChannel(std::int32_t uvSet);
    // The components per vertex a channel has by default; ArgumentException
    // for a number that is no channel.
    static std::int32_t ChannelDimension(InternalShaderChannel channel);
    void SetChannelSized(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dimension,
                         quarn::Ref<quarn::ArrayBase> values, std::int32_t count);

    template <class T>
    static std::int32_t CountOrZero(quarn::Ref<quarn::List<T>> list)
    {
        return list ? list->Count() : 0;
    }
    template <class T>
    void SetChannelArray(InternalShaderChannel channel, quarn::Ref<quarn::Array<T>> values)
    {
        SetChannelSized(channel, InternalVertexChannelType::Float, ChannelDimension(channel), values,
                        LengthOrZero(values));
    }
    template <class T>
    void SetChannelArray(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dimension,
                         quarn::Ref<quarn::Array<T>> values)
    {
        SetChannelSized(channel, format, dimension, values, LengthOrZero(values));
    }
    template <class T>
    void SetChannelList(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dimension,
                        quarn::Ref<quarn::List<T>> values)
    {
        SetChannelSized(channel, format, dimension, ExtractArrayFromList(values), CountOrZero(values));
    }
    template <class T>
    void SetTexCoordList(std::int32_t uvSet, std::int32_t dimension, quarn::Ref<quarn::List<T>> uvs)
    {
        if (static_cast<std::uint32_t>(uvSet) > 3)
        {
            Debug::LogError(quarn::Str(kBadUVSetMessage));
            return;
        }
        SetChannelList(TexCoordChannel(uvSet), InternalVertexChannelType::Float, dimension, uvs);
    }
    template <class T>
    quarn::Ref<quarn::Array<T>> GetChannelArray(InternalShaderChannel channel)
    {
        return GetChannelArray<T>(channel, InternalVertexChannelType::Float, ChannelDimension(channel));
    }
    template <class T>
    quarn::Ref<quarn::Array<T>> GetChannelArray(InternalShaderChannel channel, InternalVertexChannelType format,
                                                std::int32_t dimension)
    {
        if (!get_canAccess())
        {
            PrintErrorCantAccessMesh(channel);
            return quarn::Array<T>::New(0);
        }
        if (!HasChannel(channel))
            return quarn::Array<T>::New(0);
        return quarn::Cast<quarn::Array<T>>(
            quarn::Ref<quarn::Object>(GetAllocArrayFromChannelImpl(channel, format, dimension)));
    }

    // --- internal calls --------------------------------------------------------------------
    static void Internal_Create(quarn::Ref<Mesh> mesh);
    void PrintErrorCantAccessMesh(InternalShaderChannel channel);
    void PrintErrorCantAccessMeshForIndices();
    void PrintErrorBadSubmeshIndexTriangles();
    void PrintErrorBadSubmeshIndexIndices();
    void SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, std::int32_t dimension,
                                quarn::Ref<quarn::ArrayBase> values, std::int32_t count);
    quarn::Ref<quarn::ArrayBase> GetAllocArrayFromChannelImpl(InternalShaderChannel channel,
                                                              InternalVertexChannelType format, std::int32_t dimension);
    bool HasChannel(InternalShaderChannel channel);
    // The backing array of a List<T> (null for null).
    static quarn::Ref<quarn::ArrayBase> ExtractArrayFromList(quarn::Ref<quarn::Object> list);
    quarn::Ref<quarn::Array<std::int32_t>> GetTrianglesImpl(std::int32_t submesh);
    void SetTrianglesImpl(std::int32_t submesh, quarn::Ref<quarn::ArrayBase> triangles, std::int32_t count)
    {
        SetTrianglesImpl(submesh, triangles, count, true);
    }
    void SetTrianglesImpl(std::int32_t submesh, quarn::Ref<quarn::ArrayBase> triangles, std::int32_t count,
                          bool calculateBounds);
    void SetIndicesImpl(std::int32_t submesh, MeshTopology topology, quarn::Ref<quarn::ArrayBase> indices,
                        std::int32_t count, bool calculateBounds);

    static constexpr const char* kBadUVSetMessage = "The uv set index is invalid: it must be 0, 1, 2 or 3.";

    QUARN_CLASS("OmbraEngine", Mesh, Object)
    {
        QUARN_CONSTRUCTOR(Construct);
        QUARN_METHOD_AS("Clear", static_cast<void (Mesh::*)()>(&Mesh::Clear));
        QUARN_METHOD_AS("Clear", static_cast<void (Mesh::*)(bool)>(&Mesh::Clear));
        QUARN_METHOD(set_bounds);
        QUARN_METHOD(get_vertices);
        QUARN_METHOD(set_vertices);
        QUARN_METHOD(get_normals);
        QUARN_METHOD(set_normals);
        QUARN_METHOD(get_uv);
        QUARN_METHOD(set_uv);
        QUARN_METHOD(set_uv2);
        QUARN_METHOD(get_colors32);
        QUARN_METHOD(set_colors32);
        QUARN_METHOD_AS("SetUVs",
                        static_cast<void (Mesh::*)(std::int32_t, quarn::Ref<quarn::List<Vector2>>)>(&Mesh::SetUVs));
        QUARN_METHOD_AS("SetUVs",
                        static_cast<void (Mesh::*)(std::int32_t, quarn::Ref<quarn::List<Vector4>>)>(&Mesh::SetUVs));
        QUARN_METHOD(get_triangles);
        QUARN_METHOD(set_triangles);
        QUARN_METHOD_AS("SetIndices",
                        static_cast<void (Mesh::*)(quarn::Ref<quarn::Array<std::int32_t>>, MeshTopology, std::int32_t)>(
                            &Mesh::SetIndices));
        QUARN_METHOD_AS(
            "SetIndices",
            static_cast<void (Mesh::*)(quarn::Ref<quarn::Array<std::int32_t>>, MeshTopology, std::int32_t, bool)>(
                &Mesh::SetIndices));
        QUARN_METHOD(CanAccessSubMeshIndices, quarn::MethodFlags::Private);
        QUARN_METHOD(CanAccessSubMesh, quarn::MethodFlags::Private);
        QUARN_METHOD(get_canAccess, quarn::MethodFlags::Private);
        QUARN_METHOD(get_subMeshCount);
        QUARN_METHOD(MarkDynamic);
        QUARN_METHOD(UploadMeshData);
        QUARN_METHOD(LengthOrZero, quarn::MethodFlags::Private);
        QUARN_METHOD(TexCoordChannel, quarn::MethodFlags::Private);
        QUARN_METHOD(ChannelDimension, quarn::MethodFlags::Private);
        QUARN_METHOD(SetChannelSized, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_Create, quarn::MethodFlags::Private);
        QUARN_METHOD(PrintErrorCantAccessMesh, quarn::MethodFlags::Private);
        QUARN_METHOD(PrintErrorCantAccessMeshForIndices, quarn::MethodFlags::Private);
        QUARN_METHOD(PrintErrorBadSubmeshIndexTriangles, quarn::MethodFlags::Private);
        QUARN_METHOD(PrintErrorBadSubmeshIndexIndices, quarn::MethodFlags::Private);
        QUARN_METHOD(SetArrayForChannelImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(GetAllocArrayFromChannelImpl, quarn::MethodFlags::Private);
        QUARN_METHOD(HasChannel, quarn::MethodFlags::Private);
        QUARN_METHOD(ExtractArrayFromList, quarn::MethodFlags::Private);
        QUARN_METHOD(GetTrianglesImpl, quarn::MethodFlags::Private);
        QUARN_METHOD_AS("SetTrianglesImpl",
                        static_cast<void (Mesh::*)(std::int32_t, quarn::Ref<quarn::ArrayBase>, std::int32_t)>(
                            &Mesh::SetTrianglesImpl),
                        quarn::MethodFlags::Private);
        QUARN_METHOD_AS("SetTrianglesImpl",
                        static_cast<void (Mesh::*)(std::int32_t, quarn::Ref<quarn::ArrayBase>, std::int32_t, bool)>(
                            &Mesh::SetTrianglesImpl),
                        quarn::MethodFlags::Private);
        QUARN_METHOD(SetIndicesImpl, quarn::MethodFlags::Private);
    }
};
QUARN_NESTED_ENUM(Mesh, InternalShaderChannel);
QUARN_NESTED_ENUM(Mesh, InternalVertexChannelType);

}  // namespace OmbraEngine
