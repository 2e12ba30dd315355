#pragma once
// LineRenderer: the renderer (kind 6) that draws a polyline through its
// positions as a ribbon of triangles, widened across the line, with mitred
// or rounded corners, rounded caps, an optional loop, width and colour along
// the line, facing the camera or lying in the transform's plane.
//
// Contract:
// - The positions and the shape parameters are counted blocks shared with
//   the geometry jobs of the frame. Every writer (the setters below, the
//   stored form, CheckConsistency, Reset) makes the block unique first, so a
//   job never sees its input change; the jobs hold their own counts and drop
//   them when they end, so a destroyed renderer's blocks live until then.
// - No mesh is kept. After a camera culls, PrepareGeometry builds the
//   visible lines' strips on jobs straight into one chunk of the device's
//   dynamic buffer; a line keeps that chunk for later draws of the same
//   frame while the camera's matrices, culling mask and the position count
//   stay the same. A chunk of an earlier frame is never drawn or reused.
// - Bounds depend only on the positions, the space they are in and the
//   width multiplier; they follow through the renderer-kind table (the
//   width and colour setters leave them alone).
// - Main thread only, except the strip jobs (which read only their own
//   counted blocks) and the node preparation on jobs (which reads).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/MeshRendering/LineRenderer/LineParameters.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"

class Camera;

class LineRenderer final : public Renderer
{
public:
    OMBRA_OBJECT_CLASS(LineRenderer, Renderer)

    // The counted positions block.
    class LinePoints : public SharedObject
    {
    public:
        explicit LinePoints(MemoryLabel label) : positions(label), m_Label(label) {}
        LinePoints(const LinePoints& other, MemoryLabel label) : positions(label), m_Label(label)
        {
            positions.assign(other.positions.begin(), other.positions.end());
        }
        MemoryLabel GetMemoryLabel() const { return m_Label; }

        dynamic_array<Vector3f> positions;

    private:
        MemoryLabel m_Label;
    };

    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    // --- Object slots --------------------------------------------------------------------------
    // Registers as every renderer does, then asks for the bounds.
    void AwakeFromLoad(int awakeMode) override;
    // A negative (or not-a-number) width multiplier becomes 0; corner and cap
    // vertex counts are kept within 0..90.
    void CheckConsistency() override;
    // World space, the positions (0, 0, 0) and (0, 0, 1), default parameters.
    // The loop flag stays.
    void Reset() override;

    // --- BaseRenderer ------------------------------------------------------------------------
    // No node below 2 positions; otherwise the common node with the line's
    // geometry record and the line draws.
    int AddAsRenderNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread) override;

    // --- what scripts set ----------------------------------------------------------------------
    // A negative count is reported and taken as 0; new positions are (0, 0, 0).
    void SetPositionCount(int count);
    // An index out of range is reported and changes nothing.
    void SetPosition(int index, const Vector3f& position);
    void SetUseWorldSpace(bool useWorldSpace);
    void SetLoop(bool loop) { m_Loop = loop; }
    // The first key of the width curve (an empty curve gets one at time 0).
    void SetStartWidth(float width);
    // The last key of the width curve; a curve of one key gets a second at time 1.
    void SetEndWidth(float width);
    // The colour as bytes (clamped) and back, into the gradient's first key.
    void SetStartColor(const ColorRGBAf& color);
    // The same into the last keys; lists of one key get a second at the end.
    void SetEndColor(const ColorRGBAf& color);

    // --- reading ---------------------------------------------------------------------------------
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    bool GetLoop() const { return m_Loop; }
    int GetPositionCount() const { return int(m_Points->positions.size()); }
    const Vector3f& GetPosition(int index) const { return m_Points->positions[size_t(index)]; }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Points->positions; }
    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The parameters to change: made unique first.
    LineParameters& GetWritableParameters();
    dynamic_array<Vector3f>& GetWritablePositions();
    // The blocks themselves (tests: sharing and the jobs' counts).
    const LineParameters* GetParametersBlock() const { return m_Parameters; }
    const LinePoints* GetPointsBlock() const { return m_Points; }

    // --- the geometry of the last camera ---------------------------------------------------------
    const DynamicVBOChunk& GetGeometryChunk() const { return m_GeometryChunk; }
    uint32_t GetVertexByteOffset() const { return m_VertexOffset; }
    // The vertices written into the chunk for this line.
    uint32_t GetGeometryVertexCount() const { return m_CachedVertexCount; }

    // After a camera culled: builds the strips of the visible lines whose
    // geometry of this frame does not fit the camera (the per-kind callback).
    static void PrepareGeometry(Renderer* const* renderers, size_t count, Camera& camera,
                                const Matrix4x4f& worldToCamera);
    // The transform update of kind 6: bounds from the positions.
    static void UpdateBounds(RendererTransformJobData& data, const TransformEntryRef* refs, int count);

    static void InitializeClass();
    static void CleanupClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(LineRenderer)

private:
    LinePoints& GetWritablePoints();
    // The world and local bounds of the current positions under `world`.
    void ComputeBounds(const Matrix4x4f& world, AABB& worldBounds, AABB& localBounds) const;
    // The line's geometry matches this camera and frame.
    bool HasCurrentGeometry(const Matrix4x4f& worldToCamera, const Matrix4x4f& projection, uint32_t cullingMask) const;

    bool m_UseWorldSpace = false;
    bool m_Loop = false;
    LineParameters* m_Parameters = nullptr;
    LinePoints* m_Points = nullptr;
    DynamicVBOChunk m_GeometryChunk;
    uint32_t m_VertexOffset = 0;
    Matrix4x4f m_CachedWorldToCamera = Matrix4x4f::identity;
    Matrix4x4f m_CachedProjection = Matrix4x4f::identity;
    uint32_t m_CachedPositionCount = 0;
    uint32_t m_CachedCullingMask = 0;
    uint32_t m_CachedVertexCount = 0;
};

// Node preparation of kind 6: on a job (prepare) and on the main thread
// (flatten, for deferred items).
void PrepareLineRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count);
int FlattenLineRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count,
                           uint32_t outputIndex);
