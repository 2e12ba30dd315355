#pragma once
// LinkReport: one problem of a link shown to the player (the base of every
// report), kept by the world's LinkValidator. Reports are matched by class
// (two reports are of one kind when their classes are the same; subclasses
// are not folded together) and by subject, usually a Station.
//
// Life: made inactive and unstarted; Start makes it active and started with
// its delay counting. Update (every frame, game time) counts the delay down;
// when it has run out the report is shown: a marker pops in at its point
// (alpha up to 255 over 0.25 s, scale 0 to 1 with a sine ease-in, out to 1.5
// by 0.32 s, elastic back to 1 by 0.82 s) and, with a HUD item, the item is
// highlighted and an event of kind 0x80000000 sounds, panned where the point
// lies on screen. Stop clears active and started, removes the marker and
// the highlight and tells the subclass (OnStopped).
//
// The marker is the HUD's (ReportMarkerHooks), the highlight the game's
// (GameControllerHooks, only for a world with a game), the event the sound
// director's (SoundHooks).
//
// Reports of the network model: StationSlotReport (a station cannot take
// the link in the slot and lane it needs), CrossingReport (the link crosses
// water and the stock has no crossing; HUD item 7), SpotReport (a problem
// at a point of the link); of the line editor: NoLineReport (a point where
// no line can start; HUD item 1) and RepeatedStationReport (a station the
// line already calls at). Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class MapTheme;
class Station;
class TimeStep;
class WorldController;

class LinkReport : public quarn::Object
{
public:
    quarn::Ref<quarn::Object> subject;
    float x = 0.0f;
    float y = 0.0f;
    bool active = false;
    bool started = false;
    float delay = 0.0f;
    float timer = -1.0f;
    quarn::Ref<quarn::Object> marker;
    std::int32_t hudItem = 0;
    float animTime = -1.0f;
    quarn::Ref<Link> link;

    LinkReport(quarn::Ref<quarn::Object> reportSubject, float px, float py, float reportDelay,
               std::int32_t reportHudItem);

    // The subject station's position when the subject is a station, else
    // (x, y).
    virtual OmbraEngine::Vector2 GetPoint();
    virtual void OnShown(quarn::Ref<WorldController> world) {}
    virtual void OnStopped(quarn::Ref<WorldController> world) {}
    // The marker, when shown, takes the theme's colours.
    virtual void ApplyTheme(quarn::Ref<MapTheme> theme);

    // Nothing when already started.
    void Start();
    void Stop(quarn::Ref<WorldController> world);
    // The delay has run out: the sound and the HUD item (with a HUD item),
    // the marker at scale 0 at the point, and the pop-in from its start.
    void Show(quarn::Ref<WorldController> world);
    // The frame's step (the game time that passed); false when the
    // validator should drop the report: a report never started while it is
    // inactive, a started one never.
    bool Update(quarn::Ref<WorldController> world, quarn::Ref<TimeStep> step);
    // Takes the other report's subject and point and moves the marker there.
    void CopyFrom(quarn::Ref<LinkReport> other);
    // Moves the marker (when there is one) to GetPoint.
    void UpdateMarkerPosition();
    // Takes the marker off the map.
    void RemoveMarker();

    quarn::Ref<Link> GetLink() { return link; }
    void SetLink(quarn::Ref<Link> value) { link = value; }
    bool IsActive() { return active; }
    void SetActive(bool value) { active = value; }
    bool IsStarted() { return started; }
    quarn::Ref<quarn::Object> GetSubject() { return subject; }
    float GetDelay() { return delay; }
    float GetTimer() { return timer; }
    std::int32_t GetHudItem() { return hudItem; }
    float GetAnimTime() { return animTime; }
    quarn::Ref<quarn::Object> GetMarker() { return marker; }

    // Described in LinkReport.cpp.
    QUARN_CLASS("Game", LinkReport, quarn::Object);
};

// The tip the game shows for a report about a station or a point stands
// (kTipOffsetX, kTipOffsetY) map units from the report's point.
class StationSlotReport final : public LinkReport
{
public:
    static constexpr float kTipOffsetX = 50.0f;
    static constexpr float kTipOffsetY = 20.0f;

    explicit StationSlotReport(quarn::Ref<Station> station);

    QUARN_CLASS("Game", StationSlotReport, LinkReport);
};

class CrossingReport final : public LinkReport
{
public:
    static constexpr std::int32_t kCrossingItem = 7;

    CrossingReport(float px, float py) : LinkReport(nullptr, px, py, 0.0f, kCrossingItem) {}

    QUARN_CLASS("Game", CrossingReport, LinkReport);
};

class SpotReport final : public LinkReport
{
public:
    SpotReport(float px, float py) : LinkReport(nullptr, px, py, 0.0f, 0) {}

    QUARN_CLASS("Game", SpotReport, LinkReport);
};

// The line editor's: a point where the player tried to draw without a line
// to draw it with.
class NoLineReport final : public LinkReport
{
public:
    static constexpr std::int32_t kLinesItem = 1;
    static constexpr float kTipOffsetX = 50.0f;
    static constexpr float kTipOffsetY = 20.0f;

    NoLineReport(float px, float py) : LinkReport(nullptr, px, py, 0.0f, kLinesItem) {}

    QUARN_CLASS("Game", NoLineReport, LinkReport);
};

// The line editor's: the line already calls at the station. A report about
// a station the validator does not count as another problem of the link
// (FindOtherReport).
//
// Its point lies on its link, d = min(0.4 L, kMaxPointDistance) from the
// link's end 0 (L the link's length), or L - d from end 0 when the station
// is at end 1, or is at neither end while end 1 has no station (the end
// that follows the finger). Without a link, or on a link without track
// pieces, it is the station's position.
class RepeatedStationReport final : public LinkReport
{
public:
    static constexpr float kPointFraction = 0.4f;
    static constexpr float kMaxPointDistance = 100.0f;

    explicit RepeatedStationReport(quarn::Ref<Station> station);

    OmbraEngine::Vector2 GetPoint() override;

    QUARN_CLASS("Game", RepeatedStationReport, LinkReport);
};

}  // namespace Game
