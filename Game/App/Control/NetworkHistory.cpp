/*
 * Records the state of the lines over time and shows any recorded state again in a separate replay
 * world. AddSnapshot stores the lines of the game's world whenever they differ from the latest
 * snapshot, and thins the list when it grows past its limit. ShowSnapshot copies the game's
 * framing to the replay world and lets the chosen snapshot rebuild the lines there. Stations are
 * not stored: they are read from the game's world on each showing and set back to the snapshot's
 * time. ToStored and the constructors taking stored data carry the history through a save.
 */
#include "Game/App/Control/NetworkHistory.h"

#include "Game/App/Control/GameController.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

// ---- NetworkSnapshot -------------------------------------------------------

NetworkSnapshot::NetworkSnapshot(Ref<WorldController> world, float clockTime)
    : time(clockTime), lineStates(quarn::New<StateList>())
{
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        // Lines with an empty stored form are left out, so a snapshot can hold fewer lines than
        // the world had.
        Ref<StoredLine> state = world->GetLine(i)->ToStored(false, false);
        if (!StoredLine::IsEmpty(state))
            lineStates->Add(state);
    }
}

NetworkSnapshot::NetworkSnapshot(Ref<ReplayFrame> stored)
    : time(stored->GetTime()), lineStates(quarn::New<StateList>(stored->GetCount()))
{
    for (std::int32_t i = 0; i < stored->GetCount(); ++i)
        lineStates->Add(quarn::Cast<StoredLine>(stored->GetLineRecord(i)));
}

Ref<ReplayFrame> NetworkSnapshot::ToStored()
{
    auto frame = quarn::New<ReplayFrame>();
    frame->SetTime(time);
    for (const Ref<StoredLine>& state : *lineStates)
        frame->AddLineRecord(state);
    return frame;
}

namespace
{

// The symbol a station showed at `time`: the one it was made with while a
// change of it still lay ahead.
std::int32_t ShapeAt(Station& station, float time)
{
    // With a change due at 40, a snapshot of time 30 shows the initial shape, and one of time 40
    // shows the current shape, as the comparison is strict.
    if (station.GetPendingShape() != 0 && station.GetPendingShapeTime() > time)
        return station.GetInitialShape();
    return station.GetShape();
}

}  // namespace

// Brings the replay world to this snapshot's state in three steps: remove all lines, bring the
// stations to the snapshot's time, add the stored lines. The source world supplies the stations
// and is the game's own; only the replay world is to be changed.
bool NetworkSnapshot::ApplyTo(Ref<WorldController> source, Ref<WorldController> replay)
{
    while (replay->GetLineCount() > 0)
        replay->RemoveLine(replay->GetLine(0));
    const std::int32_t visible = source->CountVisibleStations();
    for (std::int32_t n = 0; n < visible; ++n)
    {
        Ref<Station> station = source->GetVisibleStation(n);
        const std::int32_t shape = ShapeAt(*station, time);
        // A station that appeared at 12 is there in a snapshot of time 12 but not in one of 11.9.
        const bool existed = time >= station->GetAppearTime();
        if (Ref<Station> shown = replay->GetStationById(station->GetId()))
        {
            // A station already in the replay is hidden rather than removed when it did not exist
            // yet, so moving back and forth through the history finds it again by its id.
            shown->SetShown(existed);
            if (existed && shown->GetShape() != shape)
                shown->ChangeShape(shape, false);
        }
        else if (existed)
        {
            // A station without a drawn symbol on the map has none in the replay.
            replay->AddStation(shape, station->GetAppearOrder(), false, station->GetId(), station->IsShapeHidden(),
                               station->GetPosition());
        }
    }
    // The lines come last, when every station of this moment is already in the replay world.
    for (const Ref<StoredLine>& state : *lineStates)
        replay->lines->Add(quarn::New<TransitLine>(replay, state));
    return true;
}

// Two snapshots are equal when they hold the same lines, whatever their order. The time is left
// out on purpose of the comparison: AddSnapshot relies on this to recognise an unchanged network
// at a later time.
bool NetworkSnapshot::Equals(quarn::Object* other)
{
    auto* snapshot = quarn::As<NetworkSnapshot>(Ref<quarn::Object>(other)).Get();
    // Equal counts are needed first, as the loop below looks only for partners of this snapshot's
    // own lines and would miss extra ones in the other.
    if (!snapshot || snapshot->lineStates->Count() != lineStates->Count())
        return false;
    for (const Ref<StoredLine>& state : *lineStates)
    {
        bool matched = false;
        for (const Ref<StoredLine>& partner : *snapshot->lineStates)
            if (partner->index == state->index)
            {
                matched = StoredLine::AreEqual(state, partner);
                break;
            }
        if (!matched)
            return false;
    }
    return true;
}

std::int32_t NetworkSnapshot::GetHashCode()
{
    // The order of the lines does not take part in equality: combined
    // without regard to it.
    std::int32_t hash = lineStates->Count();
    // XOR gives the same result in any order. The time must stay out of the hash as it does out of
    // Equals, or equal snapshots could hash differently.
    for (const Ref<StoredLine>& state : *lineStates)
        hash ^= state->GetHashCode();
    return hash;
}

bool NetworkSnapshot::AreEqual(Ref<NetworkSnapshot> a, Ref<NetworkSnapshot> b)
{
    // Null equals nothing here, not even another null.
    return a && b && a->Equals(b.Get());
}

// ---- NetworkHistory --------------------------------------------------------

Ref<WorldController> NetworkHistory::NewReplayWorld(Ref<MapDefinition> map)
{
    // The replay world only shows stored snapshots, framed as the game's
    // world is: its own source is fixed, so making it asks nothing of the
    // engine's random numbers and draws nothing from the game's.
    return quarn::New<WorldController>(map, quarn::New<SeededRandom>(kReplaySeed), kReplayRenderVariant, false);
}

NetworkHistory::NetworkHistory(Ref<MapDefinition> map)
    : replayWorld(NewReplayWorld(map)), snapshots(quarn::New<SnapshotList>())
{
}

// The delegated constructor has made the replay world and the empty list before the stored
// snapshots are added, in their stored order.
NetworkHistory::NetworkHistory(Ref<MapDefinition> map, Ref<StoredHistory> stored) : NetworkHistory(map)
{
    for (std::int32_t i = 0; i < stored->GetCount(); ++i)
        snapshots->Add(quarn::New<NetworkSnapshot>(stored->Get(i)));
}

void NetworkHistory::AddSnapshot(Ref<WorldController> world, float clockTime)
{
    auto snapshot = quarn::New<NetworkSnapshot>(world, clockTime);
    const std::int32_t count = snapshots->Count();
    // Only the latest snapshot is compared. An unchanged network keeps the earlier time, while a
    // network that returns to an older state is stored anew.
    if (count > 0 && NetworkSnapshot::AreEqual((*snapshots)[count - 1], snapshot))
        return;
    snapshots->Add(snapshot);
    if (snapshots->Count() <= kSnapshotLimit)
        return;
    // Thins the list by dropping every fourth snapshot, counted back from the second newest. With
    // 9 snapshots, indexes 7 and 3 go and 7 remain. The first and the newest are kept. Going
    // downwards matters: a removal shifts only the entries behind it, so the indexes still to come
    // stay valid.
    for (std::int32_t i = snapshots->Count() - 2; i > 0; i -= 4)
        snapshots->RemoveAt(i);
}

void NetworkHistory::ShowSnapshot(Ref<GameController> game, std::int32_t index)
{
    if (!game || !replayWorld)
        return;
    Ref<WorldController> world = game->GetWorld();
    // The framing factors and the pan are the world's stored view offset.
    const OmbraEngine::Vector2 pan = world->panOffset;
    replayWorld->panOffset = pan;
    replayWorld->focus = world->GetFocus();
    // The zoom is that of the game's present clock time, not of the snapshot's time.
    replayWorld->SetZoom(g_GameControllerHooks.ZoomAt(game, world->GetClock()->GetTime()));
    // An index outside the list still updates the framing above but leaves the lines shown before
    // in place.
    if (index >= 0 && index < snapshots->Count())
        if (Ref<NetworkSnapshot> snapshot = (*snapshots)[index])
            snapshot->ApplyTo(world, replayWorld);
}

// Empties only the replay world's lines; its stations and the recorded snapshots stay.
void NetworkHistory::Clear()
{
    if (!replayWorld)
        return;
    while (replayWorld->GetLineCount() > 0)
        replayWorld->RemoveLine(replayWorld->GetLine(0));
}

void NetworkHistory::Restart(Ref<MapDefinition> map)
{
    // The export is cancelled before the snapshots and the replay world it could still be working
    // with are dropped.
    CancelExport();
    snapshots->Clear();
    Clear();
    // A new world is needed for the new map, since Clear leaves the old map's stations behind.
    replayWorld = NewReplayWorld(map);
}

Ref<StoredHistory> NetworkHistory::ToStored()
{
    auto stored = quarn::New<StoredHistory>();
    // Written oldest first, the order in which the constructor reads them back, so the latest
    // snapshot is again the last one after loading.
    for (const Ref<NetworkSnapshot>& snapshot : *snapshots)
        stored->Add(snapshot->ToStored());
    return stored;
}

void NetworkSnapshot::QuarnDescribe(quarn::ClassBuilder<NetworkSnapshot>& quarnBuilder)
{
    QUARN_FIELD(time);
    QUARN_FIELD(lineStates);
    QUARN_METHOD(GetTime);
    QUARN_METHOD(GetLineCount);
    QUARN_METHOD(GetLineState);
    QUARN_METHOD(ToStored);
    QUARN_METHOD(ApplyTo);
    QUARN_METHOD(AreEqual);
}

void NetworkHistory::QuarnDescribe(quarn::ClassBuilder<NetworkHistory>& quarnBuilder)
{
    QUARN_FIELD(replayWorld);
    QUARN_FIELD(snapshots);
    QUARN_FIELD(shareText);
    QUARN_FIELD(imageStream);
    QUARN_FIELD(encoder);
    QUARN_FIELD(renderTarget);
    QUARN_FIELD(frameTexture);
    QUARN_FIELD(exportIndex);
    QUARN_METHOD(StartExport);
    QUARN_METHOD(ExportStep);
    QUARN_METHOD(IsExporting);
    QUARN_METHOD(CancelExport);
    QUARN_METHOD(AddSnapshot);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetSnapshot);
    QUARN_METHOD(ShowSnapshot);
    QUARN_METHOD(Clear);
    QUARN_METHOD(Restart);
    QUARN_METHOD(GetReplayWorld);
    QUARN_METHOD(ToStored);
    QUARN_METHOD(NewReplayWorld, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::NetworkSnapshot);
QUARN_DEFINE(Game::NetworkHistory);
