// Player items and players: status, observers, the clock and the end of an item.
#include <algorithm>
#include <cmath>

#include "Platform/MediaKit/AudioRenderer.h"
#include "Platform/MediaKit/MediaKit.h"

namespace media
{
namespace
{
// Positions computed from the clock are stored in billionths of a second, so 1.5 s is 1500000000
// units.
constexpr int32_t kClockTimescale = 1000000000;
// How often a playing player whose item is not ready yet looks again for
// the end (seconds of the time source).
constexpr double kEndPollInterval = 0.1;

// Each function sits behind a shared_ptr, so the snapshot in Notify copies pointers only and a
// function stays alive while it runs, even if it removes its own entry.
template <typename List>
ObserverToken AddTo(List& list, ObserverToken& next, std::function<void()> observer)
{
    const ObserverToken token = next++;
    list.emplace_back(token, std::make_shared<std::function<void()>>(std::move(observer)));
    return token;
}

template <typename List>
void RemoveFrom(List& list, ObserverToken token)
{
    list.erase(std::remove_if(list.begin(), list.end(), [token](const auto& entry) { return entry.first == token; }),
               list.end());
}

// Calls every observer registered when the notification starts that is
// still registered when its turn comes.
template <typename List>
void Notify(const List& list)
{
    // Iterating over a copy lets an observer add or remove entries without invalidating the loop.
    // Added ones wait for the next notification; removed ones are caught by the lookup in the live
    // list.
    const List snapshot = list;
    for (const auto& [token, observer] : snapshot)
    {
        const bool present =
            std::any_of(list.begin(), list.end(), [token = token](const auto& entry) { return entry.first == token; });
        if (present)
            (*observer)();
    }
}
}  // namespace

// --- items ---------------------------------------------------------------------

PlayerItem::PlayerItem(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset)) {}

// Returns an item whose status is still Unknown, which gives the caller time to add observers. The
// callbacks hold it weakly, so an item released before its asset has loaded simply goes away.
std::shared_ptr<PlayerItem> PlayerItem::Create(std::shared_ptr<Asset> asset)
{
    if (asset == nullptr)
        return nullptr;
    std::shared_ptr<PlayerItem> item(new PlayerItem(asset));
    std::weak_ptr<PlayerItem> weak = item;
    // An asset whose keys are loaded makes its item's status known on the
    // next turn of the main queue, in the order items were made.
    if (asset->IsLoaded())
    {
        DispatchToMain([weak] {
            if (std::shared_ptr<PlayerItem> alive = weak.lock())
                alive->BecomeReady();
        });
        return item;
    }
    asset->LoadValuesAsynchronously({"tracks", "playable", "duration"}, [weak] {
        DispatchToMain([weak] {
            if (std::shared_ptr<PlayerItem> alive = weak.lock())
                alive->BecomeReady();
        });
    });
    return item;
}

// Moves the status from Unknown to ReadyToPlay or Failed, at most once. If FailWithError came
// first, the failure stands. Observers are called last, when status, error and tracks are all in
// place.
void PlayerItem::BecomeReady()
{
    if (m_Status != PlayerItemStatus::Unknown)
        return;
    Error error;
    if (m_Asset->StatusOfValue("tracks", &error) != KeyValueStatus::Loaded)
    {
        m_Status = PlayerItemStatus::Failed;
        m_Error = error;
    }
    else if (!m_Asset->IsPlayable())
    {
        m_Status = PlayerItemStatus::Failed;
        m_Error = Error{"OmbraMediaErrorDomain", kErrorDecodeFailed, "The item cannot be played.",
                        "The movie has no stream that can be decoded."};
    }
    else
    {
        for (const AssetTrack& track : m_Asset->GetTracks())
            m_Tracks.push_back({track, true});
        m_Status = PlayerItemStatus::ReadyToPlay;
    }
    Notify(m_StatusObservers);
}

// The first failure wins: later ones neither replace the error nor notify again. The player is
// paused before the observers run, so they see it stopped.
void PlayerItem::FailWithError(const Error& error)
{
    if (m_Status == PlayerItemStatus::Failed)
        return;
    m_Status = PlayerItemStatus::Failed;
    m_Error = error;
    if (m_Player != nullptr)
        m_Player->Pause();
    Notify(m_StatusObservers);
}

Time PlayerItem::GetDuration() const
{
    // Until the item is ready this is a default Time. The player tests it with IsValid and, while
    // it is invalid, neither caps the position nor detects the end.
    return m_Status == PlayerItemStatus::ReadyToPlay ? m_Asset->GetDuration() : Time{};
}

Time PlayerItem::GetCurrentTime() const
{
    return m_Player != nullptr ? m_Player->GetCurrentTime() : TimeZero();
}

void PlayerItem::AddOutput(const std::shared_ptr<VideoOutput>& output)
{
    if (output == nullptr || std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
        return;
    m_Outputs.push_back(output);
    output->Attach(this);
}

void PlayerItem::RemoveOutput(const std::shared_ptr<VideoOutput>& output)
{
    auto found = std::find(m_Outputs.begin(), m_Outputs.end(), output);
    if (found == m_Outputs.end())
        return;
    (*found)->Detach();
    m_Outputs.erase(found);
}

bool PlayerItem::CanStepForward() const
{
    if (m_Status != PlayerItemStatus::ReadyToPlay)
        return false;
    return std::any_of(m_Tracks.begin(), m_Tracks.end(), [](const PlayerItemTrack& track) {
        return track.assetTrack.mediaType == kMediaTypeVideo && track.assetTrack.nominalFrameRate > 0;
    });
}

// Pauses and seeks by whole frames of the first enabled video track: 3 steps at 25 frames a second
// from 2.0 s lead to 2.12 s. A negative count steps back, no further than 0; the player's seek
// limits the other end.
void PlayerItem::StepByCount(int count)
{
    if (!CanStepForward() || m_Player == nullptr)
        return;
    float rate = 0;
    for (const PlayerItemTrack& track : m_Tracks)
        if (track.assetTrack.mediaType == kMediaTypeVideo && track.enabled)
        {
            rate = track.assetTrack.nominalFrameRate;
            break;
        }
    if (rate <= 0)
        return;
    m_Player->Pause();
    const double target = TimeSeconds(m_Player->GetCurrentTime()) + double(count) / double(rate);
    m_Player->SeekToTime(MakeTimeWithSeconds(std::max(0.0, target), kClockTimescale));
}

void PlayerItem::SeekToTime(const Time& time, std::function<void(bool finished)> completion)
{
    if (m_Player != nullptr)
    {
        m_Player->SeekToTime(time, std::move(completion));
        return;
    }
    if (completion)
        DispatchToMain([completion = std::move(completion)] { completion(false); });
}

ObserverToken PlayerItem::AddStatusObserver(std::function<void()> observer, bool initial)
{
    // Copied before `observer` is moved into the list. The initial call happens at once, inside
    // this method, so it runs before the caller has the token.
    std::function<void()> first = initial ? observer : std::function<void()>();
    const ObserverToken token = AddTo(m_StatusObservers, m_NextToken, std::move(observer));
    if (first)
        first();
    return token;
}

void PlayerItem::RemoveStatusObserver(ObserverToken token)
{
    RemoveFrom(m_StatusObservers, token);
}

ObserverToken PlayerItem::AddDidPlayToEndObserver(std::function<void()> observer)
{
    // Status, end and stall observers draw tokens from one counter, so a token is unique within
    // the item. It must still be removed through the method of its own kind.
    return AddTo(m_EndObservers, m_NextToken, std::move(observer));
}

void PlayerItem::RemoveDidPlayToEndObserver(ObserverToken token)
{
    RemoveFrom(m_EndObservers, token);
}

void PlayerItem::PostDidPlayToEnd()
{
    Notify(m_EndObservers);
}

ObserverToken PlayerItem::AddPlaybackStalledObserver(std::function<void()> observer)
{
    return AddTo(m_StallObservers, m_NextToken, std::move(observer));
}

void PlayerItem::RemovePlaybackStalledObserver(ObserverToken token)
{
    RemoveFrom(m_StallObservers, token);
}

void PlayerItem::PostPlaybackStalled()
{
    Notify(m_StallObservers);
}

// --- players -------------------------------------------------------------------

Player::Player(std::shared_ptr<PlayerItem> item)
{
    SetCurrentItem(std::move(item));
}

Player::~Player()
{
    m_Audio.reset();
    *m_Alive = false;
    // The item may have been given to another player since; then that player's link must stay
    // untouched.
    if (m_Item != nullptr && m_Item->GetPlayer() == this)
        m_Item->AttachPlayer(nullptr);
}

// Puts the clock at 0 for the new item but leaves m_Rate alone, so a playing player goes on with
// it. The new generation disables the end check of the old item, and the renderer is dropped
// because it was made for the old asset. Observers are called when all of this is done.
void Player::SetCurrentItem(std::shared_ptr<PlayerItem> item)
{
    if (m_Item != nullptr && m_Item->GetPlayer() == this)
        m_Item->AttachPlayer(nullptr);
    m_Item = std::move(item);
    if (m_Item != nullptr)
        m_Item->AttachPlayer(this);
    m_PausedTime = TimeZero();
    Anchor(0);
    m_ReachedEnd = false;
    ++m_Generation;
    m_Audio.reset();
    ScheduleEndCheck();
    RestartAudio();
    Notify(m_ItemObservers);
}

void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    std::weak_ptr<bool> alive = m_Alive;
    // The closure owns the new item until its turn on the main queue. The flag is tested before
    // `this` is used, since the player may be gone by then.
    DispatchToMain([this, alive, item = std::move(item)]() mutable {
        if (auto flag = alive.lock(); flag && *flag)
            SetCurrentItem(std::move(item));
    });
}

ObserverToken Player::AddCurrentItemObserver(std::function<void()> observer, bool initial)
{
    std::function<void()> first = initial ? observer : std::function<void()>();
    const ObserverToken token = AddTo(m_ItemObservers, m_NextToken, std::move(observer));
    if (first)
        first();
    return token;
}

void Player::RemoveCurrentItemObserver(ObserverToken token)
{
    RemoveFrom(m_ItemObservers, token);
}

// Maps a time of the source clock to a position in the item. With an anchor of 10 s at source time
// 100 and rate 2, source time 103 gives 16 s, or 15 s if the item lasts 15. Negative rates stop at
// 0.
double Player::ItemSecondsAt(double sourceTime) const
{
    if (m_Rate == 0)
        return TimeSeconds(m_PausedTime);
    double seconds = m_AnchorItem + double(m_Rate) * (sourceTime - m_AnchorSource);
    const Time duration = m_Item != nullptr ? m_Item->GetDuration() : Time{};
    if (duration.IsValid())
        seconds = std::min(seconds, TimeSeconds(duration));
    return std::max(0.0, seconds);
}

void Player::Anchor(double itemSeconds)
{
    m_AnchorItem = itemSeconds;
    m_AnchorSource = Now();
}

// Takes the position reached under the old rate as the new anchor, so a change of rate causes no
// jump: 4 s at rate 1 and then 3 s at rate 2 give 10 s. One reading of the clock serves the whole
// change. Infinite and NaN rates are ignored.
void Player::SetRate(float rate)
{
    if (!std::isfinite(rate))
        return;
    const double now = Now();
    if (m_Rate != 0)
    {
        const double current = ItemSecondsAt(now);
        if (rate == 0)
            m_PausedTime = MakeTimeWithSeconds(current, kClockTimescale);
        m_AnchorItem = current;
    }
    else
    {
        m_AnchorItem = TimeSeconds(m_PausedTime);
    }
    // m_ReachedEnd is not cleared here: a rate set at the end of the item schedules no second end
    // check until a seek or a new item clears the flag.
    m_AnchorSource = now;
    m_Rate = rate;
    ++m_Generation;
    ScheduleEndCheck();
    RestartAudio();
}

Time Player::GetCurrentTime()
{
    if (m_Item == nullptr)
        return TimeZero();
    if (m_Rate == 0)
        return m_PausedTime;
    return MakeTimeWithSeconds(ItemSecondsAt(Now()), kClockTimescale);
}

// While paused the answer is the same for every source time, as the anchor is used only when the
// rate is not 0.
Time Player::ItemTimeForSourceTime(double sourceTime) const
{
    if (m_Item == nullptr)
        return TimeZero();
    if (m_Rate == 0)
        return m_PausedTime;
    return MakeTimeWithSeconds(ItemSecondsAt(sourceTime), kClockTimescale);
}

void Player::SeekToTime(const Time& time, std::function<void(bool finished)> completion)
{
    SeekToTime(time, TimeZero(), TimeZero(), std::move(completion));
}

void Player::SeekToTime(const Time& time, const Time& toleranceBefore, const Time& toleranceAfter,
                        std::function<void(bool finished)> completion)
{
    (void)toleranceBefore;  // every seek of the kit is exact
    (void)toleranceAfter;
    // Without an item or a valid time, the clock stays as it is and the completion gets false.
    const bool possible = m_Item != nullptr && time.IsValid();
    if (possible)
    {
        Time target = CompareTime(time, TimeZero()) < 0 ? TimeZero() : time;
        const Time duration = m_Item->GetDuration();
        if (duration.IsValid() && CompareTime(target, duration) > 0)
            target = duration;
        // Both the paused time and the anchor are set, because the rate decides which of them is
        // read. The generation goes up before the new check is scheduled: the check must capture
        // the new number, and one still waiting must no longer match.
        m_PausedTime = target;
        Anchor(TimeSeconds(target));
        m_ReachedEnd = false;
        ++m_Generation;
        ScheduleEndCheck();
        if (m_Audio != nullptr)
            m_Audio->Reposition(TimeSeconds(target));
        RestartAudio();
    }
    if (completion)
        DispatchToMain([completion = std::move(completion), possible] { completion(possible); });
}

void Player::ScheduleEndCheck()
{
    if (m_Rate <= 0 || m_Item == nullptr || m_ReachedEnd)
        return;
    const Time duration = m_Item->GetDuration();
    double delay = kEndPollInterval;
    // Waits for the time left on the source clock: at 4 s of a 10 s item, rate 2 gives a delay of
    // 3 s. Without a valid duration it polls until the item is ready.
    if (duration.IsValid())
        delay = std::max(0.0, (TimeSeconds(duration) - ItemSecondsAt(Now())) / double(m_Rate));
    std::weak_ptr<bool> alive = m_Alive;
    const uint64_t generation = m_Generation;
    DispatchToMainAfter(delay, [this, alive, generation] {
        if (auto flag = alive.lock(); flag && *flag && generation == m_Generation)
            CheckEnd();
    });
}

// Decides whether the end has really been reached. A timer that fires early, or an item that is
// not ready, leads to another ScheduleEndCheck, which does nothing when the rate is not positive.
void Player::CheckEnd()
{
    const Time duration = m_Item != nullptr ? m_Item->GetDuration() : Time{};
    if (m_Rate <= 0 || !duration.IsValid())
    {
        ScheduleEndCheck();
        return;
    }
    const double unclamped = m_AnchorItem + double(m_Rate) * (Now() - m_AnchorSource);
    if (unclamped < TimeSeconds(duration))
    {
        ScheduleEndCheck();
        return;
    }
    // The state is complete before the observers run, so one of them may seek, change the rate or
    // set another item. With the action None the rate stays, and the position remains capped at
    // the duration.
    m_ReachedEnd = true;
    m_PausedTime = duration;
    Anchor(TimeSeconds(duration));
    if (m_EndAction != ActionAtItemEnd::None)
        m_Rate = 0;
    ++m_Generation;
    // Keeps the item alive during the notification, even if an observer replaces it in the player.
    std::shared_ptr<PlayerItem> item = m_Item;
    item->PostDidPlayToEnd();
}

void Player::RestartAudio()
{
    // Raised even when the player is paused, which silences any pulse still waiting. The audio has
    // its own counter, apart from the one for end checks, so reaching the end does not cancel its
    // pulses; they stop when they find the rate at 0.
    const uint64_t generation = ++m_AudioGeneration;
    if (m_Rate <= 0 || m_Item == nullptr)
        return;
    std::weak_ptr<bool> alive = m_Alive;
    DispatchToMain([this, alive, generation] {
        if (auto flag = alive.lock(); flag && *flag && generation == m_AudioGeneration)
            AudioPulse();
    });
}

// One beat of a self-renewing chain that keeps audio rendered ahead of the clock. An item that is
// not ready is looked at again on the next beat. One without audio tracks ends the chain until
// RestartAudio is called.
void Player::AudioPulse()
{
    if (m_Rate <= 0 || m_Item == nullptr)
        return;
    if (m_Item->GetStatus() == PlayerItemStatus::ReadyToPlay)
    {
        if (m_Audio == nullptr)
        {
            if (m_Item->GetAsset()->GetTracksWithMediaType(kMediaTypeAudio).empty())
                return;
            m_Audio = std::make_unique<detail::AudioRenderer>(m_Item->GetAsset());
            // The renderer is created late, when the clock may already be running, so it starts at
            // the current position and not at 0.
            m_Audio->Reposition(ItemSecondsAt(Now()));
        }
        // The lead is in real seconds and is scaled to item seconds: at rate 2, twice as much of
        // the item must be ready to cover the same wait.
        m_Audio->RenderUntil(ItemSecondsAt(Now()) + kAudioLead * double(m_Rate), *m_Item);
    }
    std::weak_ptr<bool> alive = m_Alive;
    const uint64_t generation = m_AudioGeneration;
    DispatchToMainAfter(kAudioPulseInterval, [this, alive, generation] {
        if (auto flag = alive.lock(); flag && *flag && generation == m_AudioGeneration)
            AudioPulse();
    });
}

}  // namespace media
