// Meshes of the content (see MeshContent.h). Sections: reading a mesh file;
// building the primitives.

#include "Tools/DataBuilder/MeshContent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/MeshRendering/Mesh/CompressedMesh.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"

namespace
{
// --- reading a mesh file ---------------------------------------------------------------

struct TopologyName
{
    const char* name;
    GfxPrimitiveType topology;
};
// Names are matched exactly and with case, so "Triangles" is unknown. A topology missing from this
// table is refused by ReadSubMeshes.
constexpr TopologyName kTopologies[] = {
    {"triangles", kPrimitiveTriangles}, {"triangleStrip", kPrimitiveTriangleStrip}, {"quads", kPrimitiveQuads},
    {"lines", kPrimitiveLines},         {"lineStrip", kPrimitiveLineStrip},         {"points", kPrimitivePoints},
};

// The place in this array is the mesh's UV set number: "uv3" stands third and ends up in set 2.
constexpr const char* kUvKeys[4] = {"uv", "uv2", "uv3", "uv4"};
// A key that BuildMeshFromDescription learns to read must be listed here too, or files that use it
// are refused as having an unknown key.
constexpr const char* kKnownKeys[] = {"positions", "normals",  "colors",    "uv",     "uv2",        "uv3",
                                      "uv4",       "tangents", "subMeshes", "bounds", "compression"};

// Rows of numbers, all of one width from `minimum` to `maximum`, flattened.
class RowReader
{
public:
    // Keeps references to the caller's callback and flag, so both must outlive the reader. Sharing
    // one flag lets later steps see that an earlier one failed.
    RowReader(const MeshContentFailure& fail, bool& ok) : m_Fail(fail), m_Ok(ok) {}

    // Appends to `out` without clearing it and stops at the first bad row, so after a failure
    // `out` may hold the rows before it. An empty array succeeds with width 0.
    bool Read(const rapidjson::Value& value, const std::string& key, int minimum, int maximum, std::vector<float>& out,
              int& width)
    {
        width = 0;
        if (!value.IsArray())
            return Refuse(key, "wrong type: expected an array of rows of numbers");
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        {
            const rapidjson::Value& row = value[i];
            const std::string rowKey = key + Format("[%u]", i).c_str();
            if (!row.IsArray() || int(row.Size()) < minimum || int(row.Size()) > maximum)
                return Refuse(rowKey, minimum == maximum
                                          ? Format("expected %d numbers", minimum).c_str()
                                          : Format("expected %d to %d numbers", minimum, maximum).c_str());
            // The first row fixes the width for the rest: with limits 1 to 4, a first row of 2
            // numbers makes a later row of 3 an error.
            if (i == 0)
                width = int(row.Size());
            else if (int(row.Size()) != width)
                return Refuse(rowKey, Format("expected %d numbers, as in the first row", width).c_str());
            for (const rapidjson::Value& number : row.GetArray())
            {
                if (!number.IsNumber() || !std::isfinite(number.GetDouble()))
                    return Refuse(rowKey, "expected finite numbers");
                out.push_back(number.GetFloat());
            }
        }
        return true;
    }

    // Gives false so that a caller can report and leave in one return statement. A caller that
    // ignores the answer still leaves the shared flag cleared, which is how checking goes on after
    // an error.
    bool Refuse(const std::string& key, const char* message)
    {
        m_Fail(key, message);
        m_Ok = false;
        return false;
    }

private:
    const MeshContentFailure& m_Fail;
    bool& m_Ok;
};

// Reports nothing itself, since the caller has one message for the whole bounds object. `out` is
// changed only on success.
bool ReadVector3(const rapidjson::Value& value, Vector3f& out)
{
    if (!value.IsArray() || value.Size() != 3)
        return false;
    for (const rapidjson::Value& number : value.GetArray())
        if (!number.IsNumber() || !std::isfinite(number.GetDouble()))
            return false;
    out = Vector3f(value[0].GetFloat(), value[1].GetFloat(), value[2].GetFloat());
    return true;
}

struct SubMeshContent
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    std::vector<uint32_t> indices;
};

// Checks the sub-meshes in order and stops at the first error. Needs the final vertex count, so
// the positions have to be read first.
bool ReadSubMeshes(const rapidjson::Value& value, uint32_t vertexCount, std::vector<SubMeshContent>& out,
                   RowReader& reader)
{
    if (!value.IsArray() || value.Empty())
        return reader.Refuse("subMeshes", "expected an array of at least one sub-mesh");
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
    {
        const rapidjson::Value& entry = value[i];
        const std::string key = Format("subMeshes[%u]", i).c_str();
        // Both names present and a member count of 2 together rule out any extra key in the entry.
        if (!entry.IsObject() || !entry.HasMember("topology") || !entry["topology"].IsString() ||
            !entry.HasMember("indices") || !entry["indices"].IsArray() || entry.MemberCount() != 2)
            return reader.Refuse(key, "expected {\"topology\": name, \"indices\": [...]}");
        SubMeshContent subMesh;
        const char* name = entry["topology"].GetString();
        const auto* found = std::find_if(std::begin(kTopologies), std::end(kTopologies),
                                         [&](const TopologyName& t) { return std::strcmp(t.name, name) == 0; });
        if (found == std::end(kTopologies))
            return reader.Refuse(key + ".topology", Format("unknown topology \"%s\"", name).c_str());
        subMesh.topology = found->topology;
        for (const rapidjson::Value& index : entry["indices"].GetArray())
        {
            // IsUint refuses negative and fractional numbers before GetUint is called. With 4
            // vertices, index 3 passes and index 4 is refused.
            if (!index.IsUint() || index.GetUint() >= vertexCount)
                return reader.Refuse(key + ".indices",
                                     Format("expected indices below the vertex count %u", vertexCount).c_str());
            subMesh.indices.push_back(index.GetUint());
        }
        if (subMesh.topology == kPrimitiveTriangles && subMesh.indices.size() % 3 != 0)
            return reader.Refuse(key + ".indices", "a triangle list needs a multiple of 3 indices");
        out.push_back(std::move(subMesh));
    }
    return true;
}

// --- building the primitives ------------------------------------------------------------

struct Geometry
{
    // Normals, uv and tangents run parallel to the positions, one entry per vertex, or stay empty
    // when a shape has none; Fill then leaves that channel out.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<Vector4f> tangents;
    // Being 16 bits wide, these can address vertices 0 to 65535, which bounds how finely a shape
    // may be cut.
    std::vector<uint16_t> indices;

    // A triangle facing away from `inside`: front faces wind clockwise as
    // seen from outside, which is where cross(b - a, c - a) points.
    void AddTriangle(uint16_t a, uint16_t b, uint16_t c, const Vector3f& inside)
    {
        // The vertices must already be in `positions`, because the winding is worked out from
        // them. For the quad's corners 0, 1, 2 the cross product is (0, 0, 1) and `inside` is (0,
        // 0, 1), so the dot product is -1 and the triangle is stored as 0, 2, 1.
        const Vector3f& pa = positions[a];
        const Vector3f facing = Cross(positions[b] - pa, positions[c] - pa);
        if (Dot(facing, pa - inside) < 0.0f)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // A square face of four vertices of its own: its centre and its half
    // axes u and v, the directions in which the texture's u and v grow as
    // seen from outside. In the engine's left-handed space the face then
    // looks along -(u x v).
    void AddFace(const Vector3f& centre, const Vector3f& u, const Vector3f& v)
    {
        const Vector3f normal = Normalize(Cross(u, v)) * -1.0f;
        const Vector3f corners[4] = {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
        const Vector2f texCoords[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The bitangent (normal x tangent, times w) follows v.
        const Vector3f tangent = Normalize(u);
        // For perpendicular u and v this gives -1: the quad has normal (0, 0, -1) and tangent (1,
        // 0, 0), whose cross product (0, -1, 0) runs against v. Computing it keeps the sign right
        // if the normal's convention changes.
        const float w = Dot(Cross(normal, tangent), v) >= 0.0f ? 1.0f : -1.0f;
        // Taken before the corners are pushed, so it is the index of the first of them.
        const uint16_t first = uint16_t(positions.size());
        for (int i = 0; i < 4; ++i)
        {
            positions.push_back(corners[i]);
            normals.push_back(normal);
            uv.push_back(texCoords[i]);
            tangents.push_back(Vector4f(tangent, w));
        }
        // One unit behind the face. Offsets within the face's plane add nothing to the dot product
        // in AddTriangle, so every corner gives the same verdict on the winding.
        const Vector3f inside = centre - normal;
        AddTriangle(first, uint16_t(first + 1), uint16_t(first + 2), inside);
        AddTriangle(first, uint16_t(first + 2), uint16_t(first + 3), inside);
    }
};

// Six separate faces give 24 vertices and 36 indices; corners are not shared because each face
// needs its own normal and texture coordinates.
Geometry Cube()
{
    Geometry g;
    const Vector3f axes[3] = {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis};
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * side;
            // The y faces take z as their up direction, since the cross product of y with itself
            // would be zero and leave the face without a u axis.
            const Vector3f up = axis == 1 ? Vector3f::zAxis : Vector3f::yAxis;
            // With u = normal x up and v = up, the -(u x v) of AddFace comes back to `normal`. For
            // +x: u points along z, z x y is -x, and its negative is +x again.
            g.AddFace(normal * 0.5f, Cross(normal, up) * 0.5f, up * 0.5f);
        }
    return g;
}

Geometry Quad()
{
    Geometry g;
    g.AddFace(Vector3f::zero, Vector3f(0.5f, 0, 0), Vector3f(0, 0.5f, 0));
    return g;
}

// A ground plane: kPlaneSide units square in the x-z plane around the origin,
// facing up (+y), cut into kPlaneCells x kPlaneCells squares so that per-vertex
// values (lighting, fog) vary across it; the texture spans it once.
constexpr int kPlaneCells = 10;
constexpr float kPlaneSide = 10.0f;

Geometry Plane()
{
    Geometry g;
    // One more vertex than cells along each side: 11 x 11 = 121 vertices for 10 x 10 cells, with
    // the neighbouring cells sharing them.
    const int row = kPlaneCells + 1;
    for (int j = 0; j < row; ++j)
        for (int i = 0; i < row; ++i)
        {
            const float u = float(i) / kPlaneCells, v = float(j) / kPlaneCells;
            // Centres the plane on the origin: i = 0 gives x = -5 and i = 10 gives x = 5.
            g.positions.push_back(Vector3f((u - 0.5f) * kPlaneSide, 0.0f, (v - 0.5f) * kPlaneSide));
            g.normals.push_back(Vector3f::yAxis);
            g.uv.push_back(Vector2f(u, v));
            // u grows along +x, v along +z: seen from above, normal x tangent
            // points to -z, against v.
            g.tangents.push_back(Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
        }
    // Any point under the plane would do as the inner side; it makes AddTriangle wind the
    // triangles to face +y.
    const Vector3f below(0.0f, -1.0f, 0.0f);
    for (int j = 0; j < kPlaneCells; ++j)
        for (int i = 0; i < kPlaneCells; ++i)
        {
            const uint16_t corner = uint16_t(j * row + i);
            // Vertices are stored row by row along x, so adding `row` moves one step along z. Cell
            // i = 2, j = 1 has corner 13, right 14, up 24 and across 25.
            const uint16_t right = uint16_t(corner + 1), up = uint16_t(corner + row), across = uint16_t(up + 1);
            g.AddTriangle(corner, up, across, below);
            g.AddTriangle(corner, across, right, below);
        }
    return g;
}

// Scales a convex solid around the origin so that its nearest face plane
// lies at distance 1.
void CircumscribeUnitSphere(Geometry& g)
{
    // Larger than any face distance here, so the first triangle replaces it. The mesh needs at
    // least one triangle, or the scale would come out close to zero.
    double nearest = 1e30;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.positions[g.indices[i]];
        const Vector3f normal = Normalize(Cross(g.positions[g.indices[i + 1]] - a, g.positions[g.indices[i + 2]] - a));
        // The distance from the origin to a face's plane is its unit normal dotted with any of its
        // points. The absolute value makes the winding irrelevant.
        nearest = std::min(nearest, std::fabs(double(Dot(normal, a))));
    }
    // The icosahedron with its corners on the unit sphere has its faces about 0.795 from the
    // origin, so it grows by about 1.26.
    const float scale = float(1.0 / nearest);
    for (Vector3f& p : g.positions)
        p = p * scale;
}

// The icosahedron on the unit sphere, subdivided `levels` times (every
// triangle into four, new vertices pushed out to the sphere).
Geometry Sphere(int levels)
{
    // The golden ratio: the corners (±1, ±t, 0) and their cyclic permutations form a regular
    // icosahedron, which is then normalized onto the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vector3f> points = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                    {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Vector3f& p : points)
        p = Normalize(p);
    // Twenty triangles as indices into `points`. Their winding need not be right, because
    // AddTriangle settles it when the mesh is put together.
    std::vector<uint16_t> faces = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                   4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                   6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    for (int level = 0; level < levels; ++level)
    {
        // Edge midpoints made in this level, keyed by their end points, so that the two triangles
        // on an edge share one vertex. Without it the surface would gain a duplicate vertex on
        // every edge.
        std::map<std::pair<uint16_t, uint16_t>, uint16_t> middles;
        auto middle = [&](uint16_t a, uint16_t b) {
            // Sorts the pair, because neighbouring triangles may walk their common edge in
            // opposite directions.
            const auto key = std::minmax(a, b);
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            points.push_back(Normalize(points[a] + points[b]));
            // Indices are 16 bits wide and n levels give 10 * 4^n + 2 vertices: 42 after one, 162
            // after two, 40962 after six. A seventh level would no longer fit.
            const uint16_t index = uint16_t(points.size() - 1);
            middles.emplace(key, index);
            return index;
        };
        std::vector<uint16_t> finer;
        for (size_t i = 0; i < faces.size(); i += 3)
        {
            const uint16_t a = faces[i], b = faces[i + 1], c = faces[i + 2];
            const uint16_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the middle one, each keeping its parent's winding.
            finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces.swap(finer);
    }
    Geometry g;
    g.positions = points;
    // On a unit sphere around the origin a point is its own normal. The normals must be copied
    // before the scaling below, which changes positions alone, so they stay of length 1.
    g.normals = points;
    for (size_t i = 0; i < faces.size(); i += 3)
        g.AddTriangle(faces[i], faces[i + 1], faces[i + 2], Vector3f::zero);
    // Comes last because it reads the finished indices.
    CircumscribeUnitSphere(g);
    return g;
}

// Flat-shaded: every face has vertices of its own.
Geometry Pyramid()
{
    Geometry g;
    const Vector3f apex = Vector3f::zero;
    const Vector3f base[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    // A point within the solid, three quarters of the way from the apex to the base. Both the
    // normals and the winding are turned away from it.
    const Vector3f inside(0, 0, 0.75f);
    auto addFace = [&](std::initializer_list<Vector3f> corners) {
        const uint16_t first = uint16_t(g.positions.size());
        const Vector3f* c = corners.begin();
        // The first three corners fix the normal for the whole face, so the corners must lie in
        // one plane, and those three not on one line.
        Vector3f normal = Normalize(Cross(c[1] - c[0], c[2] - c[0]));
        if (Dot(normal, c[0] - inside) < 0.0f)
            normal = normal * -1.0f;
        for (const Vector3f& corner : corners)
        {
            g.positions.push_back(corner);
            g.normals.push_back(normal);
        }
        // Cuts the face into a fan around its first corner: the base's four corners give triangles
        // 0, 1, 2 and 0, 2, 3.
        for (uint16_t k = 1; k + 1 < uint16_t(corners.size()); ++k)
            g.AddTriangle(first, uint16_t(first + k), uint16_t(first + k + 1), inside);
    };
    // The modulo closes the ring: side 3 joins base corner 3 to corner 0. The four sides and the
    // base come to 16 vertices and 6 triangles.
    for (int side = 0; side < 4; ++side)
        addFace({apex, base[side], base[(side + 1) % 4]});
    addFace({base[0], base[1], base[2], base[3]});
    return g;
}

// Hands a finished shape to the mesh as a single triangle-list sub-mesh. The spheres and the
// pyramid come without uv and tangents, so the empty checks also keep &g.uv[0] from being taken on
// an empty vector.
void Fill(Mesh& mesh, const Geometry& g)
{
    const uint32_t count = uint32_t(g.positions.size());
    mesh.SetVertices(g.positions.data(), count);
    if (!g.normals.empty())
        mesh.SetNormals(g.normals.data(), count);
    if (!g.uv.empty())
        mesh.SetUv(0, &g.uv[0].x, 2, count);
    if (!g.tangents.empty())
        mesh.SetTangents(g.tangents.data(), count);
    mesh.SetIndices(g.indices.data(), uint32_t(g.indices.size()), 0, kPrimitiveTriangles, true);
}
}  // namespace

// Works in two phases: the whole description is checked first, collecting as many errors as it
// can, and only then is the mesh touched. Missing or bad positions end it early, because the later
// checks depend on their count.
bool BuildMeshFromDescription(const rapidjson::Value& description, Mesh& mesh, const MeshContentFailure& fail)
{
    bool ok = true;
    RowReader reader(fail, ok);
    if (!description.IsObject())
        return reader.Refuse("(file)", "must be an object");
    for (auto member = description.MemberBegin(); member != description.MemberEnd(); ++member)
    {
        const char* name = member->name.GetString();
        // An unknown key is reported without leaving, so a file with several misspelt keys has all
        // of them named in one run.
        if (std::none_of(std::begin(kKnownKeys), std::end(kKnownKeys),
                         [&](const char* known) { return std::strcmp(known, name) == 0; }))
            reader.Refuse(name, "unknown key");
    }
    if (!description.HasMember("positions") || !description.HasMember("subMeshes"))
        return reader.Refuse("(file)", "needs \"positions\" and \"subMeshes\"");

    std::vector<float> positions;
    int width = 0;
    if (!reader.Read(description["positions"], "positions", 3, 3, positions, width))
        return false;
    // With no positions the count is 0, and then ReadSubMeshes refuses any index at all.
    const uint32_t count = uint32_t(positions.size() / 3);
    if (count > Mesh::kMaxVertexCount)
        return reader.Refuse("positions", Format("%u positions: a mesh holds at most 65535", count).c_str());

    // Every optional channel: its rows, their widths and the count check.
    struct Channel
    {
        const char* key;
        int minimum, maximum;
        std::vector<float> values;
        int width = 0;
    };
    // The order matters: the code below picks normals, colors and tangents as channels 0, 1 and 2,
    // and UV set n as channel 3 + n.
    std::vector<Channel> channels = {{"normals", 3, 3, {}}, {"colors", 4, 4, {}}, {"tangents", 4, 4, {}}};
    for (const char* key : kUvKeys)
        channels.push_back(Channel{key, 1, 4, {}});
    for (Channel& channel : channels)
    {
        if (!description.HasMember(channel.key))
            continue;
        if (!reader.Read(description[channel.key], channel.key, channel.minimum, channel.maximum, channel.values,
                         channel.width))
            continue;
        // `values` is flat, so the row count is checked through the product: 4 positions with uv
        // rows of 2 need 8 numbers.
        if (channel.values.size() != size_t(count) * size_t(channel.width))
            reader.Refuse(channel.key, Format("expected one row per position (%u)", count).c_str());
    }
    std::vector<ColorRGBA32> colors;
    for (float value : channels[1].values)
    {
        // Comparing with the floor refuses fractions such as 127.5. One report is enough for the
        // whole channel, hence the break.
        if (value < 0.0f || value > 255.0f || value != std::floor(value))
        {
            reader.Refuse("colors", "expected whole numbers from 0 to 255");
            break;
        }
    }
    // Runs only while nothing has failed, because converting a float outside 0 to 255 to a byte is
    // undefined.
    for (size_t i = 0; ok && i + 3 < channels[1].values.size(); i += 4)
    {
        const float* c = &channels[1].values[i];
        colors.push_back(ColorRGBA32(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])));
    }

    std::vector<SubMeshContent> subMeshes;
    ReadSubMeshes(description["subMeshes"], count, subMeshes, reader);

    AABB bounds;
    const bool hasBounds = description.HasMember("bounds");
    if (hasBounds)
    {
        const rapidjson::Value& value = description["bounds"];
        Vector3f center, extent;
        if (!value.IsObject() || value.MemberCount() != 2 || !value.HasMember("center") || !value.HasMember("extent") ||
            !ReadVector3(value["center"], center) || !ReadVector3(value["extent"], extent))
            reader.Refuse("bounds", "expected {\"center\": [x, y, z], \"extent\": [x, y, z]}");
        bounds = AABB(center, extent);
    }
    int level = 0;
    if (description.HasMember("compression"))
    {
        const rapidjson::Value& value = description["compression"];
        if (!value.IsInt() || value.GetInt() < 0 || value.GetInt() > kMaxMeshCompressionLevel)
            reader.Refuse("compression", "expected an integer from 0 to 3");
        else
            level = value.GetInt();
    }
    // The last point at which the mesh is still untouched; every error found above ends here.
    if (!ok)
        return false;

    // The cast relies on Vector3f being three packed floats, and the reader has held each row to
    // exactly 3 numbers. The same goes for normals, and for tangents with Vector4f and 4 numbers.
    mesh.SetVertices(reinterpret_cast<const Vector3f*>(positions.data()), count);
    if (!channels[0].values.empty())
        mesh.SetNormals(reinterpret_cast<const Vector3f*>(channels[0].values.data()), count);
    if (!colors.empty())
        mesh.SetColors32(colors.data(), count);
    if (!channels[2].values.empty())
        mesh.SetTangents(reinterpret_cast<const Vector4f*>(channels[2].values.data()), count);
    for (int set = 0; set < 4; ++set)
    {
        const Channel& uv = channels[3 + set];
        if (!uv.values.empty())
            mesh.SetUv(set, uv.values.data(), uv.width, count);
    }
    // The sub-meshes must exist before the loop fills them by number.
    mesh.SetSubMeshCount(uint32_t(subMeshes.size()), false);
    for (size_t i = 0; i < subMeshes.size(); ++i)
    {
        const SubMeshContent& subMesh = subMeshes[i];
        // A refusal here clears `ok` through the reader, but the mesh is partly filled by then, so
        // after a false answer its content must not be used.
        if (!mesh.SetIndices(subMesh.indices.data(), uint32_t(subMesh.indices.size()), int(i), subMesh.topology, true))
            reader.Refuse(Format("subMeshes[%u]", unsigned(i)).c_str(), "the mesh refused the indices");
    }
    if (hasBounds)
        mesh.SetBounds(bounds);
    mesh.m_MeshCompression = uint8_t(level);
    return ok;
}

// An unknown name leaves the mesh as it was and reports nothing; telling the user is up to the
// caller. The icosahedron has 12 vertices and 20 triangles, the icosphere 162 and 320.
bool BuildPrimitiveMesh(const std::string& primitive, Mesh& mesh)
{
    Geometry geometry;
    if (primitive == "cube")
        geometry = Cube();
    else if (primitive == "quad")
        geometry = Quad();
    else if (primitive == "icosahedron")
        geometry = Sphere(0);
    else if (primitive == "icosphere")
        geometry = Sphere(2);
    else if (primitive == "pyramid")
        geometry = Pyramid();
    else if (primitive == "plane")
        geometry = Plane();
    else
        return false;
    Fill(mesh, geometry);
    return true;
}
