// The compressed mesh (see CompressedMesh.h). Sections: scratch and channel
// access; encoding; checking; decoding.

#include "Runtime/MeshRendering/Mesh/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Containers/VertexChannelLookup.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"

namespace
{
constexpr const char* kCorruptMessage = "Corrupt compressed mesh";
// The largest index buffer a compressed mesh decodes to.
constexpr uint32_t kMaxDecodedIndexCount = 1u << 24;
// Packed records of bit size 0 hold any number of values in no bytes. The
// index record may claim no more indices than bit size 1 would pack into the
// bytes the whole compressed mesh stores, so that decoding work and memory
// stay in proportion to the data (at bit size 1 or more the record's own
// bytes bound its count already).
constexpr uint64_t kIndicesPerStoredByte = 8;
constexpr uint32_t kWeightQuanta = 31;

// --- scratch and channel access ---------------------------------------------------

template <class T>
dynamic_array<T> Scratch(size_t count)
{
    dynamic_array<T> scratch(kMemTempAlloc);
    scratch.resize_initialized(count, T(), true);
    return scratch;
}

// A channel of every vertex as at least `dimension` floats: the channel
// itself when it holds floats, a converted copy otherwise (an absent channel
// or missing vertex bytes read as zeros).
class FloatChannel
{
public:
    FloatChannel(const VertexData& vertices, int channel, int dimension)
    {
        const uint32_t count = vertices.m_VertexCount;
        if (StrideIterator<float> floats =
                GetVertexChannelIterator<float>(vertices, channel, kChannelFormatFloat, dimension);
            floats.GetPointer() != nullptr)
        {
            m_Data = static_cast<const float*>(floats.GetPointer());
            m_Stride = uint32_t(floats.GetStride());
            return;
        }
        m_Converted.resize_initialized(size_t(count) * size_t(dimension), 0.0f, true);
        m_Data = m_Converted.data();
        m_Stride = uint32_t(dimension * sizeof(float));
        if (vertices.data == nullptr)
            return;
        VertexData view(kMemTempAlloc);
        view.InitSingleChannelView(m_Converted.data(), count, channel, kChannelFormatFloat, dimension);
        VertexData::ConvertChannels(count, (1u << channel), vertices.channels, vertices.streams, vertices.data,
                                    view.channels, view.streams, view.data);
    }

    const float* Data() const { return m_Data; }
    uint32_t Stride() const { return m_Stride; }
    // Component c of vertex v.
    float Get(uint32_t v, int c) const
    {
        float value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(m_Data) + uint64_t(v) * m_Stride + c * sizeof(float),
                    sizeof(float));
        return value;
    }

private:
    const float* m_Data = nullptr;
    uint32_t m_Stride = 0;
    dynamic_array<float> m_Converted = dynamic_array<float>(kMemTempAlloc);
};

// A weight as 0-31, clamped first (NaN as 0).
uint32_t QuantiseWeight(float weight)
{
    const float scaled = weight * float(kWeightQuanta);
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= float(kWeightQuanta) ? kWeightQuanta : uint32_t(scaled);
}

// The sign bits of one component of every vertex: 1 where it is positive.
void PackSigns(PackedBitVector& packed, const FloatChannel& channel, uint32_t count,
               std::initializer_list<int> components)
{
    dynamic_array<uint32_t> signs = Scratch<uint32_t>(size_t(count) * components.size());
    size_t k = 0;
    for (uint32_t v = 0; v < count; ++v)
        for (int c : components)
            signs[k++] = channel.Get(v, c) > 0.0f ? 1 : 0;
    packed.Pack(signs.data(), uint32_t(signs.size()));
}
}  // namespace

// --- encoding ---------------------------------------------------------------------------

void CompressedMesh::Encode(const Mesh& mesh, const MeshCompressionBits& bits)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    const VertexData& vertices = shared.m_VertexData;
    const uint32_t count = vertices.m_VertexCount;

    const FloatChannel positions(vertices, kShaderChannelVertex, 3);
    m_Vertices.Pack(positions.Data(), 3, positions.Stride(), count, bits.positions, false);
    m_Triangles.Pack(shared.GetIndices(), shared.GetIndexCount());

    dynamic_array<float> texCoords(kMemTempAlloc);
    m_UVInfo = 0;
    for (int set = 0; set < 4; ++set)
    {
        const int channel = kShaderChannelTexCoord0 + set;
        const int dimension = vertices.HasChannel(channel) ? vertices.channels[channel].dimension : 0;
        if (dimension == 0)
            continue;
        m_UVInfo |= uint32_t((dimension - 1) | 4) << (4 * set);
        const size_t first = texCoords.size();
        texCoords.resize_initialized(first + size_t(count) * size_t(dimension), 0.0f, true);
        mesh.CopyTexCoordsToFloats(set, texCoords.data() + first, dimension);
    }
    if (!texCoords.empty())
        m_UV.Pack(texCoords.data(), int(texCoords.size()), uint32_t(texCoords.size() * sizeof(float)), 1,
                  bits.texCoords, true);

    if (vertices.HasChannel(kShaderChannelNormal))
    {
        const FloatChannel normals(vertices, kShaderChannelNormal, 3);
        m_Normals.Pack(normals.Data(), 2, normals.Stride(), count, bits.normals, false);
        PackSigns(m_NormalSigns, normals, count, {2});
    }
    if (vertices.HasChannel(kShaderChannelTangent))
    {
        const FloatChannel tangents(vertices, kShaderChannelTangent, 4);
        m_Tangents.Pack(tangents.Data(), 2, tangents.Stride(), count, bits.normals, false);
        PackSigns(m_TangentSigns, tangents, count, {2, 3});
    }
    if (vertices.HasChannel(kShaderChannelColor))
    {
        dynamic_array<float> colors = Scratch<float>(size_t(count) * 4);
        mesh.CopyColorsToFloats(colors.data());
        m_FloatColors.Pack(colors.data(), 4, 4 * sizeof(float), count, bits.colors, false);
    }

    // Skin: per vertex the weights of its used slots quantised to 0-31 (the
    // first three at most), the last one raised so that they sum to 31; with
    // four used slots the fourth weight is implied and only its bone stored.
    const uint32_t skinned = std::min<uint32_t>(uint32_t(shared.m_Skin.size()), count);
    if (skinned == 0)
        return;
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    for (uint32_t v = 0; v < skinned; ++v)
    {
        const BoneInfluence& influence = shared.m_Skin[v];
        int used = 4;
        while (used > 1 && influence.weight[used - 1] == 0.0f)
            --used;
        uint32_t total = 0;
        for (int s = 0; s < used && total <= kWeightQuanta - 1 && s < 3; ++s)
        {
            const uint32_t quantised = QuantiseWeight(influence.weight[s]);
            weights.push_back(quantised);
            bones.push_back(uint32_t(influence.boneIndex[s]));
            total += quantised;
        }
        if (total > kWeightQuanta - 1)
            continue;
        if (used == 4)
            bones.push_back(uint32_t(influence.boneIndex[3]));
        else
            weights.back() += kWeightQuanta - total;
    }
    m_Weights.Pack(weights.data(), uint32_t(weights.size()));
    m_BoneIndices.Pack(bones.data(), uint32_t(bones.size()));
}

// --- checking ------------------------------------------------------------------------------

bool CompressedMesh::CheckCounts() const
{
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t n = m_Vertices.m_NumItems / 3;
    const bool normals = m_Normals.m_NumItems == 0 || (m_Normals.m_NumItems == 2 * n && m_NormalSigns.m_NumItems == n);
    const bool tangents =
        m_Tangents.m_NumItems == 0 || (m_Tangents.m_NumItems == 2 * n && m_TangentSigns.m_NumItems == 2 * n);
    const bool colors = m_FloatColors.m_NumItems == 0 || m_FloatColors.m_NumItems == 4 * n;
    return normals && tangents && colors;
}

void CompressedMesh::GetTexCoordDimensions(uint32_t vertexCount, int dimensions[4]) const
{
    for (int set = 0; set < 4; ++set)
    {
        const uint32_t bits = (m_UVInfo >> (4 * set)) & 0xF;
        dimensions[set] = (bits & 4) != 0 ? int(bits & 3) + 1 : 0;
    }
    if (m_UVInfo != 0 || m_UV.m_NumItems == 0)
        return;
    dimensions[0] = 2;
    if (m_UV.m_NumItems == 4 * uint64_t(vertexCount))
        dimensions[1] = 2;
}

namespace
{
// The bytes the compressed mesh takes when stored: each record's count, byte
// array length and bit size (4 bytes each, the float form adding its range
// and start), its bytes padded to 4, and the texture-coordinate layout.
uint64_t StoredBytes(const CompressedMesh& m)
{
    constexpr uint64_t kIntRecordBytes = 12, kFloatRecordBytes = 20, kUVInfoBytes = 4;
    auto padded = [](size_t bytes) { return (uint64_t(bytes) + 3) & ~uint64_t(3); };
    uint64_t total = kUVInfoBytes;
    for (const PackedBitVectorFloat* packed : {&m.m_Vertices, &m.m_UV, &m.m_Normals, &m.m_Tangents, &m.m_FloatColors})
        total += kFloatRecordBytes + padded(packed->m_Data.size());
    for (const PackedBitVector* packed :
         {&m.m_NormalSigns, &m.m_TangentSigns, &m.m_Weights, &m.m_BoneIndices, &m.m_Triangles})
        total += kIntRecordBytes + padded(packed->m_Data.size());
    return total;
}

// Everything Decode relies on beyond the counts: every packed record's bytes
// match its count and bit size, the vertex count fits 16-bit indices, the
// texture coordinates hold what the sets need and the index buffer stays
// within its limits.
bool RecordsAreSound(const CompressedMesh& m, uint32_t vertexCount)
{
    for (const PackedBitVectorFloat* packed : {&m.m_Vertices, &m.m_UV, &m.m_Normals, &m.m_Tangents, &m.m_FloatColors})
        if (!packed->IsConsistent())
            return false;
    for (const PackedBitVector* packed :
         {&m.m_NormalSigns, &m.m_TangentSigns, &m.m_Weights, &m.m_BoneIndices, &m.m_Triangles})
        if (!packed->IsConsistent())
            return false;
    if (vertexCount > Mesh::kMaxVertexCount || m.m_Triangles.m_NumItems > kMaxDecodedIndexCount ||
        m.m_Triangles.m_NumItems > kIndicesPerStoredByte * StoredBytes(m))
        return false;
    int dimensions[4];
    m.GetTexCoordDimensions(vertexCount, dimensions);
    uint64_t needed = 0;
    for (int dimension : dimensions)
        needed += uint64_t(vertexCount) * uint64_t(dimension);
    // Each vertex takes at most three stored weights and four bone indices.
    return m.m_UV.m_NumItems >= needed && m.m_Weights.m_NumItems <= 3 * uint64_t(vertexCount) &&
           m.m_BoneIndices.m_NumItems <= 4 * uint64_t(vertexCount);
}

// The 16-bit index buffer; false when an index is not below the vertex count.
bool DecodeIndices(const PackedBitVector& triangles, uint32_t vertexCount, dynamic_array<uint8_t>& out)
{
    dynamic_array<uint32_t> stored = Scratch<uint32_t>(triangles.m_NumItems);
    triangles.Unpack(stored.data());
    if (!std::all_of(stored.begin(), stored.end(), [&](uint32_t index) { return index < vertexCount; }))
        return false;
    out.resize_initialized(size_t(triangles.m_NumItems) * 2, 0, true);
    auto* indices = reinterpret_cast<uint16_t*>(out.data());
    for (size_t i = 0; i < stored.size(); ++i)
        indices[i] = uint16_t(stored[i]);
    return true;
}

// Walks the weights: each vertex takes weights into slots 0, 1, 2 until they
// sum to 31; when three do not, the fourth slot takes the rest with the next
// bone index. False when the weights run past the vertices or the bone
// indices run out.
bool DecodeSkin(const PackedBitVector& packedWeights, const PackedBitVector& packedBones, uint32_t vertexCount,
                dynamic_array<BoneInfluence>& skin)
{
    dynamic_array<uint32_t> weights = Scratch<uint32_t>(packedWeights.m_NumItems);
    dynamic_array<uint32_t> bones = Scratch<uint32_t>(packedBones.m_NumItems);
    packedWeights.Unpack(weights.data());
    packedBones.Unpack(bones.data());
    skin.resize_initialized(vertexCount, BoneInfluence(), true);
    uint32_t vertex = 0, slot = 0;
    size_t bone = 0;
    uint64_t total = 0;
    for (uint32_t quantised : weights)
    {
        if (vertex >= vertexCount || bone >= bones.size())
            return false;
        BoneInfluence& influence = skin[vertex];
        influence.weight[slot] = float(double(quantised) / kWeightQuanta);
        influence.boneIndex[slot] = int32_t(bones[bone++]);
        total += quantised;
        if (total >= kWeightQuanta)
        {
            for (uint32_t s = slot + 1; s < 4; ++s)
            {
                influence.weight[s] = 0.0f;
                influence.boneIndex[s] = 0;
            }
        }
        else if (slot == 2)
        {
            if (bone >= bones.size())
                return false;
            influence.weight[3] = float(double(kWeightQuanta - total) / kWeightQuanta);
            influence.boneIndex[3] = int32_t(bones[bone++]);
        }
        else
        {
            ++slot;
            continue;
        }
        ++vertex;
        slot = 0;
        total = 0;
    }
    return true;
}
}  // namespace

// --- decoding ---------------------------------------------------------------------------------

bool CompressedMesh::Decode(Mesh& mesh) const
{
    const uint32_t count = m_Vertices.m_NumItems / 3;
    dynamic_array<uint8_t> indexBuffer(kMemVertexData);
    dynamic_array<BoneInfluence> skin(kMemVertexData);
    const bool sound = CheckCounts() && RecordsAreSound(*this, count) &&
                       DecodeIndices(m_Triangles, count, indexBuffer) &&
                       (m_Weights.m_NumItems == 0 || DecodeSkin(m_Weights, m_BoneIndices, count, skin));
    if (!sound)
    {
        ErrorString(kCorruptMessage);
        return false;
    }

    mesh.UnshareMeshData();
    SharedMeshData& shared = *mesh.m_SharedData;
    shared.m_IndexBuffer.swap(indexBuffer);

    int dimensions[4];
    GetTexCoordDimensions(count, dimensions);
    const bool floatColors = m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f;
    VertexChannelFormats formats = kDefaultVertexChannelFormats;
    uint32_t channels = 0;
    auto add = [&](int channel, ChannelFormat format, int dimension) {
        channels |= (1u << channel);
        formats.channels[channel] = {uint8_t(format), uint8_t(dimension)};
    };
    if (m_Vertices.m_NumItems != 0)
        add(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (m_Normals.m_NumItems != 0)
        add(kShaderChannelNormal, kChannelFormatFloat, 3);
    for (int set = 0; set < 4; ++set)
        if (dimensions[set] != 0)
            add(kShaderChannelTexCoord0 + set, kChannelFormatFloat, dimensions[set]);
    if (m_Tangents.m_NumItems != 0)
        add(kShaderChannelTangent, kChannelFormatFloat, 4);
    if (m_FloatColors.m_NumItems != 0)
        add(kShaderChannelColor, floatColors ? kChannelFormatFloat : kChannelFormatColor, 4);
    mesh.ResizeVertices(count, channels, channels, formats, mesh.GetStreamsLayoutForResize());
    mesh.m_DirtyFlags &= ~kMeshColorsSwizzled;

    VertexData& vertices = shared.m_VertexData;
    uint32_t stride = 0;
    if (uint8_t* positions = vertices.GetChannelData(kShaderChannelVertex, 0, stride))
        m_Vertices.Unpack(reinterpret_cast<float*>(positions), 3, stride);
    uint32_t firstValue = 0;
    for (int set = 0; set < 4; ++set)
    {
        if (dimensions[set] == 0)
            continue;
        if (uint8_t* texCoords = vertices.GetChannelData(kShaderChannelTexCoord0 + set, 0, stride))
            m_UV.Unpack(reinterpret_cast<float*>(texCoords), dimensions[set], stride, firstValue, int(count));
        firstValue += count * uint32_t(dimensions[set]);
    }
    DecodeDirections(vertices, count);
    DecodeColors(mesh, count, floatColors);
    if (m_Weights.m_NumItems != 0)
        shared.m_Skin.swap(skin);
    return true;
}

// Normals and tangents from x, y and the sign of z: z = sqrt(1 - x^2 - y^2),
// negative where the sign is 0; (x, y) outside the unit circle is
// normalised with z = 0. A tangent's w is 1 where its second sign is set,
// else -1.
void CompressedMesh::DecodeDirections(VertexData& vertices, uint32_t count) const
{
    struct Direction
    {
        const PackedBitVectorFloat* xy;
        const PackedBitVector* signs;
        int channel;
        int signsPerVertex;
    };
    const Direction directions[] = {{&m_Normals, &m_NormalSigns, kShaderChannelNormal, 1},
                                    {&m_Tangents, &m_TangentSigns, kShaderChannelTangent, 2}};
    for (const Direction& direction : directions)
    {
        uint32_t stride = 0;
        uint8_t* out = vertices.GetChannelData(direction.channel, 0, stride);
        if (direction.xy->m_NumItems == 0 || out == nullptr)
            continue;
        dynamic_array<float> xy = Scratch<float>(size_t(count) * 2);
        dynamic_array<uint32_t> signs = Scratch<uint32_t>(direction.signs->m_NumItems);
        direction.xy->Unpack(xy.data(), 2, 2 * sizeof(float));
        direction.signs->Unpack(signs.data());
        for (uint32_t v = 0; v < count; ++v, out += stride)
        {
            float x = xy[2 * v], y = xy[2 * v + 1], z = 0.0f;
            const float s = 1.0f - x * x - y * y;
            if (s >= 0.0f)
                z = std::sqrt(s);
            else
            {
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
            }
            const uint32_t* sign = &signs[size_t(v) * direction.signsPerVertex];
            if (sign[0] == 0)
                z = -z;
            float values[4] = {x, y, z, 1.0f};
            if (direction.signsPerVertex == 2)
                values[3] = sign[1] != 0 ? 1.0f : -1.0f;
            std::memcpy(out, values, sizeof(float) * size_t(direction.signsPerVertex == 2 ? 4 : 3));
        }
    }
}

void CompressedMesh::DecodeColors(Mesh& mesh, uint32_t count, bool floatColors) const
{
    uint32_t stride = 0;
    uint8_t* out = mesh.m_SharedData->m_VertexData.GetChannelData(kShaderChannelColor, 0, stride);
    if (m_FloatColors.m_NumItems == 0 || out == nullptr)
        return;
    dynamic_array<float> colors = Scratch<float>(size_t(count) * 4);
    m_FloatColors.Unpack(colors.data(), 4, 4 * sizeof(float));
    for (uint32_t v = 0; v < count; ++v, out += stride)
    {
        const float* color = &colors[size_t(v) * 4];
        if (floatColors)
            std::memcpy(out, color, 4 * sizeof(float));
        else
        {
            const ColorRGBA32 bytes(ColorRGBAf(color[0], color[1], color[2], color[3]));
            std::memcpy(out, &bytes, sizeof(bytes));
        }
    }
    if (!floatColors)
        mesh.SwizzleColorsIfNeeded();
}
