// libFuzzer target over the binary form of the game's vector meshes
// (MeshData::Read). Whatever the bytes, Read either refuses them (a report
// and no mesh) or gives a mesh whose every index names one of its vertices;
// a mesh it gives is written back and must then read and write the same
// bytes again (the first write may differ: it always stores normals and
// alphas). The seeds in Corpus/MeshDataRead were written by MeshData::Write.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game/Scene2D/FacetType.h"
#include "Game/Scene2D/MeshData.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"

namespace
{

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "MeshDataReadFuzzer: %s\n", what);
    std::abort();
}

// The refusals are the expected outcome: the log goes nowhere.
void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}

quarn::Ref<quarn::Array<std::uint8_t>> Written(const quarn::Ref<Game::MeshData>& mesh)
{
    auto stream = quarn::New<quarn::MemoryStream>();
    mesh->Write(quarn::New<quarn::BinaryWriter>(stream));
    return stream->ToArray();
}

quarn::Ref<Game::MeshData> ReadFrom(const quarn::Ref<quarn::Array<std::uint8_t>>& bytes)
{
    return Game::MeshData::Read(quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(bytes, false)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Started = [] {
        quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        Game::FacetType::InitBuiltIns();
        return true;
    }();
    (void)s_Started;

    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(size));
    if (size != 0)
        std::memcpy(bytes->Data(), data, size);
    quarn::Ref<Game::MeshData> mesh = ReadFrom(bytes);
    if (!mesh)
        return 0;

    const std::int32_t vertices = mesh->GetPositions()->Length();
    if (mesh->GetNormals()->Length() != vertices || mesh->GetAlphas()->Length() != vertices)
        Fail("the vertex arrays differ in length");
    for (std::int32_t index : *mesh->GetIndices())
        if (index < 0 || index >= vertices)
            Fail("an index outside the vertices");
    mesh->GetPrimitiveCount();
    if (vertices > 0)
        mesh->GetBounds();

    quarn::Ref<quarn::Array<std::uint8_t>> first = Written(mesh);
    quarn::Ref<Game::MeshData> again = ReadFrom(first);
    if (!again)
        Fail("a written mesh does not read back");
    quarn::Ref<quarn::Array<std::uint8_t>> second = Written(again);
    if (first->Length() != second->Length() ||
        std::memcmp(first->Data(), second->Data(), static_cast<std::size_t>(first->Length())) != 0)
        Fail("a written mesh reads back to other bytes");
    return 0;
}
