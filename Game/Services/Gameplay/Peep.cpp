/*
 * Runs a passenger: its figure, its animations, its waiting and travel record, and its claim on a
 * train. The constructor builds the shared tracks and the figure; after that, calls such as
 * StartAppear and React only set state, which Update turns into pose, scale and label frames each
 * step. The symbol is drawn through a batch supplied by the queue, so its position and rotation
 * are copied from the passenger whenever they change here. Times of -1 mean not running or not
 * set, for the wait, the deadline and the flip book. Claims are kept in step on both sides, here
 * and in the train's reservations.
 */
#include "Game/Services/Gameplay/Peep.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// ---- PeepRecord ---------------------------------------------------------------------------

bool PeepRecord::Write(Ref<quarn::BinaryWriter> writer)
{
    // Four values of 4 bytes, 16 in all, in the order Read takes them.
    writer->Write(id);
    writer->Write(symbol);
    writer->Write(seat);
    writer->Write(time);
    return true;
}

Ref<PeepRecord> PeepRecord::Read(Ref<quarn::BinaryReader> reader)
{
    try
    {
        // Each value is read into its own local because C++ does not fix the order in which call
        // arguments are evaluated; reading inside the call could swap the fields.
        const std::int32_t id = reader->ReadInt32();
        const std::int32_t symbol = reader->ReadInt32();
        const std::int32_t seat = reader->ReadInt32();
        const float time = reader->ReadSingle();
        return New<PeepRecord>(id, symbol, seat, time);
    }
    catch (const quarn::ManagedException& e)
    {
        // Only a short record is turned into null; other exceptions carry on to the caller. The
        // reader is left wherever the data ended.
        if (!e.Is<quarn::EndOfStreamException>())
            throw;
        OmbraEngine::Debug::LogError(quarn::Str("PeepRecord.Read: the data ends early; no passenger read"));
        return nullptr;
    }
}

// ---- Tracks -------------------------------------------------------------------------------

namespace
{

// One key of a track: its delay after the previous key, then the pose.
struct TrackKey
{
    float delay;
    float offsetX, offsetY;
    float rotation;
    float value;
};

// clang-format off
constexpr TrackKey kAppearKeys[] = {
    {0.0f,   0.0f, 0.0f,   0.0f, 0.0f},
    {0.067f, 0.0f, 0.0f,  20.0f, 1.25f},
    {0.067f, 0.0f, 0.0f, -10.0f, 0.9f},
    {0.067f, 0.0f, 0.0f,   5.0f, 1.05f},
    {0.067f, 0.0f, 0.0f,  -2.0f, 1.0f},
    {0.033f, 0.0f, 0.0f,   0.0f, 1.0f},
};
// Two swells to 1.2 times the size. The delays add up: the first swell is back at 1.0 after 0.2 s,
// the second starts at 0.3 s, and the track ends at 0.5 s.
constexpr TrackKey kPulseKeys[] = {
    {0.0f,   0.0f, 0.0f, 0.0f, 1.0f},
    {0.033f, 0.0f, 0.0f, 0.0f, 1.2f},
    {0.067f, 0.0f, 0.0f, 0.0f, 1.2f},
    {0.1f,   0.0f, 0.0f, 0.0f, 1.0f},
    {0.1f,   0.0f, 0.0f, 0.0f, 1.0f},
    {0.033f, 0.0f, 0.0f, 0.0f, 1.2f},
    {0.067f, 0.0f, 0.0f, 0.0f, 1.2f},
    {0.1f,   0.0f, 0.0f, 0.0f, 1.0f},
};
// Four hops of 5 units, leaning to alternate sides, over 1.067 s in total; each hop lasts about
// 0.267 s.
constexpr TrackKey kHopKeys[] = {
    {0.0f,   0.0f, 0.0f,  0.0f, 1.0f},
    {0.134f, 0.0f, 5.0f, -6.0f, 1.0f},
    {0.133f, 0.0f, 0.0f,  0.0f, 1.0f},
    {0.133f, 0.0f, 5.0f,  5.0f, 1.0f},
    {0.134f, 0.0f, 0.0f,  0.0f, 1.0f},
    {0.133f, 0.0f, 5.0f, -5.0f, 1.0f},
    {0.133f, 0.0f, 0.0f,  0.0f, 1.0f},
    {0.134f, 0.0f, 5.0f,  5.0f, 1.0f},
    {0.133f, 0.0f, 0.0f,  0.0f, 1.0f},
};
// clang-format on

template <std::size_t N>
Ref<KeyframeTrack> BuildTrack(const TrackKey (&table)[N])
{
    // The array length is deduced, so a key can be added to a table without changing a count;
    // every later key then moves back by its delay.
    auto track = New<KeyframeTrack>();
    for (const TrackKey& key : table)
        track->AddKey(New<PoseKey>(key.offsetX, key.offsetY, key.rotation, key.value), key.delay);
    return track;
}

}  // namespace

// The tracks are static and shared by all passengers, so each is built only when missing and later
// passengers reuse it.
void Peep::BuildTracks()
{
    if (!appearTrack)
        appearTrack = BuildTrack(kAppearKeys);
    if (!pulseTrack)
        pulseTrack = BuildTrack(kPulseKeys);
    if (!hopTrack)
        hopTrack = BuildTrack(kHopKeys);
}

// The next passenger constructed builds the tracks again. Until then Update has no track to
// evaluate, so no passenger may be animating in between.
void Peep::ResetTracks()
{
    appearTrack = nullptr;
    pulseTrack = nullptr;
    hopTrack = nullptr;
}

// ---- Construction and records -------------------------------------------------------------

Peep::Peep(Ref<MapTheme> theme, std::int32_t peepSymbol, std::int32_t peepId)
{
    BuildTracks();
    // Has to be set before BuildFigure, which picks the marker by it.
    symbol = peepSymbol;
    BuildFigure(theme);
    hopPhase = RandomSource::NextFloatScaled(kHopPhaseRange);
    waitStart = -1.0f;
    id = peepId;
}

Ref<quarn::String> Peep::CheckRecord(Ref<PeepRecord> record)
{
    std::string reason;
    // The first failing check gives the reason. Seat -1 passes and -2 does not; a NaN or infinite
    // deadline is refused before it can reach time comparisons.
    if (New<SymbolOrder>()->IndexOf(record->symbol) < 0)
        reason = "the symbol " + std::to_string(record->symbol) + " is no station kind";
    else if (record->seat < -1)
        reason = "the seat " + std::to_string(record->seat) + " is out of range";
    else if (!std::isfinite(record->time))
        reason = "the deadline is not a finite time";
    return quarn::Str(reason);
}

Ref<Peep> Peep::FromRecord(Ref<MapTheme> theme, Ref<PeepRecord> record)
{
    Ref<quarn::String> reason = CheckRecord(record);
    // A reason of any length means refusal; CheckRecord leaves it without text when the record
    // passes.
    if (reason->Length() > 0)
    {
        OmbraEngine::Debug::LogError(quarn::Str("Peep.FromRecord: passenger " + std::to_string(record->id) + ": " +
                                                reason->ToUtf8() + "; no passenger made"));
        return nullptr;
    }
    // Only the symbol, id and deadline are restored. The seat stays in the record for the caller
    // to use, and wait times, transfers and visited stations start afresh.
    auto peep = New<Peep>(theme, record->symbol, record->id);
    peep->deadline = record->time;
    return peep;
}

Ref<PeepRecord> Peep::ToRecord(std::int32_t seat)
{
    return New<PeepRecord>(id, symbol, seat, deadline);
}

void Peep::BuildFigure(Ref<MapTheme> theme)
{
    // Cleared first so that building again for another theme replaces the old figure instead of
    // stacking a second one on it.
    RemoveAllChildren();
    Ref<ColorPair> colour = theme->GetPassengerColour();
    symbolNode = New<InstancedMarkerNode>(symbol);
    symbolNode->set_Color(ColorPair::ResolveCurrent(colour));
    AddChild(symbolNode);
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    // The labels are made here but not added as children; ShowLabel attaches the one in use.
    labels = quarn::Array<Ref<SpriteNode>>::New(kLabelCount);
    for (std::int32_t i = 0; i < kLabelCount; ++i)
    {
        Ref<SpriteNode> label = library->CreateMarkerSprite(static_cast<MarkerKind>(i), kLabelSize);
        label->set_Color(colour->Resolve(theme));
        (*labels)[i] = label;
    }
}

Ref<quarn::String> Peep::ToString()
{
    return quarn::Str("Passenger to " + std::to_string(symbol));
}

// ---- Figure -------------------------------------------------------------------------------

void Peep::SetBasePosition(float x, float y)
{
    // The base is kept apart from the current position because the tracks are evaluated against
    // it; offsets from a hop therefore never build up.
    baseX = x;
    baseY = y;
    SetPosition(x, y);
    // The symbol is drawn from its own matrix: it moves with the figure at
    // once, not only at the next update.
    SyncSymbolPosition();
}

void Peep::SetColour(Color32 colour)
{
    symbolNode->set_Color(colour);
    for (const Ref<SpriteNode>& label : *labels)
        label->set_Color(colour);
}

void Peep::SetAlpha(std::int32_t value)
{
    const std::int32_t before = symbolNode->get_Alpha();
    symbolNode->set_Alpha(value);
    for (const Ref<SpriteNode>& label : *labels)
        label->set_Alpha(value);
    // Read back from the node, so the test follows the alpha it really holds. Only crossing 1
    // changes membership of the queue: 0 to 128 adds the passenger, 128 to 64 does nothing, 64 to
    // 0 removes it.
    const std::int32_t after = symbolNode->get_Alpha();
    if (!queue)
        return;
    if (before < 1 && after >= 1)
        queue->AddChild(this);
    else if (before >= 1 && after < 1)
        queue->RemoveChild(this);
}

void Peep::SetQueue(Ref<PeepQueue> holder)
{
    // The previous queue is not told, and a visible passenger is not added to the new one here;
    // both are left to the caller. An invisible one is taken out, which matches the rule in
    // SetAlpha.
    queue = holder;
    if (!queue)
        return;
    RefreshSpriteSource();
    if (symbolNode->get_Alpha() == 0)
        queue->RemoveChild(this);
}

void Peep::RefreshSpriteSource()
{
    // Needs a queue. The comparison with the current batch avoids a redraw when nothing changed.
    Ref<InstancedBatch> source = queue->GetIndicator();
    if (symbolNode->get_Batch() == source)
        return;
    symbolNode->set_Batch(source);
    // A node on a stage takes its copy at its next redraw.
    symbolNode->Invalidate(true);
}

void Peep::SetHighlighted(bool on)
{
    if (on == highlighted)
        return;
    highlighted = on;
    // Switching on only sets the flag; switching off ends the pulse, the hop and the flip book and
    // puts the figure upright again.
    if (on)
        return;
    pulsing = false;
    hopping = false;
    set_Rotation(0.0f);
    symbolNode->set_Y(0.0f);
    symbolNode->set_Rotation(0.0f);
    flipBookTimer = -1.0f;
    RemoveLabels();
}

void Peep::ResetFigure()
{
    SetHighlighted(false);
    // SetHighlighted(false) returns at once for a passenger that is not highlighted, so the pose
    // is put back here as well.
    set_Rotation(0.0f);
    set_Scale(1.0f);
    symbolNode->set_Y(0.0f);
    symbolNode->set_Scale(1.0f);
    appearing = false;
    hopping = false;
}

void Peep::StartAppear()
{
    appearing = true;
    pulsing = false;
    hopping = false;
    animationTimer = 0.0f;
    // Hidden at once, so the symbol is not seen at full size before the first Update of the
    // animation.
    symbolNode->set_Scale(0.0f);
}

void Peep::Mark()
{
    marked = true;
    ++markCount;
}

void Peep::React(Ref<TimeStep>, std::int32_t kind, bool suppress)
{
    // A suppressed call leaves the mark in place, so a later call can still react to it.
    if (!marked || suppress)
        return;
    if (kind == kReactHop)
    {
        pulsing = false;
        hopping = true;
        // Starting below zero staggers the hops of passengers marked together: with a phase of 0.2
        // s the track's start is reached after 0.2 s and its end after 1.267 s.
        animationTimer = -hopPhase;
        // A hop uses up the mark, while a pulse keeps it, so a marked passenger can pulse again on
        // a later call.
        marked = false;
        flagged = false;
    }
    else if (kind == kReactPulse)
    {
        hopping = false;
        pulsing = true;
        animationTimer = 0.0f;
        pulseStep = 0;
    }
}

void Peep::SetFlagged(bool on)
{
    flagged = on;
    // Flagging also highlights, but clearing the flag leaves the highlight on;
    // SetHighlighted(false) has to end that.
    if (on)
        highlighted = true;
}

void Peep::Update(Ref<TimeStep> step, float layoutScale)
{
    // The animations run on time that ignores the pause, whereas the flip book below uses the
    // ordinary scaled time and stands still while the game is paused.
    const float a = step->GetScaledDeltaIgnoringPause();
    if (appearing)
    {
        animationTimer += a;
        appearFactor = appearTrack->Evaluate(this, animationTimer, baseX, baseY);
        if (animationTimer >= appearTrack->GetEndTime())
            appearing = false;
    }
    else
    {
        appearFactor = 1.0f;
    }
    if (pulsing)
    {
        animationTimer += a;
        pulseFactor = pulseTrack->Evaluate(this, animationTimer, baseX, baseY);
        if (animationTimer >= pulseTrack->GetEndTime())
            pulsing = false;
        // pulseStep makes each beat start the flip book once per pulse, however many updates fall
        // after the beat.
        if (pulseStep == 0 && animationTimer > kFirstBeat)
        {
            pulseStep = 1;
            StartFlipBook();
        }
        else if (pulseStep == 1 && animationTimer > kSecondBeat)
        {
            pulseStep = 2;
            StartFlipBook();
        }
    }
    else
    {
        pulseFactor = 1.0f;
    }
    if (hopping)
    {
        animationTimer += a;
        // Only the pose matters here; the hop track's value is 1.0 at every key, so the result is
        // not used for the scale.
        hopTrack->Evaluate(this, animationTimer, baseX, baseY);
        if (animationTimer >= hopTrack->GetEndTime())
            hopping = false;
    }
    if (layoutScale != scale)
        scale = layoutScale;
    // The factors multiply, and an idle animation counts as 1: a pulse of 1.2 at a layout scale of
    // 0.5 gives 0.6.
    symbolNode->set_Scale(pulseFactor * appearFactor * scale);
    // Must come after the tracks, which may have moved the passenger in this update.
    SyncSymbolPosition();

    if (flipBookTimer < 0.0f)
        return;
    flipBookTimer += step->GetScaledDelta();
    if (flipBookTimer > kFlipBookDuration)
    {
        flipBookTimer = -1.0f;
        ShowLabel(-1);
        return;
    }
    // Divides the running time into equal frames: if the duration were 0.4 s with 8 frames, 0.12 s
    // would give floor(0.12 / 0.05) = 2. The clamp matters when the timer equals the duration
    // exactly, which would otherwise index one past the last frame.
    const std::int32_t frame = std::clamp(
        static_cast<std::int32_t>(std::floor(flipBookTimer / (kFlipBookDuration / kFrameCount))), 0, kFrameCount - 1);
    ShowLabel(kFrameTable[frame]);
}

void Peep::StartFlipBook()
{
    flipBookTimer = 0.0f;
    ShowLabel(kFrameTable[0]);
}

// Leaves at most one label attached. Passing -1 matches no index and so removes them all.
void Peep::ShowLabel(std::int32_t shown)
{
    for (std::int32_t i = 0; i < kLabelCount; ++i)
    {
        const Ref<SpriteNode>& label = (*labels)[i];
        if (i == shown)
        {
            if (label->get_Container() != this)
                AddChild(label);
            label->MoveToFront();
        }
        else if (label->get_Container() == this)
        {
            RemoveChild(label);
        }
    }
}

void Peep::RemoveLabels()
{
    for (const Ref<SpriteNode>& label : *labels)
        label->RemoveFromContainer();
}

void Peep::SyncSymbolPosition()
{
    // The copy the batch draws takes the symbol node's own matrix: it
    // carries the passenger's pose.
    symbolNode->SetPosition(x, y);
    symbolNode->set_Rotation(rotation);
}

void Peep::RedrawAndSync()
{
    symbolNode->Invalidate(true);
    SyncSymbolPosition();
}

void Peep::DetachFigure()
{
    // The symbol node leaves the passenger too, so it has to be added again, or the figure
    // rebuilt, before the passenger can be drawn.
    RemoveChild(symbolNode);
    RemoveFromContainer();
}

float Peep::HitDistance(Ref<SceneNode> figure, Ref<SceneNode> view, float x, float y)
{
    // Both points are taken to global coordinates because the view and the figure can have
    // different parents. A point 3 across and 4 down from the figure is 5 away; the hit radius is
    // then taken off, and anything inside it counts as 0.
    const Vector2 point = view->LocalToGlobal(Vector2(x, y));
    const Vector2 origin = figure->LocalToGlobal(Vector2(0.0f, 0.0f));
    const Vector2 difference(point.x - origin.x, point.y - origin.y);
    return std::max(difference.get_magnitude() - kHitRadius, 0.0f);
}

// ---- Travel state -------------------------------------------------------------------------

void Peep::ArriveAtStation(float time, Ref<SeededRandom> random)
{
    waitStart = time;
    // An arrival counts as a transfer only after some riding, so the first station of a new
    // passenger does not.
    if (ridingTime > 0.0f)
    {
        ++transferCount;
        flagged = false;
    }
    marked = false;
    markCount = 0;
    // The negative time makes SetDeadline fall back to waitStart, which is why waitStart is set at
    // the top.
    SetDeadline(-1.0f, random);
}

void Peep::SetDeadline(float time, Ref<SeededRandom> random)
{
    if (time < 0.0f)
        time = waitStart;
    if (time < 0.0f)
    {
        deadline = -1.0f;
        return;
    }
    // Each deadline makes one call on the seeded source, so adding or dropping calls to this
    // method changes the numbers that later users of the source receive.
    deadline = time + random->RangeFloat(kDeadlineMin, kDeadlineMax);
}

void Peep::EndWait(float now)
{
    // Needs a running wait, as waitStart is subtracted without a test. Waits add up over stations:
    // 10 to 14 and then 20 to 23 give 7.
    waitTime += now - waitStart;
    waitStart = -1.0f;
    deadline = -1.0f;
}

void Peep::RestartWait(float now)
{
    waitTime = 0.0f;
    // A wait in progress starts over from now; one that has ended stays ended, and the deadline is
    // not touched.
    if (waitStart >= 0.0f)
        waitStart = now;
}

float Peep::GetWaitTime(float now)
{
    return waitStart >= 0.0f ? waitTime + (now - waitStart) : waitTime;
}

void Peep::RecordStation(Ref<Station> station)
{
    const std::int32_t count = visited->Count();
    // Only a repeat of the latest station is skipped: A, A, B, A is kept as A, B, A with a visit
    // count of 3. Testing the count first avoids reading index -1 of an empty list.
    if (count > 0 && (*visited)[count - 1] == station)
        return;
    visited->Add(station);
    ++visitCount;
}

void Peep::SetBoarding(Ref<Carriage> target, float time)
{
    vehicle = target;
    boardingTime = time;
}

namespace
{

// A train that can take a reservation: its locomotive is there and is not
// leaving.
bool TakesClaims(const Ref<Train>& train)
{
    Ref<Locomotive> lead = train ? train->GetLocomotive() : nullptr;
    return lead && lead->GetState() != Train::kLeaving;
}

}  // namespace

void Peep::ClaimTrain(Ref<Train> target)
{
    // A target that cannot take the claim leaves an earlier claim standing, and claiming the same
    // train twice adds no second reservation.
    if (!TakesClaims(target) || claim == target)
        return;
    ReleaseClaim();
    claim = target;
    target->AddReservation(Ref<Peep>(this));
}

void Peep::ReleaseClaim()
{
    if (!claim)
        return;
    Ref<Train> old = claim;
    // Cleared before the train is told, so a release that came back here during the call would
    // find no claim and stop.
    claim = nullptr;
    old->RemoveReservation(Ref<Peep>(this));
}

bool Peep::IsClaimedBy(Ref<Train> target)
{
    // Testing the claim first makes a null target answer false when there is no claim, instead of
    // matching null with null.
    return claim && claim == target;
}

// True means the passenger is held for a different train than the target. With a claim on A,
// asking for A gives false and for B true. Once A is leaving or has lost its locomotive, the claim
// is dropped as a side effect and both give false.
bool Peep::CheckClaim(Ref<Train> target)
{
    if (!claim)
        return false;
    if (TakesClaims(claim))
        return claim != target;
    ReleaseClaim();
    return false;
}

void Peep::SetAlighting(Ref<Carriage>, float time)
{
    // The carriage is ignored; vehicle keeps what SetBoarding stored.
    alightingTime = time;
}

// ---- Registration -------------------------------------------------------------------------

void Peep::QuarnDescribe(quarn::ClassBuilder<Peep>& quarnBuilder)
{
    using quarn::MethodFlags;
    // The three tracks belong to the class rather than to a passenger, so they are listed as
    // static fields.
    QUARN_STATIC_FIELD(appearTrack);
    QUARN_STATIC_FIELD(pulseTrack);
    QUARN_STATIC_FIELD(hopTrack);
    QUARN_FIELD(symbol);
    QUARN_FIELD(symbolNode);
    QUARN_FIELD(scale);
    QUARN_FIELD(appearFactor);
    QUARN_FIELD(pulseFactor);
    QUARN_FIELD(queue);
    QUARN_FIELD(baseX);
    QUARN_FIELD(baseY);
    QUARN_FIELD(appearing);
    QUARN_FIELD(pulsing);
    QUARN_FIELD(hopping);
    QUARN_FIELD(animationTimer);
    QUARN_FIELD(highlighted);
    QUARN_FIELD(marked);
    QUARN_FIELD(flagged);
    QUARN_FIELD(markCount);
    QUARN_FIELD(pulseStep);
    QUARN_FIELD(hopPhase);
    QUARN_FIELD(labels);
    QUARN_FIELD(flipBookTimer);
    QUARN_FIELD(boardingTime);
    QUARN_FIELD(vehicle);
    QUARN_FIELD(claim);
    QUARN_FIELD(alightingTime);
    QUARN_FIELD(visited);
    QUARN_FIELD(routeSummary);
    QUARN_FIELD(ridingTime);
    QUARN_FIELD(transferCount);
    QUARN_FIELD(visitCount);
    QUARN_FIELD(waitTime);
    QUARN_FIELD(waitStart);
    QUARN_FIELD(deadline);
    QUARN_FIELD(id);
    QUARN_METHOD(FromRecord);
    QUARN_METHOD(ToRecord);
    QUARN_METHOD(CheckRecord);
    QUARN_METHOD(BuildFigure);
    QUARN_METHOD(BuildTracks);
    QUARN_METHOD(ResetTracks);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetSymbol);
    QUARN_METHOD(ToString, MethodFlags::Virtual);
    QUARN_METHOD(GetQueue);
    QUARN_METHOD(IsHighlighted);
    QUARN_METHOD(IsAppearing);
    QUARN_METHOD(GetColour);
    QUARN_METHOD(GetAlpha);
    QUARN_METHOD(GetBasePosition);
    QUARN_METHOD(SetBasePosition);
    QUARN_METHOD(SetColour);
    QUARN_METHOD(SetAlpha);
    QUARN_METHOD(SetQueue);
    QUARN_METHOD(RefreshSpriteSource);
    QUARN_METHOD(SetHighlighted);
    QUARN_METHOD(ResetFigure);
    QUARN_METHOD(StartAppear);
    QUARN_METHOD(Mark);
    QUARN_METHOD(React);
    QUARN_METHOD(IsFlagged);
    QUARN_METHOD(SetFlagged);
    QUARN_METHOD(GetMarkCount);
    QUARN_METHOD(Update);
    QUARN_METHOD(StartFlipBook);
    QUARN_METHOD(SyncSymbolPosition);
    QUARN_METHOD(RedrawAndSync);
    QUARN_METHOD(DetachFigure);
    QUARN_METHOD(HitDistance);
    QUARN_METHOD(ArriveAtStation);
    QUARN_METHOD(SetDeadline);
    QUARN_METHOD(GetDeadline);
    QUARN_METHOD(EndWait);
    QUARN_METHOD(RestartWait);
    QUARN_METHOD(GetWaitTime);
    QUARN_METHOD(GetTravelTime);
    QUARN_METHOD(AddTravelTime);
    QUARN_METHOD(GetTransferCount);
    QUARN_METHOD(RecordStation);
    QUARN_METHOD(HasVisited);
    QUARN_METHOD(GetVisitedCount);
    QUARN_METHOD(SetRoute);
    QUARN_METHOD(GetRouteSummary);
    QUARN_METHOD(SetBoarding);
    QUARN_METHOD(HasBoarding);
    QUARN_METHOD(GetVehicle);
    QUARN_METHOD(ClaimTrain);
    QUARN_METHOD(ReleaseClaim);
    QUARN_METHOD(HasClaim);
    QUARN_METHOD(IsClaimedBy);
    QUARN_METHOD(GetClaim);
    QUARN_METHOD(CheckClaim);
    QUARN_METHOD(GetBoardingTime);
    QUARN_METHOD(SetAlighting);
    QUARN_METHOD(HasAlighting);
    QUARN_METHOD(GetAlightingTime);
}

}  // namespace Game

QUARN_DEFINE(Game::PeepRecord);
QUARN_DEFINE(Game::Peep);
