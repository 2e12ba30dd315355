/*
 * Keeps the passengers of one holder in a slot list, lays out their figures and picks who boards a
 * train. In seat mode the list has fixed positions and a null entry is an empty seat, so loops
 * over it test for null; otherwise passengers follow each other without gaps. Membership changes
 * keep the slot list, the passenger's queue reference and the scene children in step. The
 * indicator batch that draws the symbols is set up and destroyed with the stage. Boarding
 * selection plans one route per symbol, writes routes and reservations onto the passengers and
 * returns static scratch lists that the next selection overwrites.
 */
#include "Game/Services/Gameplay/PeepQueue.h"

#include <algorithm>

#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/ObjectDrawing.h"
#include "Game/Services/Gameplay/RoutePlanning.h"
#include "Game/Simulation/Map/ShapeSpacing.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{

void RequirePassenger(const Ref<Peep>& passenger)
{
    if (!passenger)
        quarn::Throw<quarn::NullReferenceException>("PeepQueue: the passenger is null");
}

}  // namespace

// Seat mode needs a positive capacity, whatever the caller asks for. The list is then filled with
// nulls at once, so that a seat number is a valid index from the start.
PeepQueue::PeepQueue(std::int32_t seatCount, std::int32_t figuresPerRow, bool seats, std::int32_t colour,
                     float spacingX, float spacingY)
    : capacity(seatCount), perRow(figuresPerRow), spacing(spacingX, spacingY), seatMode(seats && seatCount > 0),
      colourIndex(colour)
{
    if (capacity <= 0)
        return;
    slots = New<PeepList>(capacity);
    if (seatMode)
        for (std::int32_t i = 0; i < capacity; ++i)
            slots->Add(nullptr);
}

// ---- Membership ---------------------------------------------------------------------------

std::int32_t PeepQueue::ChooseSeat(std::int32_t id, std::int32_t slot)
{
    // A requested slot counts only when it is in range and empty; -1 leaves the choice to the id.
    const std::int32_t count = slots->Count();
    if (slot != -1 && slot >= 0 && slot < count && !(*slots)[slot])
        return slot;
    std::int32_t empty = 0;
    for (const Ref<Peep>& entry : *slots)
        empty += entry ? 0 : 1;
    if (empty == 0)
        return -1;
    // A given seat that is not free gives the first empty one.
    std::int32_t wanted = slot != -1 ? 0 : ((id % empty) + empty) % empty;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if ((*slots)[i])
            continue;
        if (wanted == 0)
            return i;
        --wanted;
    }
    return -1;
}

void PeepQueue::Add(Ref<Peep> passenger, std::int32_t slot)
{
    RequirePassenger(passenger);
    // A full seat queue still accepts a passenger: the other branch appends it past the capacity,
    // so with 4 seats taken the fifth passenger gets index 4. GetFree then stays at 0, and Remove
    // trims the extra entry later.
    if (seatMode && capacity - GetCount() > 0)
    {
        const std::int32_t seat = ChooseSeat(passenger->GetId(), slot);
        if (seat < 0)
            return;
        (*slots)[seat] = passenger;
    }
    else
    {
        slots->Add(passenger);
    }
    // The queue is handed over before the passenger becomes a child, because the symbol node draws
    // as a copy of this queue's batch.
    passenger->SetQueue(this);
    // A transparent figure holds no copy of the indicator; SetAlpha brings
    // it back as the last child.
    if (passenger->GetAlpha() >= 1)
        AddChild(passenger);
    Layout();
    // A passenger joining a highlighted queue takes over the highlight; an unhighlighted queue
    // leaves the passenger's own state alone.
    if (highlighted)
        passenger->SetHighlighted(true);
}

// A passenger that is not in the list is ignored, a null one throws. The figure is reset last,
// once the passenger has left both the list and the children.
void PeepQueue::Remove(Ref<Peep> passenger)
{
    RequirePassenger(passenger);
    const std::int32_t index = slots->IndexOf(passenger);
    if (index < 0)
        return;
    passenger->SetQueue(nullptr);
    // A seat is emptied rather than removed, so the other passengers keep their seat numbers.
    if (seatMode)
    {
        (*slots)[index] = nullptr;
        // Only empty entries at the end and beyond the capacity go. With capacity 4 and entries 4
        // and 5 taken, freeing 4 drops nothing; freeing 5 then drops both.
        while (slots->Count() > capacity && !(*slots)[slots->Count() - 1])
            slots->RemoveAt(slots->Count() - 1);
    }
    else
    {
        slots->RemoveAt(index);
    }
    RemoveChild(passenger);
    Layout();
    passenger->ResetFigure();
}

// Removes passengers whose symbol equals the argument exactly; a mask of several kinds matches
// none. Unlike Remove, it neither lays out the rest nor resets the removed figures.
void PeepQueue::RemoveSymbol(std::int32_t symbol)
{
    // Walking backwards keeps the indexes still to be visited valid when RemoveAt shifts the later
    // entries.
    for (std::int32_t i = slots->Count() - 1; i >= 0; --i)
    {
        Ref<Peep> passenger = (*slots)[i];
        if (!passenger || passenger->GetSymbol() != symbol)
            continue;
        passenger->SetQueue(nullptr);
        if (seatMode)
            (*slots)[i] = nullptr;
        else
            slots->RemoveAt(i);
        RemoveChild(passenger);
    }
}

// Takes the figures and the batch off the scene, but the slot list keeps its passengers. With the
// indicator null, ShowIndicator can make a new one.
void PeepQueue::Clear()
{
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            passenger->DetachFigure();
    if (!indicator)
        return;
    indicator->Destroy();
    indicator = nullptr;
}

// ---- Layout and drawing -------------------------------------------------------------------

void PeepQueue::Layout()
{
    float sx = spacing.x;
    float sy = spacing.y;
    // Dividing by the node's own scale cancels it out, so the distance seen from the parent stays
    // the same: spacing 10 at scale 2 becomes 5. Zero is left out to avoid dividing by it.
    if (scaleX != 1.0f && scaleX != 0.0f)
    {
        sx /= scaleX;
        sy /= scaleX;
    }
    if (seatMode)
        LayoutSeats(sx, sy);
    else
        LayoutSnake(sx * scale, sy * scale);
}

// The position follows from the seat number, so empty seats leave visible gaps. With 3 columns,
// seat 5 lies at column 2, row 1.
void PeepQueue::LayoutSeats(float sx, float sy)
{
    const std::int32_t columns = std::max(perRow, 1);
    for (std::int32_t i = 0; i < slots->Count(); ++i)
        if (const Ref<Peep>& passenger = (*slots)[i])
            passenger->SetBasePosition(sx * static_cast<float>(i % columns), -sy * static_cast<float>(i / columns));
}

// Lays the passengers out as a line that folds back on itself. The first row holds perRow + 1
// figures, later ones perRow, since each later row starts one step in from the corner. With perRow
// 3, step 10 and no pair offsets, x runs 0, 10, 20, 30, then 20, 10, 0, then 10, 20, 30.
void PeepQueue::LayoutSnake(float sx, float sy)
{
    float x = 0.0f;
    float direction = 1.0f;
    std::int32_t row = 0;
    std::int32_t inRow = 0;
    std::int32_t rowLength = perRow + 1;
    std::int32_t previous = 0;
    bool first = true;
    for (const Ref<Peep>& passenger : *slots)
    {
        if (!passenger)
            continue;
        const std::int32_t symbol = passenger->GetSymbol();
        // Extra distance that depends on the two neighbouring symbols, added in the current
        // direction; after a corner that is already the new row's direction.
        if (!first)
            x += direction * kPairSpacingFactor * ShapeSpacing::GetPairOffset(previous, symbol);
        first = false;
        previous = symbol;
        const bool turning = inRow == rowLength - 1;
        float y = -sy * static_cast<float>(row);
        // The corner figure sits half a row lower, between the two rows it joins, except when the
        // row that follows is straightRow.
        if (turning && row + 1 != straightRow)
            y -= sy / 2.0f;
        passenger->SetBasePosition(x, y);
        if (!turning)
        {
            x += direction * sx;
            ++inRow;
            continue;
        }
        // The corner: the next row starts one step back, the other way.
        x -= direction * sx;
        direction = -direction;
        ++row;
        inRow = 0;
        rowLength = perRow;
    }
}

// Passengers are updated on each call, but the layout is redone only when the scale differs from
// the last one.
void PeepQueue::Update(Ref<TimeStep> step, float layoutScale)
{
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            passenger->Update(step, layoutScale);
    if (layoutScale == scale)
        return;
    scale = layoutScale;
    Layout();
}

void PeepQueue::SetSpacing(float x, float y)
{
    spacing = OmbraEngine::Vector2(x, y);
    Layout();
}

// Lowering the capacity evicts nobody and shortens nothing here; Remove trims surplus seats as
// they empty. Raising it in seat mode adds empty seats, which need no new layout.
void PeepQueue::SetCapacity(std::int32_t n)
{
    capacity = n;
    if (!seatMode)
        return;
    while (slots->Count() < n)
        slots->Add(nullptr);
}

void PeepQueue::SetHighlighted(bool on)
{
    highlighted = on;
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            passenger->SetHighlighted(on);
}

void PeepQueue::SetIndicatorLayer(std::int32_t layer)
{
    if (layer == indicatorLayer)
        return;
    indicatorLayer = layer;
    if (indicator)
        indicator->set_GroupNumber(layer);
}

// Creates the batch once; further calls do nothing. Off stage it stays without its setup until
// HandleAddedToStage.
void PeepQueue::ShowIndicator()
{
    if (indicator)
        return;
    indicator = New<InstancedBatch>();
    indicator->set_SortKey(colourIndex);
    indicator->set_GroupNumber(indicatorLayer);
    if (onStage)
        SetUpIndicator();
    // Passengers that joined before the batch existed must be pointed at it now.
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            passenger->RefreshSpriteSource();
}

void PeepQueue::SetUpIndicator()
{
    indicator->Init(nullptr, capacity > 0 ? capacity : kOpenQueueMarks, stage, kMarkHalfSize);
    indicator->SyncTransform(this);
}

// Destroying the batch on leaving the stage keeps the reference, so a non-null indicator is not
// enough: its game object must exist too.
bool PeepQueue::IndicatorIsSetUp()
{
    return indicator && !IsGone(indicator->gameObject);
}

void PeepQueue::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    SceneContainer::Redraw(forceDirty, updateDepth, forceAlpha);
    // Synced after the base redraw, so that the batch takes the transform as that redraw leaves
    // it.
    if (IndicatorIsSetUp())
        indicator->SyncTransform(this);
}

void PeepQueue::HandleAddedToStage()
{
    if (onStage)
        return;
    // Before the passengers join: their symbol nodes take copies as they do.
    if (indicator)
        SetUpIndicator();
    SceneContainer::HandleAddedToStage();
}

void PeepQueue::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    // The reverse order of joining: the base call runs while the batch still exists. The reference
    // is kept, so that returning to the stage sets the same batch up again.
    SceneContainer::HandleRemovedFromStage();
    if (indicator)
        indicator->Destroy();
}

// ---- Queries ------------------------------------------------------------------------------

std::int32_t PeepQueue::GetCount()
{
    std::int32_t count = 0;
    for (const Ref<Peep>& passenger : *slots)
        count += passenger ? 1 : 0;
    return count;
}

// A negative capacity means no limit and is reported as -1. The result is otherwise at least 0,
// even when passengers sit beyond the capacity.
std::int32_t PeepQueue::GetFree()
{
    return capacity < 0 ? -1 : std::max(capacity - GetCount(), 0);
}

// Here n counts passengers, not slots: with seats {A, empty, B}, index 1 gives B. Out of range
// gives null.
Ref<Peep> PeepQueue::GetAt(std::int32_t n)
{
    if (n < 0)
        return nullptr;
    for (const Ref<Peep>& passenger : *slots)
    {
        if (!passenger)
            continue;
        if (n == 0)
            return passenger;
        --n;
    }
    return nullptr;
}

// Draws from the shared RandomSource rather than a SeededRandom, so the pick is not suited to
// choices that must replay exactly.
Ref<Peep> PeepQueue::GetRandom()
{
    const std::int32_t count = GetCount();
    return count == 0 ? nullptr : GetAt(RandomSource::NextIndex(count));
}

std::int32_t PeepQueue::CountSymbol(std::int32_t symbol)
{
    std::int32_t count = 0;
    for (const Ref<Peep>& passenger : *slots)
        count += passenger && passenger->GetSymbol() == symbol ? 1 : 0;
    return count;
}

// Symbols are single bits, so the result is a set: passengers with 1, 4 and 4 give 5, an empty
// queue 0.
std::int32_t PeepQueue::GetSymbols()
{
    std::int32_t symbols = 0;
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            symbols |= passenger->GetSymbol();
    return symbols;
}

// A new list each time, which the caller may keep or change without touching the slots.
Ref<PeepQueue::PeepList> PeepQueue::ToList()
{
    auto list = New<PeepList>();
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            list->Add(passenger);
    return list;
}

// The inverse of GetAt: empty seats are skipped, so the rank can be lower than the slot index.
// Null or a passenger from elsewhere gives -1.
std::int32_t PeepQueue::GetRank(Ref<Peep> passenger)
{
    std::int32_t rank = 0;
    for (const Ref<Peep>& entry : *slots)
    {
        if (!entry)
            continue;
        if (entry == passenger)
            return rank;
        ++rank;
    }
    return -1;
}

void PeepQueue::AddTime(float amount)
{
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            passenger->AddTravelTime(amount);
}

void PeepQueue::RecordStation(Ref<Station> station)
{
    for (const Ref<Peep>& passenger : *slots)
        if (passenger)
            passenger->RecordStation(station);
}

// ---- Registration -------------------------------------------------------------------------

// ---- Boarding ----

namespace
{

using SelectionList = quarn::List<quarn::Ref<Peep>>;

// Creates the list on first use and empties it on later ones, so whoever still holds it from an
// earlier selection sees it change.
quarn::Ref<SelectionList> Scratch(quarn::Ref<SelectionList>& list)
{
    if (!list)
        list = quarn::New<SelectionList>();
    list->Clear();
    return list;
}

// A passenger already boarding or alighting takes no part in a selection.
bool IsFree(const quarn::Ref<Peep>& passenger)
{
    return passenger && !passenger->HasBoarding() && !passenger->HasAlighting();
}

// What the route of a round's leader says for the passengers who share its
// shape.
struct LeaderRoute
{
    RouteSummary summary;
    // The route's first ride is `train` to `target`.
    bool direct = false;
    // The train of the first ride serves this station now (it stands here or
    // comes here next) and catches the passenger on this visit.
    bool boardsHere = false;
    quarn::Ref<Train> vehicle;
    // Places left for passengers who neither ride nor have reserved that train; used only when
    // boardsHere is set.
    std::int32_t room = 0;
};

LeaderRoute PlanLeader(const quarn::Ref<Station>& station, const quarn::Ref<Station>& target,
                       const quarn::Ref<Train>& train, const quarn::Ref<Train>& second, const quarn::Ref<Peep>& leader)
{
    LeaderRoute route;
    const RoutePlan plan = g_RoutePlanHooks.Plan(station, leader, train, second);
    // Without a plan both flags stay false, so the round chooses nobody, and the leader keeps its
    // previous route summary.
    if (!plan.Found)
        return route;
    route.summary = plan.Summary;
    leader->SetRoute(plan.Summary);
    route.vehicle = plan.FirstTrain;
    route.direct = plan.FirstTrain && plan.FirstTrain == train && plan.FirstStation == target;
    route.boardsHere = plan.FirstTrain && plan.FirstTrain->GetNextStation() == station && plan.FirstStopCount < 2;
    // Reservations count against the seats: 3 free after the stop, 1 due soon and 2 reserved leave
    // room for 2. The result may be zero or negative, which both mean full.
    if (route.boardsHere)
        route.room = plan.FirstTrain->GetFreeSeatsAfterStop() + plan.FirstTrain->CountPeepsDueSoon() -
                     plan.FirstTrain->GetReservationCount();
    return route;
}

}  // namespace

// Returns the passengers whose route starts with `train` to `target`. It also changes state: it
// stores routes, reserves places on trains that serve this station now and may release a
// reservation. The result is a shared list, valid until the next selection on any queue.
quarn::Ref<PeepQueue::PeepList> PeepQueue::SelectBoarders(quarn::Ref<Station> station, quarn::Ref<Station> target,
                                                          quarn::Ref<Train> train, quarn::Ref<Train> second)
{
    quarn::Ref<PeepList> chosen = Scratch(s_Chosen);
    quarn::Ref<PeepList> work = Scratch(s_Work);
    if (Ref<WorldController> world = station->GetWorld())
        world->RebuildConnections();
    // Passengers holding a place on the train first, each group in queue
    // order.
    std::int32_t front = 0;
    for (const quarn::Ref<Peep>& passenger : *slots)
    {
        if (!IsFree(passenger))
            continue;
        // Queue x, A, y, B with A and B holding places becomes A, B, x, y.
        if (passenger->IsClaimedBy(train))
            work->Insert(front++, passenger);
        else
            work->Add(passenger);
    }
    // One round per leader: its route is the route of every passenger of
    // its shape, so they are settled together.
    while (work->Count() > 0)
    {
        // Each round removes at least its leader from the work list, whichever branch it takes, so
        // the loop ends.
        const quarn::Ref<Peep> leader = (*work)[0];
        const std::int32_t shape = leader->GetSymbol();
        LeaderRoute route = PlanLeader(station, target, train, second, leader);
        auto choose = [&](const quarn::Ref<Peep>& passenger) {
            passenger->SetRoute(route.summary);
            chosen->Add(passenger);
        };
        for (std::int32_t i = 0; i < work->Count();)
        {
            // A copy, not a reference into the list, since the entry may be removed while the
            // passenger is still in use. After a removal i stays put, because the next entry has
            // moved into its place.
            const quarn::Ref<Peep> passenger = (*work)[i];
            if (passenger->GetSymbol() != shape)
            {
                ++i;
                continue;
            }
            if (route.boardsHere)
            {
                const bool holds = route.vehicle->Carries(passenger) || passenger->IsClaimedBy(route.vehicle);
                // With room 1 and three passengers without a place, the first takes it and the
                // other two stay listed; the second then leads a new round and is planned against
                // the updated reservations.
                if (!holds && route.room <= 0)
                {
                    // No room left on that train: the others wait for a
                    // round of their own.
                    if (passenger == leader)
                        work->RemoveAt(i);
                    else
                        ++i;
                    continue;
                }
                work->RemoveAt(i);
                if (route.direct)
                    choose(passenger);
                // This also applies to passengers not chosen, whose first ride is another train or
                // ends elsewhere: they reserve their place now.
                if (!holds)
                {
                    passenger->SetRoute(route.summary);
                    passenger->ClaimTrain(route.vehicle);
                    route.room -= 1;
                }
                continue;
            }
            // A passenger holding a place on this train is planned on its
            // own.
            if (passenger != leader && passenger->IsClaimedBy(train))
            {
                ++i;
                continue;
            }
            work->RemoveAt(i);
            // The train does not board here on this visit, so nothing is reserved. Only the leader
            // can still hold a place on `train` at this point, and it gives that up when its route
            // does not start with that ride.
            if (route.direct)
                choose(passenger);
            else if (passenger->IsClaimedBy(train))
            {
                passenger->ReleaseClaim();
            }
        }
    }
    return chosen;
}

// The free passengers that SelectBoarders does not choose, in slot order. Its side effects on
// routes and reservations happen here too, and it overwrites the list an earlier SelectBoarders
// returned.
quarn::Ref<PeepQueue::PeepList> PeepQueue::SelectStayers(quarn::Ref<Station> station, quarn::Ref<Station> target,
                                                         quarn::Ref<Train> train)
{
    quarn::Ref<PeepList> chosen = SelectBoarders(station, target, train, train);
    quarn::Ref<PeepList> stayers = Scratch(s_Stayers);
    for (const quarn::Ref<Peep>& passenger : *slots)
        if (IsFree(passenger) && !chosen->Contains(passenger))
            stayers->Add(passenger);
    return stayers;
}

void PeepQueue::QuarnDescribe(quarn::ClassBuilder<PeepQueue>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(slots);
    QUARN_FIELD(capacity);
    QUARN_FIELD(perRow);
    QUARN_FIELD(spacing);
    QUARN_FIELD(seatMode);
    QUARN_FIELD(highlighted);
    QUARN_FIELD(scale);
    QUARN_FIELD(indicatorLayer);
    QUARN_FIELD(colourIndex);
    QUARN_FIELD(indicator);
    QUARN_FIELD(straightRow);
    QUARN_METHOD(Add);
    QUARN_METHOD(Remove);
    QUARN_METHOD(RemoveSymbol);
    QUARN_METHOD(Clear);
    QUARN_METHOD(Layout);
    QUARN_METHOD(Update);
    QUARN_METHOD(SetSpacing);
    QUARN_METHOD(SetCapacity);
    QUARN_METHOD(SetHighlighted);
    QUARN_METHOD(SetIndicatorLayer);
    QUARN_METHOD(ShowIndicator);
    QUARN_METHOD(SetStraightRow);
    QUARN_METHOD(GetPerRow);
    QUARN_METHOD(GetCapacity);
    QUARN_METHOD(GetSpacing);
    QUARN_METHOD(IsHighlighted);
    QUARN_METHOD(IsSeatQueue);
    QUARN_METHOD(GetIndicatorLayer);
    QUARN_METHOD(GetStraightRow);
    QUARN_METHOD(GetIndicator);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetFree);
    QUARN_METHOD(GetAt);
    QUARN_METHOD(GetRandom);
    QUARN_METHOD(Contains);
    QUARN_METHOD(HasSymbol);
    QUARN_METHOD(CountSymbol);
    QUARN_METHOD(GetSymbols);
    QUARN_METHOD(ToList);
    QUARN_METHOD(GetRank);
    QUARN_METHOD(GetSlot);
    QUARN_METHOD(SelectBoarders);
    QUARN_METHOD(SelectStayers);
    // The scratch lists are static: one set serves all queues.
    QUARN_STATIC_FIELD(s_Chosen, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(s_Work, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(s_Stayers, quarn::FieldFlags::Private);
    QUARN_METHOD(AddTime);
    QUARN_METHOD(RecordStation);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
}

}  // namespace Game

QUARN_DEFINE(Game::PeepQueue);
