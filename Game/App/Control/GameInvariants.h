#pragma once
// GameInvariants: the rules a game in progress keeps after every frame,
// checked by the tests after each GameController::Update and, with the
// environment variable OMBRA_CHECK_INVARIANTS set (to anything but "0"), by
// the player's own game controller.
//
// The rules:
// - kPassengerPlace: every passenger is in exactly one place: one plan of a
//   station's pending list, one station's queue or one vehicle.
// - kTrainOffset: every placed train's offset lies within its directed
//   link (0 to the link's length).
// - kTallyCount: every count of the kind tally is 0 or more.
// Check counts its frames (the first Check is frame 1) and reports every
// broken rule as an error naming the frame, the rule and what broke it;
// it returns the number of violations found. Main thread only.

#include <cstdint>
#include <string>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;

class GameInvariants final : public quarn::Object
{
public:
    static constexpr const char* kPassengerPlace = "every passenger in exactly one place";
    static constexpr const char* kTrainOffset = "every train within its link";
    static constexpr const char* kTallyCount = "every tally count at least 0";
    // How far past its link's ends a train's offset may lie (rounding).
    static constexpr float kOffsetTolerance = 0.001f;

    std::int32_t frame = 0;
    std::int32_t violations = 0;

    // Whether the player checks its games (read once).
    static bool IsEnabledByEnvironment();

    std::int32_t Check(quarn::Ref<GameController> game);
    std::int32_t GetFrame() { return frame; }
    std::int32_t GetViolations() { return violations; }

    // Described in GameInvariants.cpp.
    QUARN_CLASS("Game", GameInvariants, quarn::Object);

private:
    void Report(const char* rule, const std::string& detail);
    void CheckPassengers(const quarn::Ref<GameController>& game);
    void CheckTrains(const quarn::Ref<GameController>& game);
    void CheckTally(const quarn::Ref<GameController>& game);
};

}  // namespace Game
