#pragma once
// StationFlash: the flash of a line's colour at a station the player taps
// while drawing (touch builds only): a disc that grows and fades out as the
// line reaches the station (Play), or closes in as it leaves (PlayOut).
//
// - One disc node, made on the first play (the shape library's unit circle
//   on the flash draw layer), reused by every play; each play stops the one
//   before, puts the disc at the station in the line's colour in the map
//   view's effects layer and runs a timeline of 0.8 s; when the timeline
//   completes, the disc leaves the map.
// - Sizes are on screen: s = 18 / the world's zoom (a zoom of 0 counts as 1).
// Main thread only.

#include "Game/UI/Tween/TweenFlow.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MeshObjectNode;
class Station;
class TransitLine;

class StationFlash final : public quarn::Object
{
public:
    static constexpr float kDuration = 0.8f;
    static constexpr float kSizeOnScreen = 18.0f;
    static constexpr std::int32_t kStartAlpha = 155;

    quarn::Ref<MeshObjectNode> flashNode;
    quarn::Ref<TweenFlow> timeline;

    // Grows from scale 1 to 8 s, alpha 155 to 0.
    void Play(quarn::Ref<Station> station, quarn::Ref<TransitLine> line);
    // Closes from scale 10 s to 1, alpha 1 to 155.
    void PlayOut(quarn::Ref<Station> station, quarn::Ref<TransitLine> line);
    // The disc leaves the map; a running timeline stops.
    void Detach();
    quarn::Ref<MeshObjectNode> GetNode() { return flashNode; }
    bool IsPlaying() { return bool(timeline); }

    // Described in StationFlash.cpp.
    QUARN_CLASS("Game", StationFlash, quarn::Object);

private:
    // Stops the running timeline and places the disc; returns s.
    float Prepare(const quarn::Ref<Station>& station, const quarn::Ref<TransitLine>& line);
    void Run(float scale, std::int32_t scaleEase, std::int32_t alpha, std::int32_t alphaEase);
    void StopTimeline();
};

}  // namespace Game
