#pragma once
// DeliveryStats: the passengers delivered in the game in progress, and an
// estimate of how many are delivered per game day (20 time units).
//
// Contract:
// - RecordDelivery counts one delivery at the clock's time; it never
//   raises (a delivery is never lost to a failure of the statistic).
// - Update (every frame) forgets the deliveries older than the window
//   (kWindowDays days) and raises bestRate to the rounded-up rate; `count`
//   keeps counting every delivery of the game.
// - GetRate: during day 0 the number of deliveries held; later the lesser
//   of the busiest whole day (buckets of one day ending now) and a weighted
//   mean over the window (a delivery at the window's start weighs 0, one
//   now weighs 2), cached until the next delivery or update.
// - The saved form (DeliveryStatsRecord) is count, bestRate and the times
//   held, oldest first; Save and Restore copy the list, never share it.
// - Every operation except RecordDelivery raises NullReferenceException
//   without a clock.
// Main thread only.

#include <cstdint>

#include "Game/Network/GameClock.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DeliveryStatsRecord final : public quarn::Object
{
public:
    using TimeList = quarn::List<float>;

    std::int32_t count = 0;
    std::int32_t bestRate = 0;
    quarn::Ref<TimeList> times = quarn::New<TimeList>();

    QUARN_CLASS("Game", DeliveryStatsRecord, quarn::Object)
    {
        QUARN_FIELD(count);
        QUARN_FIELD(bestRate);
        QUARN_FIELD(times);
    }
};

class DeliveryStats final : public quarn::Object
{
public:
    using TimeList = quarn::List<float>;

    // The rate window, in days.
    static constexpr std::int32_t kWindowDays = 7;
    static constexpr float kDayLength = 20.0f;

    std::int32_t count = 0;
    std::int32_t bestRate = 0;
    float cachedRate = -1.0f;
    quarn::Ref<TimeList> times;
    quarn::Ref<GameClock> clock;

    // On the world's clock; restored from `record` when one is given.
    DeliveryStats(quarn::Ref<GameClock> worldClock, quarn::Ref<DeliveryStatsRecord> record);

    void Restore(quarn::Ref<DeliveryStatsRecord> record);
    void Save(quarn::Ref<DeliveryStatsRecord> record);
    void Reset();
    void RecordDelivery();
    void Update();
    float GetRate();
    std::int32_t GetRateRounded();

    std::int32_t GetCount() { return count; }
    void SetCount(std::int32_t value) { count = value; }
    std::int32_t GetBestRate() { return bestRate; }
    void SetBestRate(std::int32_t value) { bestRate = value; }
    quarn::Ref<TimeList> GetTimes() { return times; }

    QUARN_CLASS("Game", DeliveryStats, quarn::Object)
    {
        QUARN_FIELD(count);
        QUARN_FIELD(bestRate);
        QUARN_FIELD(cachedRate);
        QUARN_FIELD(times);
        QUARN_FIELD(clock);
        QUARN_METHOD(Restore);
        QUARN_METHOD(Save);
        QUARN_METHOD(Reset);
        QUARN_METHOD(RecordDelivery);
        QUARN_METHOD(Update);
        QUARN_METHOD(GetRate);
        QUARN_METHOD(GetRateRounded);
        QUARN_METHOD(GetCount);
        QUARN_METHOD(SetCount);
        QUARN_METHOD(GetBestRate);
        QUARN_METHOD(SetBestRate);
    }

private:
    float ComputeRate(float now);
};

}  // namespace Game
