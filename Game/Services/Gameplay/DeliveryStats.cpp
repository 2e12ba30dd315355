/*
 * Keeps a sliding list of delivery times and derives a daily rate from it. RecordDelivery appends
 * the clock's time, Update trims the old end and raises the best rate, and GetRate computes on
 * demand. A negative cachedRate means stale, so whatever changes the list here also resets it.
 */
#include "Game/Services/Gameplay/DeliveryStats.h"

#include <algorithm>
#include <cmath>

namespace Game
{

using quarn::Ref;

namespace
{
// The two lists must be distinct, because the target is emptied first.
void CopyTimes(const Ref<quarn::List<float>>& from, const Ref<quarn::List<float>>& to)
{
    to->Clear();
    for (float t : *from)
        to->Add(t);
}
}  // namespace

DeliveryStats::DeliveryStats(Ref<GameClock> worldClock, Ref<DeliveryStatsRecord> record)
    : times(quarn::New<TimeList>()), clock(worldClock)
{
    if (record)
        Restore(record);
}

void DeliveryStats::Restore(Ref<DeliveryStatsRecord> record)
{
    count = record->count;
    bestRate = record->bestRate;
    CopyTimes(record->times, times);
    cachedRate = -1.0f;
}

void DeliveryStats::Save(Ref<DeliveryStatsRecord> record)
{
    record->count = count;
    record->bestRate = bestRate;
    CopyTimes(times, record->times);
}

void DeliveryStats::Reset()
{
    count = 0;
    bestRate = 0;
    times->Clear();
    cachedRate = -1.0f;
}

void DeliveryStats::RecordDelivery()
{
    ++count;
    cachedRate = -1.0f;
    try
    {
        times->Add(clock->GetTime());
    }
    catch (const quarn::ManagedException&)
    {
        // Without a clock the delivery still counts; it only misses the rate.
    }
}

void DeliveryStats::Update()
{
    cachedRate = -1.0f;
    const float now = clock->GetTime();
    const float horizon = now - static_cast<float>(kWindowDays) * kDayLength;
    // Times are appended in clock order, so the oldest is at the front and the loop can stop at
    // the first one still inside the window.
    while (times->Count() > 0 && horizon > (*times)[0])
        times->RemoveAt(0);
    // Comes after the trimming, so that expired deliveries cannot raise the record.
    bestRate = std::max(bestRate, GetRateRounded());
}

float DeliveryStats::GetRate()
{
    if (clock->GetDay() <= 0)
        return static_cast<float>(times->Count());
    if (cachedRate >= 0.0f)
        return cachedRate;
    cachedRate = ComputeRate(clock->GetTime());
    return cachedRate;
}

std::int32_t DeliveryStats::GetRateRounded()
{
    return static_cast<std::int32_t>(std::ceil(GetRate()));
}

float DeliveryStats::ComputeRate(float now)
{
    const float days = std::min(now / kDayLength, static_cast<float>(kWindowDays));
    const float start = now - days * kDayLength;
    float weighted = 0.0f;
    std::int32_t busiest = 0;
    std::int32_t inBucket = 0;
    float bucketEnd = now;
    for (std::int32_t i = times->Count() - 1; i >= 0; --i)
    {
        const float t = (*times)[i];
        // At time 140 the window starts at 0, so a delivery at 70 weighs 1. Evenly spread
        // deliveries average 1, which makes the sum comparable to a plain count.
        weighted += (t - start) / (now - start) * 2.0f;
        if (t > bucketEnd - kDayLength)
        {
            ++inBucket;
            continue;
        }
        busiest = std::max(busiest, inBucket);
        // Steps over empty days as well: from 100, a delivery at 45 moves the end to 80 and then
        // 60, as its bucket runs from above 40 to 60.
        while (t <= bucketEnd - kDayLength)
            bucketEnd -= kDayLength;
        inBucket = 1;
    }
    // The loop closes a bucket only on meeting an older one, so the last is compared here.
    busiest = std::max(busiest, inBucket);
    return std::min(static_cast<float>(busiest), weighted / days);
}

}  // namespace Game

QUARN_DEFINE(Game::DeliveryStatsRecord);
QUARN_DEFINE(Game::DeliveryStats);
