#pragma once
// PointPath: the outline type of the scene graph's vector drawing, an ordered
// list of 2-D points that is open or closed (the last point connecting back
// to the first). Shapes, line views and icons build paths point by point
// (straight points, circles, arcs, rounded octilinear corners), then turn
// them into meshes by filling (CreateFill) or stroking them (CreateStroke
// with a StrokeBuilder: ShapeParams or DashParams). Paths are also cut into
// segments for dashed and faded strokes, triangulated, and stored in map
// assets in a small binary form.
//
// Contract:
// - A plain value owned by whoever builds it; main thread only.
// - GetPoint of an open path takes the index as it is; of a closed path it
//   wraps once: (index + count) mod count, so -1 is the last point and count
//   the first. An index still outside raises ArgumentOutOfRangeException;
//   GetPoint on an empty closed path raises IndexOutOfRangeException.
// - Circles and arcs take their point count from g_CircleBaseSegments (the
//   framework's circle detail, 32 points a full circle until the game sets
//   it) times the call's detail factor. AddArc needs a finite detail above 0
//   (ArgumentOutOfRangeException otherwise) and counts its steps, so a full
//   turn without its end point has exactly g_CircleBaseSegments × detail
//   points.
// - ToSegments fills and returns the one class-wide SegmentList: its
//   contents are valid only until the next ToSegments. Whoever walks it
//   holds it (SegmentList::Hold) meanwhile; a ToSegments while it is held
//   is reported (Debug.LogError) in builds with the debug assertions.
// - Fewer points than an operation needs (two for a stroke, three for a
//   fill or the triangles) are a failed DebugLog assertion and the operation
//   goes on; a fill or triangle list that cannot be triangulated is null.
// - Read refuses (reports through Debug.LogError, returns null) a negative
//   point count, a count larger than the bytes left, and data that ends
//   early; nothing is sized before the count is checked.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// The points of a full circle at detail 1, for every circle and arc the 2-D
// framework builds. The game passes its tuning value in by naming this very
// variable (GameTuning::CircleSegments), which its display resize step and
// its high-resolution capture set.
inline std::int32_t g_CircleBaseSegments = 32;

class MeshData;
class Triangle2D;

// The segments of a path as ToSegments lays them out: an array that starts
// with 1024 entries and doubles when an addition finds it full, and the
// number in use. One instance serves every path (SegmentList::shared).
class SegmentList final : public quarn::Object
{
public:
    static constexpr std::int32_t kInitialCapacity = 1024;

    quarn::Ref<quarn::Array<Segment2D>> segments;
    std::int32_t count = 0;

    // The class-wide instance ToSegments fills, made on first use.
    static inline quarn::Ref<SegmentList> shared;
    // Whether a walker holds the shared list (checked by ToSegments).
    static inline bool held = false;

    SegmentList();

    static quarn::Ref<SegmentList> GetShared();

    std::int32_t get_Count() const { return count; }
    // The segment at index 0..count-1; ArgumentOutOfRangeException otherwise.
    Segment2D Get(std::int32_t index) const;
    void Add(Segment2D segment);
    void Clear() { count = 0; }

    // Marks the shared list as being walked for the lifetime of the scope.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        bool outer_;
    };

    QUARN_CLASS("Game", SegmentList, quarn::Object)
    {
        QUARN_FIELD(segments, quarn::FieldFlags::Private);
        QUARN_FIELD(count, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(shared, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(Get);
        QUARN_METHOD(Add);
        QUARN_METHOD(Clear);
    }
};

class PointPath final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using TriangleList = quarn::Ref<quarn::List<quarn::Ref<Triangle2D>>>;

    // Fill modes of CreateFill; any other value fans from the first point.
    static constexpr std::int32_t kFillFanFromFirst = 0;
    static constexpr std::int32_t kFillFanFromCentre = 1;
    static constexpr std::int32_t kFillTriangulated = 2;

    quarn::Ref<quarn::List<Vector2>> points;
    bool closed = false;

    explicit PointPath(bool isClosed);
    // count points at (0, 0).
    PointPath(std::int32_t count, bool isClosed);

    std::int32_t get_Count() { return points->Count(); }
    Vector2 GetPoint(std::int32_t index);
    bool get_Closed() const { return closed; }
    void set_Closed(bool value) { closed = value; }
    void AddPoint(float x, float y) { points->Add(Vector2(x, y)); }
    void SetPoint(std::int32_t index, float x, float y) { (*points)[index] = Vector2(x, y); }

    // ceil(CircleSegments × detail) points of the circle, the first at
    // (cx - r, cy), then clockwise in a y-up frame; none repeated at the end.
    void AddCircle(float cx, float cy, float radius, float detail);
    // The arc from start through sweep radians (clamped to ±6.2831855; a
    // negative sweep runs clockwise): the start point, the points every
    // 2 pi / (CircleSegments × detail) strictly before the end, and the end
    // point unless withoutEnd.
    void AddArc(bool withoutEnd, float cx, float cy, float radius, float start, float sweep, float detail);
    // Where incoming ends and outgoing starts: the joint itself when the two
    // run the same or opposite octilinear way, else an arc that rounds the
    // corner with at most radius (at most 0.4 of the shorter segment). False,
    // and nothing added, when the segments do not meet.
    bool AddRoundedCorner(Segment2D incoming, Segment2D outgoing, float radius);
    // The length from the first point to the last; a closed path's closing
    // segment is not counted.
    float GetLength();
    // The path as segments in the shared list. endDistance -1 (or a closed
    // path): every segment between successive distinct points, the closing
    // one included. Otherwise the open path cut endDistance along it, and
    // split at split when that lies inside a step and more than 0.1 after
    // its start; steps of about zero length are skipped.
    quarn::Ref<SegmentList> ToSegments(float endDistance, float split);

    // The mesh of the builder's band along the path (a StrokeBuilder; null
    // raises NullReferenceException), cut to clip when given (the outline
    // then follows the cut); null when the builder gives none.
    quarn::Ref<MeshData> CreateStroke(quarn::Ref<quarn::Object> builder, std::int32_t alignment, bool weld,
                                      const OmbraEngine::Rect* clip, bool outline, float start);
    // The welded triangle mesh that fills the path (fill modes above), cut
    // to clip when given; outline adds the anti-aliasing fringe. Still under
    // construction. Null when mode 2 cannot triangulate the path.
    quarn::Ref<MeshData> CreateFill(std::int32_t mode, const OmbraEngine::Rect* clip, bool outline);
    // The ear-clipping triangles of the path, null when it cannot be
    // triangulated.
    TriangleList GetTriangles();

    // int32 count, the closed flag as one byte, then count (x, y) float32 pairs.
    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<PointPath> Read(quarn::Ref<quarn::BinaryReader> reader);

    QUARN_CLASS("Game", PointPath, quarn::Object);
};

}  // namespace Game
