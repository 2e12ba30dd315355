#pragma once
// LinkReport: one problem of a link shown to the player (the base of every
// report), kept by the world's LinkValidator. Reports are matched by class
// (two reports are of one kind when their classes are the same; subclasses
// are not folded together) and by subject, usually a Station.
//
// Life: made inactive and unstarted; Start makes it active and started with
// its delay counting; Stop clears both and tells the subclass (OnStopped).
// The marker the report shows on the map and the HUD item it highlights
// join with the showing of reports.
//
// Reports of the network model: StationSlotReport (a station cannot take
// the link in the slot and lane it needs), CrossingReport (the link crosses
// water and the stock has no crossing; HUD item 7), SpotReport (a problem
// at a point of the link). Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class Station;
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

    // Nothing when already started.
    void Start();
    void Stop(quarn::Ref<WorldController> world);
    // Takes the other report's subject and point.
    void CopyFrom(quarn::Ref<LinkReport> other);
    // Moves the report's marker to GetPoint; a report shows no marker yet
    // (markers join with the showing of reports), so nothing moves.
    void UpdateMarkerPosition() {}

    quarn::Ref<Link> GetLink() { return link; }
    void SetLink(quarn::Ref<Link> value) { link = value; }
    bool IsActive() { return active; }
    void SetActive(bool value) { active = value; }
    bool IsStarted() { return started; }
    quarn::Ref<quarn::Object> GetSubject() { return subject; }
    float GetDelay() { return delay; }
    float GetTimer() { return timer; }
    std::int32_t GetHudItem() { return hudItem; }

    // Described in LinkReport.cpp.
    QUARN_CLASS("Game", LinkReport, quarn::Object);
};

class StationSlotReport final : public LinkReport
{
public:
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

}  // namespace Game
