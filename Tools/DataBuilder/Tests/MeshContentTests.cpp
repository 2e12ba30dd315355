// Meshes in the player's data: mesh files and primitives built through the
// mesh's setters, written with its stored form and loaded back by the
// engine's loader; the shapes of the primitives; mesh-file errors.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/MeshContent.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace mesh_content_tests
{
namespace fs = std::filesystem;
using namespace data_builder_test;

// Asks the mesh for the address of each vertex's position, so the layout of the vertex data does
// not matter here; the stride is only an out parameter the call demands. The bytes are copied with
// memcpy because a byte pointer promises no alignment for a Vector3f. The channel must hold three
// floats per vertex.
std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> out;
    for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
    {
        uint32_t stride = 0;
        const uint8_t* p = mesh.GetVertexData().GetChannelData(kShaderChannelVertex, v, stride);
        Vector3f position;
        std::memcpy(&position, p, sizeof(position));
        out.push_back(position);
    }
    return out;
}

// Copies the indices of all sub-meshes as one row, in storage order: the strip mesh gives 6 for
// its triangles and then 3 for its line strip.
std::vector<uint16_t> Indices(const Mesh& mesh)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    return std::vector<uint16_t>(shared.GetIndices(), shared.GetIndices() + shared.GetIndexCount());
}

// Owns the meshes a test makes or loads, so they are destroyed even when an ASSERT leaves the test
// early.
class MeshContentTest : public DataBuilderTest
{
protected:
    void TearDown() override
    {
        // The meshes go first, before the base class takes down its own part of the fixture.
        for (Object* object : m_Made)
            DestroySingleObject(object);
        DataBuilderTest::TearDown();
    }

    // The reference stays valid until TearDown, which destroys the mesh; a test must not destroy
    // it itself.
    Mesh& MakeMesh()
    {
        auto* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        m_Made.push_back(mesh);
        return *mesh;
    }

    // Each entry is destroyed once in TearDown, so an object may be listed only once.
    std::vector<Object*> m_Made;
};

// Not JSON until StripWith has replaced the word COMPRESSION. The word follows the bounds
// directly, so a replacement that adds a key must bring its own comma. The odd values (z of 0.5,
// three numbers per uv2 row, alpha of 128, bounds larger than the shape) are those the load test
// looks for.
constexpr const char* kStrip = R"({
  "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0.5]],
  "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]],
  "colors": [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 255, 255, 128]],
  "uv": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "uv2": [[0, 0, 1], [1, 0, 1], [0, 1, 1], [1, 1, 1]],
  "tangents": [[1, 0, 0, 1], [1, 0, 0, 1], [1, 0, 0, 1], [1, 0, 0, 1]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 1, 2, 3]},
                {"topology": "lineStrip", "indices": [0, 1, 3]}],
  "bounds": {"center": [0.5, 0.5, 0.25], "extent": [2, 2, 2]}COMPRESSION
})";

// The 11 is the length of the word COMPRESSION and must change with it. An empty argument gives a
// file without the key. If the word were gone from the text, replace would throw
// std::out_of_range.
std::string StripWith(const std::string& compression)
{
    std::string text = kStrip;
    text.replace(text.find("COMPRESSION"), 11, compression);
    return text;
}

TEST_F(MeshContentTest, MeshFilesAndPrimitivesLoadBackThroughTheEngine)
{
    const fs::path assets = m_Folder / "assets";
    const fs::path out = m_Folder / "out";
    WriteFile(assets / "Build.json", R"({"files": [{"output": "meshes.assets", "content": "Meshes.json"}]})");
    WriteFile(assets / "Meshes.json", R"({"objects": [
        {"name": "Strip", "class": "Mesh", "mesh": "Meshes/Strip.json"},
        {"name": "Packed", "class": "Mesh", "mesh": "Meshes/Packed.json"},
        {"name": "Box", "class": "Mesh", "primitive": "cube"}]})");
    WriteFile(assets / "Meshes/Strip.json", StripWith(""));
    WriteFile(assets / "Meshes/Packed.json", StripWith(R"(, "compression": 2)"));
    ASSERT_TRUE(Build(assets, out));

    PersistentManager* manager = GetPersistentManager();
    const core::string path((out / "meshes.assets").string().c_str());
    // The loader exists only between this call and the clean-up at the end of the test; the meshes
    // it loaded live on until TearDown.
    InitPersistentObjectLoader();
    GetPersistentObjectLoader()->LoadWholeFileAndAwake(path);
    // The objects are found under the ids 1, 2 and 3, in the order in which Meshes.json lists
    // them. The cast gives null for a missing object as well as for one of another class, so the
    // assertions below catch both.
    auto* strip = dynamic_cast<Mesh*>(InstanceIDToObject(manager->GetInstanceIDFromPathAndFileID(path, 1)));
    auto* packed = dynamic_cast<Mesh*>(InstanceIDToObject(manager->GetInstanceIDFromPathAndFileID(path, 2)));
    auto* box = dynamic_cast<Mesh*>(InstanceIDToObject(manager->GetInstanceIDFromPathAndFileID(path, 3)));
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(packed, nullptr);
    ASSERT_NE(box, nullptr);
    // Handed over only after the null checks, so TearDown never meets a null entry from here.
    m_Made = {strip, packed, box};

    EXPECT_STREQ(strip->GetName(), "Strip");
    // A mesh file without the key is stored with compression 0.
    EXPECT_EQ(strip->m_MeshCompression, 0);
    EXPECT_EQ(strip->GetVertexCount(), 4u);
    // Eight channel bits less the two unused texture coordinates leave six, one for each list of
    // kStrip: positions, normals, colors, uv, uv2 and tangents.
    EXPECT_EQ(strip->GetChannelsMask(), 0xFFu & ~((1u << kShaderChannelTexCoord2) | (1u << kShaderChannelTexCoord3)));
    // The width of the rows sets the dimension: uv2 has three numbers per row.
    EXPECT_EQ(strip->GetVertexData().channels[kShaderChannelTexCoord1].dimension, 3);
    EXPECT_EQ(Positions(*strip)[3], Vector3f(1, 1, 0.5f));
    ASSERT_EQ(strip->GetSubMeshCount(), 2u);
    EXPECT_EQ(strip->GetSubMesh(1).topology, kPrimitiveLineStrip);
    EXPECT_EQ(strip->GetSubMesh(1).indexCount, 3u);
    // The second sub-mesh's indices follow the first's unchanged, since both count from the same
    // first vertex.
    EXPECT_EQ(Indices(*strip), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3, 0, 1, 3}));
    // The bounds of the file win over the shape's own: the positions alone would give an extent of
    // (0.5, 0.5, 0.25), not (2, 2, 2).
    EXPECT_EQ(strip->GetBounds(), AABB(Vector3f(0.5f, 0.5f, 0.25f), Vector3f(2, 2, 2)));
    uint32_t stride = 0;
    // Byte 3 of the last vertex's colour is its alpha, the one alpha in the file that is not 255.
    EXPECT_EQ(strip->GetVertexData().GetChannelData(kShaderChannelColor, 3, stride)[3], 128);

    // The compressed copy comes back quantised: positions within a step of
    // 16 bits, the same topology and indices.
    EXPECT_EQ(packed->m_MeshCompression, 2);
    EXPECT_EQ(Indices(*packed), Indices(*strip));
    EXPECT_EQ(packed->GetSubMesh(1).topology, kPrimitiveLineStrip);
    for (size_t v = 0; v < 4; ++v)
    {
        // A 16-bit step over a range of 0 to 1 is about 1.5e-5, so the tolerance of 1e-4 allows a
        // few steps but no coarser packing.
        EXPECT_NEAR(Positions(*packed)[v].x, Positions(*strip)[v].x, 1e-4f);
        EXPECT_NEAR(Positions(*packed)[v].z, Positions(*strip)[v].z, 1e-4f);
    }

    EXPECT_STREQ(box->GetName(), "Box");
    // Six faces with four corners of their own make 24 vertices, and two triangles per face make
    // 36 indices.
    EXPECT_EQ(box->GetVertexCount(), 24u);
    EXPECT_EQ(Indices(*box).size(), 36u);
    CleanupPersistentObjectLoader();
}

// Every primitive faces outwards in clockwise winding, as the engine draws
// front faces; the spheres lie around the unit sphere.
TEST_F(MeshContentTest, PrimitivesHaveTheirShapes)
{
    struct Row
    {
        const char* name;
        uint32_t vertices;
        uint32_t indices;
        Vector3f interior;  // a point inside (for the quad: behind its face)
        // A zero extent marks a shape that is checked by the distance of its faces from the origin
        // instead of by its box.
        AABB bounds;
    };
    // The counts follow from the shapes. The icosphere has 20 * 16 = 320 triangles, hence 960
    // indices, and shares its corners, hence 162 vertices. The pyramid has 4 base corners and 4
    // sides of 3, hence 16 vertices. The plane is a grid of 10 x 10 cells with 11 x 11 vertices,
    // hence 100 * 2 * 3 = 600 indices.
    const Row rows[] = {
        {"cube", 24, 36, Vector3f::zero, AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f))},
        {"quad", 4, 6, Vector3f(0, 0, 1), AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0))},
        {"icosahedron", 12, 60, Vector3f::zero, AABB()},
        {"icosphere", 162, 960, Vector3f::zero, AABB()},
        {"pyramid", 16, 18, Vector3f(0, 0, 0.75f), AABB(Vector3f(0, 0, 0.5f), Vector3f(1, 1, 0.5f))},
        {"plane", 121, 600, Vector3f(0, -1, 0), AABB(Vector3f::zero, Vector3f(5, 0, 5))},
    };
    for (const Row& row : rows)
    {
        Mesh& mesh = MakeMesh();
        ASSERT_TRUE(BuildPrimitiveMesh(row.name, mesh)) << row.name;
        EXPECT_EQ(mesh.GetVertexCount(), row.vertices) << row.name;
        const std::vector<uint16_t> indices = Indices(mesh);
        EXPECT_EQ(indices.size(), row.indices) << row.name;
        const std::vector<Vector3f> p = Positions(mesh);
        float nearestPlane = 1e9f;
        // Adding 2 to the index, rather than subtracting from the unsigned size, keeps the
        // condition right for an empty list too.
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const Vector3f& a = p[indices[i]];
            // The cross product gives the side the winding faces, and a - interior points from the
            // inside to the triangle. For the quad, a.z - 1 is -1, so its normal must point along
            // negative z. A triangle without area gives a zero product and fails as well.
            const Vector3f facing = Cross(p[indices[i + 1]] - a, p[indices[i + 2]] - a);
            EXPECT_GT(Dot(facing, a - row.interior), 0.0f) << row.name << " triangle " << i / 3;
            // With a unit normal this is the distance of the triangle's plane from the origin; the
            // smallest over the mesh is kept.
            nearestPlane = std::min(nearestPlane, Dot(Normalize(facing), a));
        }
        if (row.bounds.m_Extent != Vector3f::zero)
        {
            EXPECT_TRUE(CompareApproximately(mesh.GetBounds().m_Center, row.bounds.m_Center, 1e-6f)) << row.name;
            EXPECT_TRUE(CompareApproximately(mesh.GetBounds().m_Extent, row.bounds.m_Extent, 1e-6f)) << row.name;
        }
        else
        {
            // The nearest face just touches the unit sphere, so no face cuts into it. A shape with
            // its corners on the sphere would come out below 1.
            EXPECT_NEAR(nearestPlane, 1.0f, 1e-5f) << row.name;
        }
    }
    EXPECT_FALSE(BuildPrimitiveMesh("torus", MakeMesh()));
}

TEST_F(MeshContentTest, MeshFileErrorsAreNamed)
{
    // Members without the enclosing braces, so each case can join them with its own faulty part
    // into one file that is otherwise valid.
    const std::string tri = R"("positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]])";
    const std::string one = R"("subMeshes": [{"topology": "triangles", "indices": [0, 1, 2]}])";
    struct Case
    {
        const char* name;
        // The keys that object M gets besides its name, and below it the text of Meshes/M.json,
        // which is written even for the cases that name another file or a primitive.
        std::string object;
        std::string file;
        const char* expected;
    };
    // The limits are probed one step past: index 3 with three positions, whose valid indices are 0
    // to 2, a colour of 256, and compression 4. For rows of different widths the first row sets
    // the width, so the three numbers of uv[1] are at fault. "not JSON" names no expected text.
    const Case cases[] = {
        {"unknown key", R"("mesh": "Meshes/M.json")", "{" + tri + ", " + one + R"(, "weights": []})",
         "Meshes/M.json: weights: unknown key"},
        {"no sub-meshes", R"("mesh": "Meshes/M.json")", "{" + tri + "}",
         "Meshes/M.json: (file): needs \"positions\" and \"subMeshes\""},
        {"a short row", R"("mesh": "Meshes/M.json")",
         R"({"positions": [[0, 0, 0], [1, 0]], "subMeshes": [{"topology": "points", "indices": []}]})",
         "Meshes/M.json: positions[1]: expected 3 numbers"},
        {"rows of different widths", R"("mesh": "Meshes/M.json")",
         "{" + tri + ", " + one + R"(, "uv": [[0, 0], [1, 0, 0], [0, 1]]})",
         "Meshes/M.json: uv[1]: expected 2 numbers, as in the first row"},
        {"a count that is not the vertex count", R"("mesh": "Meshes/M.json")",
         "{" + tri + ", " + one + R"(, "normals": [[0, 0, 1]]})",
         "Meshes/M.json: normals: expected one row per position (3)"},
        {"a colour out of range", R"("mesh": "Meshes/M.json")",
         "{" + tri + ", " + one + R"(, "colors": [[0, 0, 0, 256], [0, 0, 0, 0], [0, 0, 0, 0]]})",
         "Meshes/M.json: colors: expected whole numbers from 0 to 255"},
        {"an index past the positions", R"("mesh": "Meshes/M.json")",
         "{" + tri + R"(, "subMeshes": [{"topology": "triangles", "indices": [0, 1, 3]}]})",
         "Meshes/M.json: subMeshes[0].indices: expected indices below the vertex count 3"},
        {"an unknown topology", R"("mesh": "Meshes/M.json")",
         "{" + tri + R"(, "subMeshes": [{"topology": "fans", "indices": [0, 1, 2]}]})",
         "Meshes/M.json: subMeshes[0].topology: unknown topology \"fans\""},
        {"a partial triangle", R"("mesh": "Meshes/M.json")",
         "{" + tri + R"(, "subMeshes": [{"topology": "triangles", "indices": [0, 1]}]})",
         "Meshes/M.json: subMeshes[0].indices: a triangle list needs a multiple of 3 indices"},
        {"a compression level out of range", R"("mesh": "Meshes/M.json")",
         "{" + tri + ", " + one + R"(, "compression": 4})",
         "Meshes/M.json: compression: expected an integer from 0 to 3"},
        {"bad bounds", R"("mesh": "Meshes/M.json")", "{" + tri + ", " + one + R"(, "bounds": {"center": [0, 0]}})",
         "Meshes/M.json: bounds: expected {\"center\": [x, y, z], \"extent\": [x, y, z]}"},
        {"not JSON", R"("mesh": "Meshes/M.json")", "{", nullptr},
        {"a missing file", R"("mesh": "Meshes/None.json")", "{}",
         "Meshes/None.json: (file): cannot be read: there is no such file"},
        {"a file outside the content", R"("mesh": "../M.json")", "{}",
         "Meshes.json: M.mesh: must name a file inside the content folder"},
        {"an unknown primitive", R"("primitive": "torus")", "{}",
         "Meshes.json: M.primitive: unknown primitive \"torus\""},
        {"not a mesh", R"("primitive": "cube", "class": "TextAsset")", "{}",
         "Meshes.json: M.primitive: only a Mesh is made from a mesh file or a primitive"},
        {"mesh and fields", R"("primitive": "cube", "fields": {})", "{}",
         "Meshes.json: M.primitive: must be a mesh file or a primitive name, and the object has no \"fields\""},
    };
    for (const Case& c : cases)
    {
        const fs::path assets = m_Folder / "assets";
        const fs::path out = m_Folder / "out";
        // All cases share these two folders, so both are emptied to keep files of the previous
        // case out. Removing a folder that does not exist yet is no error, which the first case
        // relies on.
        fs::remove_all(assets);
        fs::remove_all(out);
        WriteFile(assets / "Build.json", R"({"files": [{"output": "meshes.assets", "content": "Meshes.json"}]})");
        std::string object = R"({"name": "M", )" + c.object;
        // Only the case that tests a wrong class brings its own; adding the key there too would
        // give the object two.
        if (c.object.find("\"class\"") == std::string::npos)
            object += R"(, "class": "Mesh")";
        // The object's closing brace is added here, after the optional class.
        WriteFile(assets / "Meshes.json", R"({"objects": [)" + object + "}]}");
        WriteFile(assets / "Meshes/M.json", c.file);
        ExpectBuildFailure(c.name, assets, out, c.expected);
    }
}
}  // namespace mesh_content_tests
