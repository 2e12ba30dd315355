#pragma once
// RenderingCommandBuffer: a recorded list of rendering commands (the stream
// format is CommandBufferFormat.h) that a camera replays at one of its
// rendering events, any number of times.
//
// Contract:
// - Thread-shared: the count starts at 1 (the creator's); holders release
//   with ReleaseSharedObjectVirtual, and the last one destroys the buffer.
// - A writer appends whole commands to the stream and counts the commands
//   that take a render node (the table's column); per-draw sheets are added
//   with AddPerDrawSheet, which takes one reference of its own and gives it
//   back with ReleaseSharedObject and the sheet's own label: sheets are made
//   with OMBRA_NEW(ShaderPropertySheet, label)(label).
// - Execute runs on the main thread inside a camera's rendering. It leaves
//   what the commands set for the shaders (globals, keywords, temporaries)
//   in effect and puts back the device state it disturbed. From the first
//   execution on the buffer holds frame resources (temporaries from the
//   pool, references of material data) until ReleaseFrameResources, which
//   the camera runs after it has rendered; several executions before one
//   clean-up accumulate them.
// - Copy only while idle (no frame resources held).
// - Stream data is read in place. Sizes, counts and indices in it are
//   checked before use: a command that does not fit the used size, or that
//   names an unknown id, stops the execution with the unknown-command
//   report; the end of execution still runs.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/MeshRendering/CommandBuffers/CommandBufferFormat.h"

class RenderNodeAppendQueue;
class RenderTexture;
class Texture;
class ShaderPropertySheet;
class SharedMaterialData;
class Material;
struct ShaderPassState;

// A temporary render texture a GetTempRT command registered under its
// property id.
struct TempRTEntry
{
    std::int32_t propertyID = -1;
    RenderTexture* texture = nullptr;
};
using TempRTList = dynamic_array<TempRTEntry>;

// Gives every texture of the list back to the temporary pool, in order, and
// leaves the list empty with its storage freed.
void ReleaseTempRenderTextures(TempRTList& list);

using CommandStream = dynamic_array<std::uint8_t, 64>;

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    RenderingCommandBuffer();
    // Count 1; its own copy of the stream, the node count, the per-draw
    // sheets (one more reference each) and the name; no frame resources (no
    // temporaries, no material data, no active list) and an empty built-in
    // texture table.
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;
    // Clear, then frees the storage. Releases neither temporaries nor
    // material data: the frame's clean-up has done that.
    ~RenderingCommandBuffer() override;

    // --- recording -------------------------------------------------------------------
    CommandStream& GetStream() { return m_Stream; }
    const CommandStream& GetStream() const { return m_Stream; }
    std::uint32_t GetRenderNodeCount() const { return m_RenderNodeCount; }
    void SetRenderNodeCount(std::uint32_t count) { m_RenderNodeCount = count; }
    // Keeps one reference of the sheet; answers its index for the draws.
    int AddPerDrawSheet(ShaderPropertySheet* sheet);
    int GetPerDrawSheetCount() const { return int(m_PerDrawSheets.size()); }
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }

    // Empties the stream and the node count and releases the per-draw
    // sheets; the acquired-material and temporary lists stay.
    void Clear();

    // --- execution ---------------------------------------------------------------------
    // Runs the stream against the process-wide device, the current camera,
    // the pass state and the camera's node queue.
    void Execute(ShaderPassState& state, RenderNodeAppendQueue& queue);
    // Returns the temporaries to the pool, unsets the active list and drops
    // the acquired material data.
    void ReleaseFrameResources();

    // One new reference of the material's shared data, held until the
    // frame's clean-up; null for a null material.
    SharedMaterialData* AcquireMaterialData(Material* material);
    // The first temporary registered under the id during execution, or null.
    // Outside execution it reports that the buffer is not set up.
    RenderTexture* FindTempRT(std::int32_t propertyID);
    // Resolves a reference's type and property id. `texture` holds the
    // caller's preset (the object of the instance id, or null) and receives
    // the result; false (reported once) when a built-in or temporary texture
    // is missing.
    bool GetTextureFromRef(std::int32_t type, std::int32_t propertyID, const char* commandName, Texture*& texture);

    // --- inspection ----------------------------------------------------------------------
    const TempRTList& GetOwnTempRTs() const { return m_OwnTempRTs; }
    bool HasActiveTempRTs() const { return m_ActiveTempRTs != nullptr; }
    int GetAcquiredMaterialCount() const { return int(m_AcquiredMaterials.size()); }
    ShaderPropertySheet* GetPerDrawSheet(int index) const;

private:
    friend class CommandBufferExecution;

    void ReleasePerDrawSheets();

    CommandStream m_Stream;
    std::uint32_t m_RenderNodeCount = 0;
    dynamic_array<ShaderPropertySheet*> m_PerDrawSheets;
    dynamic_array<SharedMaterialData*> m_AcquiredMaterials;
    RenderTexture* m_BuiltinTextures[kBuiltinTargetCount] = {};
    TempRTList m_OwnTempRTs;
    TempRTList* m_ActiveTempRTs = nullptr;
    core::string m_Name;
};
