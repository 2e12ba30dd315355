/*
 * Turns a path and its style numbers into the common starting point of a stroke: two side offsets,
 * the closed and fading flags, and the segments still visible.
 */
#include "Game/Scene2D/Geometry/StrokeBuilder.h"

#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"

namespace Game
{

stroke::Setup stroke::Prepare(const quarn::Ref<PointPath>& path, std::int32_t alignment, float width, float fadeStart,
                              float fadeLength, float start)
{
    if (!path)
        quarn::Throw<quarn::NullReferenceException>();
    Setup setup;
    setup.low = alignment == 0 ? -width : alignment == 2 ? -width / 2.0f : 0.0f;
    setup.high = alignment == 1 ? width : alignment == 2 ? width / 2.0f : 0.0f;
    setup.closed = path->get_Closed();
    setup.fading = fadeStart >= 0.0f && !setup.closed;
    float visible = -1.0f;
    if (setup.fading)
    {
        visible = fadeStart + fadeLength - start;
        if (visible <= 0.0f)
            return setup;
    }
    // With fadeStart 10, fadeLength 5 and start 12, the path is cut 3 units from its first point
    // and the split falls at -2; without a fade the length stays -1 and nothing is cut.
    quarn::Ref<SegmentList> list = path->ToSegments(visible, fadeStart - start);
    if (list->get_Count() > 0)
        setup.segments = list;
    return setup;
}

void StrokeBuilder::QuarnDescribe(quarn::ClassBuilder<StrokeBuilder>& quarnBuilder)
{
    QUARN_METHOD(BuildStroke);
}

}  // namespace Game

QUARN_DEFINE(Game::StrokeBuilder);
