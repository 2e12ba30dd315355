#pragma once
// The motion-vector pass: screen-space motion rendered into the camera's
// temporary motion-vector texture, published to shaders as
// "_CameraMotionVectorsTexture". First the motion the camera alone causes
// (one viewport quad), then per-object motion of the opaque renderers that
// moved or must always be drawn, with each renderer's previous world matrix,
// sorted on a job and drawn in parts through the device's scratch execution.
//
// Contract:
// - RenderMotionVectors runs on the main thread inside the camera's render,
//   after the opaque geometry and the skybox. It draws only when the camera's
//   depth-texture mode has both the depth (bit 0) and the motion-vector
//   (bit 2) bits, the graphics settings' motion-vector shader resolves and is
//   supported with at least 3 passes in its active subshader, one of them of
//   the motion-vector light mode, and the device renders to RGHalf textures.
//   Every unmet condition ends the pass silently.
// - Pass 1 of the shader draws the camera's motion over a target's own depth,
//   pass 2 over the depth the pass makes itself (screen or multisampled
//   targets); objects draw with the first motion-vector pass, or with their
//   own shader's when it has one.
// - The loop object is reference counted: the creator, the sort job and each
//   draw part hold it; the parts read only their record range, the loop's
//   copy of the opaque list, the context's renderers and their own scratch.
//
// Sections: records and the loop; the pass; the order of records.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

class Camera;
class Shader;
class SharedMaterialData;
namespace ShaderLab
{
class Pass;
}

// Bit 9 of a renderer's flags: the renderer supplies its own last-position
// data (no renderer of this engine sets it). Bits 10-11: its motion-vector
// mode.
inline constexpr std::uint32_t kRendererOwnMotionDataBit = 1u << 9;
inline constexpr int kRendererMotionVectorsShift = 10;
enum MotionVectorMode : int
{
    kMotionVectorsCameraOnly = 0,
    kMotionVectorsPerObject = 1,
    kMotionVectorsForceNoMotion = 2,
};

// --- Records and the loop ---------------------------------------------------------------------------

struct MotionVectorRecord
{
    SharedMaterialData* materialData = nullptr;
    Shader* shader = nullptr;
    ShaderLab::Pass* pass = nullptr;
    std::int32_t passIndex = 0;
    std::int32_t itemIndex = 0;  // into the loop's copy of the opaque list
    Matrix4x4f previousVP;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredVP;
};

class MotionVectorRenderLoop final : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes over one reference of the shared material data (null: none).
    MotionVectorRenderLoop(RenderLoopContext& context, SharedMaterialData* materialData);
    ~MotionVectorRenderLoop() override;

    RenderLoopContext* context = nullptr;  // not counted: the render outlives the loop's parts
    dynamic_array<DrawItem> items;
    dynamic_array<MotionVectorRecord> records;
    SharedMaterialData* materialData = nullptr;  // one reference
    JobFence sortFence;
};

class MotionVectorRenderLoopScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    MotionVectorRenderLoopScratch(MotionVectorRenderLoop& loop, const ShaderPassState& passContext);
    ~MotionVectorRenderLoopScratch() override;
    // Drops the loop reference.
    void Finish() override;

    ShaderPassState passContext;  // a private copy of the caller's
    MotionVectorRenderLoop* loop = nullptr;
    std::uint32_t firstRecord = 0;
    std::uint32_t endRecord = 0;
    int queueRangeStart = 0;
    int queueRangeEnd = 2501;
};

// --- The pass ----------------------------------------------------------------------------------------

void RenderMotionVectors(RenderLoopContext& context);
bool AreMotionVectorsSupported();
// The camera's projection as the device takes it, times its world-to-camera
// matrix (no jitter is ever applied in this engine).
Matrix4x4f GetNonJitteredViewProjection(const Camera& camera);

// Whether a renderer gets a per-object record: never in mode 0; at once with
// its own motion data or when its shader has a motion-vector pass; otherwise
// when it moved (any element of its world matrix differs by more than 1e-5),
// or in mode 2 always.
bool NeedsMotionVectorRecord(const VisibleRenderer& renderer, bool shaderHasMotionPass);
// The first pass of the subshader with the motion-vector light mode, and its
// index; null when there is none.
ShaderLab::Pass* FindMotionVectorPass(const Shader& shader, int subShaderIndex, int& passIndex);
// The parts the records are drawn in: as many as the job queue has workers
// (one below 2), each at least 128 records; at least one part.
int CalculateMotionVectorPartSize(int recordCount, int workerCount);

// --- The order of records -----------------------------------------------------------------------------

// True when record a draws before b: by their draw items' sort group,
// queue, top byte of the sort distance, static-batch word (larger first),
// sort distance (larger first), the renderers' tie value (larger first),
// then the item index.
bool CompareMotionVectorRecords(const MotionVectorRenderLoop& loop, const MotionVectorRecord& a,
                                const MotionVectorRecord& b);
