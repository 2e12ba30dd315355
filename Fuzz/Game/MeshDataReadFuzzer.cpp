// libFuzzer target over the binary form of the game's vector meshes
// (MeshData::Read). Whatever the bytes, Read either refuses them (a report
// and no mesh) or gives a mesh whose every index names one of its vertices;
// a mesh it gives is written back and must then read and write the same
// bytes again (the first write may differ: it always stores normals and
// alphas). The seeds in Corpus/MeshDataRead were written by MeshData::Write.

#include "Fuzz/Game/BinaryFormFuzzSupport.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"

namespace mesh_data_read_fuzzer
{

constexpr const char* kTarget = "MeshDataReadFuzzer";

quarn::Ref<Game::MeshData> ReadFrom(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
{
    return Game::MeshData::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzz::StartRuntime();
    Game::FacetType::InitBuiltIns();

    quarn::Ref<Game::MeshData> mesh = ReadFrom(GameFuzz::BytesOf(data, size));
    if (!mesh)
        return 0;

    const std::int32_t vertices = mesh->GetPositions()->Length();
    if (mesh->GetNormals()->Length() != vertices || mesh->GetAlphas()->Length() != vertices)
        GameFuzz::Fail(kTarget, "the vertex arrays differ in length");
    for (std::int32_t index : *mesh->GetIndices())
        if (index < 0 || index >= vertices)
            GameFuzz::Fail(kTarget, "an index outside the vertices");
    mesh->GetPrimitiveCount();
    if (vertices > 0)
        mesh->GetBounds();

    quarn::Ref<quarn::Array<std::uint8_t>> first = GameFuzz::Written(mesh);
    quarn::Ref<Game::MeshData> again = ReadFrom(first);
    if (!again)
        GameFuzz::Fail(kTarget, "a written mesh does not read back");
    if (!GameFuzz::SameBytes(first, GameFuzz::Written(again)))
        GameFuzz::Fail(kTarget, "a written mesh reads back to other bytes");
    return 0;
}

}  // namespace mesh_data_read_fuzzer
