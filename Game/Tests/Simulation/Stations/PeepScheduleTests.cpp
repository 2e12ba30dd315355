// The weekly demand table and the day's plans it gives: the table's origins
// in order, the plans of a day for a shape, rate, day and hour (ramp of the
// first week, growth, weekday masks, rules whose hour has passed, several
// passengers of one rule two hours apart across midnight), the seeded
// chance of a fractional passenger, destinations drawn among the appeared
// shapes, an unknown shape, the planned passenger's times, and the crowding
// surge's budget.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/Network/GameClock.h"
#include "Game/Services/Gameplay/CrowdingSurge.h"
#include "Game/Services/Gameplay/DemandRule.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Simulation/Stations/PeepSchedule.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::peep_schedule_tests
{
namespace
{

using Game::CrowdingSurge;
using Game::DemandRule;
using Game::GameClock;
using Game::PeepSchedule;
using Game::PlannedPeep;
using Game::ShapeSchedule;
using quarn::New;
using quarn::Ref;

// Checks how weighted demand rules become a day's list of planned passengers, and how destinations
// and the surge budget are worked out. Most tests set the world clock with SetDay, let a schedule
// build its day, and turn the result into (symbol, hour stamp) pairs with Read. The clock must be
// set before BuildDay, because the day, the weekday and the hours already passed are taken from
// it. Fractional demand is checked as a mean over many rounds, whole demand by exact comparison.
// kHour is one hour in clock units, so stamp 30, 06:00 of day 1, lies at 25.
constexpr float kHour = 0.8333333f;

// (symbol, hour stamp) of each plan, in order.
using Plans = std::vector<std::pair<std::int32_t, std::int32_t>>;

class PeepScheduleTest : public ::testing::Test
{
protected:
    NetworkScope net;

    // The clock at `hour` o'clock of day `day`.
    void SetDay(std::int32_t day, float hour)
    {
        net.world->GetClock()->SetTime(static_cast<float>(day) * GameClock::kDayLength + hour * kHour);
    }
    // Flattens the plans into values that compare and print by content. Stamps count on from
    // midnight of day 0, so 09:00 of day 5 reads 5 * 24 + 9 = 129.
    static Plans Read(const Ref<ShapeSchedule::PlanList>& plans)
    {
        Plans read;
        // Rounded and not cut off: a float time a hair below 47 * kHour would otherwise read 46.
        for (Ref<PlannedPeep> plan : *plans)
            read.emplace_back(plan->GetSymbol(), static_cast<std::int32_t>(std::lround(plan->GetHourTime() / kHour)));
        return read;
    }
    // The single rule has symbol 4, so the plans of a test show its hour, mask and weight and
    // nothing else.
    static Ref<ShapeSchedule> OneRule(std::int32_t hour, std::int32_t mask, float weight)
    {
        auto schedule = New<ShapeSchedule>();
        schedule->AddRule(New<DemandRule>(hour, mask, 4, weight));
        return schedule;
    }
};

TEST_F(PeepScheduleTest, TheTableHoldsTenOriginsInItsOrder)
{
    Ref<PeepSchedule> table = PeepSchedule::GetInstance();
    EXPECT_EQ(table, PeepSchedule::GetInstance()) << "one shared table";
    std::vector<std::int32_t> shapes;
    for (std::int32_t shape : *table->GetShapes())
        shapes.push_back(shape);
    // The order is the table's own and not sorted by value: 128 stands before 16.
    EXPECT_EQ(shapes, (std::vector<std::int32_t>{1, 2, 4, 128, 16, 256, 8, 512, 64, 32}));
    struct Row
    {
        std::int32_t shape;
        std::int32_t rules;
    };
    for (Row row : {Row{1, 11}, Row{2, 4}, Row{4, 4}, Row{128, 2}, Row{16, 1}, Row{256, 2}, Row{8, 2}, Row{512, 5},
                    Row{64, 0}, Row{32, 1}})
        EXPECT_EQ(table->GetForShape(row.shape)->GetRules()->Count(), row.rules) << "shape " << row.shape;
    // Index 10 is the last of shape 1's 11 rules, so the count checked above must hold for this
    // access to be in range.
    Ref<DemandRule> last = (*table->GetForShape(1)->GetRules())[10];
    EXPECT_EQ(last->GetHour(), 11);
    EXPECT_EQ(last->GetDayMask(), DemandRule::kWorkingDays);
    EXPECT_EQ(last->GetSymbol(), 64);
    EXPECT_FLOAT_EQ(last->GetWeight(), 0.1f);
}

TEST_F(PeepScheduleTest, AnUnknownShapeHasAnEmptyScheduleReportedOnce)
{
    // The capture has to be open before shape 3 is first asked for, since the line is expected
    // once and not again.
    LogCapture log;
    // An unknown shape gives a schedule without rules and not null, so a day can be built from it
    // like from any other.
    Ref<ShapeSchedule> none = PeepSchedule::GetInstance()->GetForShape(3);
    EXPECT_EQ(none->GetRules()->Count(), 0);
    EXPECT_EQ(none->BuildDay(net.world.Get(), 1.0f)->Count(), 0);
    PeepSchedule::GetInstance()->GetForShape(3);
    const std::vector<std::string> lines = log.Texts();
    const auto reports = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("no passenger schedule for station shape 3") != std::string::npos;
    });
    EXPECT_EQ(reports, 1) << "reported once, however often asked";
}

TEST_F(PeepScheduleTest, AWorkingDayOfShapeOneAtRateOne)
{
    // Day 0 is a working day with growth 1. The weight-1 rules always come;
    // shape 8 (0.25) and shape 64 (0.1) only as often as their weights.
    Ref<ShapeSchedule> schedule = PeepSchedule::GetInstance()->GetForShape(1);
    std::int32_t eights = 0, sixtyFours = 0;
    // Enough rounds to keep the mean steady: for chance 0.25 its spread is sqrt(0.25 * 0.75 /
    // 2000), about 0.0097, a third of the tolerance below.
    constexpr std::int32_t kDays = 2000;
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        SetDay(0, 0.0f);
        Plans plans = Read(schedule->BuildDay(net.world.Get(), 1.0f));
        // Stops here when a sure plan is missing, because plans[0] and rest[0] would then read
        // past the end.
        ASSERT_GE(plans.size(), 2u);
        EXPECT_EQ(plans[0], std::make_pair(4, 7));
        Plans rest(plans.begin() + 1, plans.end());
        // Plans come in the order of the rules and not by hour: hour 16 stands directly after hour
        // 7, and the chance plans of hours 10 and 11 follow behind it.
        EXPECT_EQ(rest[0], std::make_pair(2, 16));
        for (auto [symbol, hour] : rest)
        {
            eights += symbol == 8 && hour == 10;
            sixtyFours += symbol == 64 && hour == 11;
            EXPECT_TRUE(symbol == 2 || symbol == 8 || symbol == 64) << symbol << " at " << hour;
        }
    }
    EXPECT_NEAR(eights / double(kDays), 0.25, 0.03);
    EXPECT_NEAR(sixtyFours / double(kDays), 0.1, 0.02);
    // Shape 64 is in the table but has no rules, so even rate 3 has nothing to multiply.
    SetDay(0, 0.0f);
    EXPECT_EQ(PeepSchedule::GetInstance()->GetForShape(64)->BuildDay(net.world.Get(), 3.0f)->Count(), 0);
}

TEST_F(PeepScheduleTest, TheDaysPlansFollowRateDayAndHour)
{
    struct Case
    {
        const char* name;
        std::int32_t day;
        // A rule is dropped when its hour is at or before this one: at 9.0 the rule of hour 9
        // gives nothing.
        float hourOfDay;
        float rate;
        std::int32_t ruleHour;
        // Bit n stands for weekday n: 96 is 32 + 64, days 5 and 6; 31 is days 0 to 4; 127 is the
        // whole week. Day 4 has bit 16, which 96 does not contain, so the rule is skipped.
        std::int32_t mask;
        float weight;
        Plans plans;  // every plan when the weight is whole
    };
    // Growth 1 on day 0 and on the weekend of week 0: every plan is sure.
    const Case cases[] = {
        {"rate 3 on day 0 runs at rate 1", 0, 0.0f, 3.0f, 9, 127, 1.0f, {{4, 9}}},
        {"a passed hour gives nothing that day", 0, 9.5f, 1.0f, 9, 127, 1.0f, {}},
        {"the hour itself has passed too", 0, 9.0f, 1.0f, 9, 127, 1.0f, {}},
        {"weight 2 comes twice, two hours apart", 0, 0.0f, 1.0f, 9, 127, 2.0f, {{4, 9}, {4, 11}}},
        {"the second of a late rule comes after midnight", 1, 0.0f, 1.0f, 23, 127, 2.0f, {{4, 47}, {4, 49}}},
        {"mask 96 on day 5", 5, 0.0f, 1.0f, 9, 96, 1.0f, {{4, 5 * 24 + 9}}},
        {"mask 96 on day 6", 6, 0.0f, 1.0f, 9, 96, 1.0f, {{4, 6 * 24 + 9}}},
        {"mask 96 not on day 4", 4, 0.0f, 1.0f, 9, 96, 1.0f, {}},
        {"mask 31 not on day 5", 5, 0.0f, 1.0f, 9, 31, 1.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDay(c.day, c.hourOfDay);
        // For the rule of hour 23 on day 1 the stamps are 24 + 23 = 47 and 47 + 2 = 49, which is
        // 01:00 of day 2: the second passenger runs on into the next day and does not wrap back to
        // hour 1 of day 1.
        EXPECT_EQ(Read(OneRule(c.ruleHour, c.mask, c.weight)->BuildDay(net.world.Get(), c.rate)), c.plans);
    }
}

TEST_F(PeepScheduleTest, AFractionalRuleGivesOneMoreWithItsChance)
{
    struct Case
    {
        const char* name;
        std::int32_t day;
        float rate;
        float weight;
        float expected;  // the mean number of plans
    };
    // f = ramped rate x growth x weight; floor(f) plans and one more with
    // chance frac(f). Working days grow by 0.08 x 0.06 x weekday, weeks by
    // 0.08 x 0.2; the first week ramps a rate above 1 by sin(day / 7).
    const float growth3 = 1.0f + 0.08f * 0.06f * 3.0f;
    // sin(3 / 7) is about 0.416, so rate 3 counts as 0.416 * 3 + 0.584 = 1.83 on day 3; with
    // growth 1.0144 the mean is about 1.86.
    const float ramp3 = std::sin(3.0f / 7.0f) * 3.0f + (1.0f - std::sin(3.0f / 7.0f));
    const Case cases[] = {
        {"weight 0.25: about one day in four", 0, 1.0f, 0.25f, 0.25f},
        {"f = 2.5: two or three", 0, 1.0f, 2.5f, 2.5f},
        {"rate 3 on day 3: ramped and grown", 3, 3.0f, 1.0f, ramp3 * growth3},
        {"rate 3 after the first week: full rate, a week's growth", 7, 3.0f, 1.0f, 3.0f * (1.0f + 0.08f * 0.2f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::int32_t total = 0;
        constexpr std::int32_t kDays = 1000;
        // The whole part of the mean is sure and one more is left to chance: 1.86 allows 1 or 2
        // plans, 3.048 allows 3 or 4.
        const auto low = static_cast<std::size_t>(std::floor(c.expected));
        for (std::int32_t i = 0; i < kDays; ++i)
        {
            SetDay(c.day, 0.0f);
            Plans plans = Read(OneRule(10, 127, c.weight)->BuildDay(net.world.Get(), c.rate));
            ASSERT_TRUE(plans.size() == low || plans.size() == low + 1) << plans.size();
            // Passenger k comes 2 * k hours after the rule's hour: on day 3 the stamps are 3 * 24
            // + 10 = 82 and then 84.
            for (std::size_t k = 0; k < plans.size(); ++k)
                EXPECT_EQ(plans[k].second, c.day * 24 + 10 + 2 * static_cast<std::int32_t>(k));
            total += static_cast<std::int32_t>(plans.size());
        }
        EXPECT_NEAR(total / double(kDays), c.expected, 0.05);
    }
}

TEST_F(PeepScheduleTest, TheSeededSourceRepeatsTheDay)
{
    auto plan = [&](std::int32_t seed) {
        // A new source starts its sequence from the beginning; going on with the old one would
        // give the second run of seed 11 other draws than the first.
        net.world->random = New<Game::SeededRandom>(seed);
        Plans all;
        for (std::int32_t day = 0; day < 14; ++day)
        {
            SetDay(day, 0.0f);
            Plans plans = Read(PeepSchedule::GetInstance()->GetForShape(1)->BuildDay(net.world.Get(), 2.0f));
            all.insert(all.end(), plans.begin(), plans.end());
        }
        return all;
    };
    EXPECT_EQ(plan(11), plan(11));
    EXPECT_NE(plan(11), plan(12));
}

TEST_F(PeepScheduleTest, DestinationsAreDrawnAmongTheAppearedShapes)
{
    Ref<ShapeSchedule> schedule = PeepSchedule::GetInstance()->GetForShape(1);
    EXPECT_EQ(schedule->PickDestination(net.world.Get()), 0) << "nobody to travel to";
    net.AddStation(0, 0, 4);
    // Shape 2 has the heavier rules but no station yet, so the draw must leave it out and fall on
    // shape 4 each time.
    for (std::int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(schedule->PickDestination(net.world.Get()), 4);
    // Every rule of the shape counts, whatever its days: shape 4 weighs 1,
    // shape 2 1 + 0.75, shape 8 0.25: 4 : 7 : 1.
    net.AddStation(50, 0, 2);
    net.AddStation(100, 0, 8);
    // Shapes without a station stay out of the sum: shape 64 has a rule of weight 0.1 too, yet the
    // shares are parts of 1 + 1.75 + 0.25 = 3.
    std::int32_t counts[3] = {};
    constexpr std::int32_t kDraws = 3000;
    for (std::int32_t i = 0; i < kDraws; ++i)
    {
        const std::int32_t d = schedule->PickDestination(net.world.Get());
        // Has to come before the count, since the last branch below would book any other shape as
        // 8.
        ASSERT_TRUE(d == 4 || d == 2 || d == 8) << d;
        ++counts[d == 4 ? 0 : d == 2 ? 1 : 2];
    }
    EXPECT_NEAR(counts[0] / double(kDraws), 4.0 / 12.0, 0.03);
    EXPECT_NEAR(counts[1] / double(kDraws), 7.0 / 12.0, 0.03);
    EXPECT_NEAR(counts[2] / double(kDraws), 1.0 / 12.0, 0.02);
}

TEST_F(PeepScheduleTest, APlannedPassengerTakesItsHourAndBeat)
{
    auto plan = New<PlannedPeep>(net.world.Get(), 8, 30);
    EXPECT_EQ(plan->GetSymbol(), 8);
    EXPECT_FLOAT_EQ(plan->GetHourTime(), 30 * kHour);
    // The due time comes from the world's beat grid and is held apart from the hour time, which is
    // the plain multiple of an hour.
    EXPECT_FLOAT_EQ(plan->GetDueTime(), net.world->TimeOfBeat(30, 0, 64, 8, 0));
    EXPECT_FALSE(plan->GetAppeared());
    EXPECT_FALSE(plan->GetScripted());
    EXPECT_FALSE(plan->GetHighlighted());
}

TEST(CrowdingSurgeBudget, IsTheMeanLoadPerPushLessTheOverFull)
{
    struct Case
    {
        const char* name;
        // The sum over the stations: 3.0 over 4 stations is a mean of 0.75, which gives three, and
        // the one station over capacity brings it down to two.
        float loads;
        std::int32_t stations;
        std::int32_t overFull;
        std::int32_t budget;
    };
    const Case cases[] = {
        {"mean load 0.5, nobody over: two", 2.0f, 4, 0, 2},
        {"one over capacity takes one off", 3.0f, 4, 1, 2},
        {"mean load below 0.19: none", 0.5f, 4, 0, 0},
        {"no station at all: none (not 0 / 0)", 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrowdingSurge::Budget(c.loads, c.stations, c.overFull), c.budget) << c.name;
}

}  // namespace
}  // namespace GameTests::peep_schedule_tests
