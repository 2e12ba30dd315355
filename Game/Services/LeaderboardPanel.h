#pragma once
// LeaderboardPanel: a scroll panel 650 wide that shows one board of the
// platform's game service. A header row (rank, player, score), a dashed
// separator, then one row per entry: rank, name and score, the local
// player's row and friends' rows on coloured bands, the local player's
// position as a percentile, one dashed separator where ranks first jump.
// While the board loads a spinner turns; when the service cannot deliver a
// message panel says so. The panel follows its board: every Changed event
// of the bound board rebuilds it from scratch.
//
// Contract:
// - Rebuild decides by the current platform object's state first: none
//   (or no object) lists nothing; signed out or sign-in available hands the
//   panel to the platform's sign-in presentation (AddSignInPanelButton);
//   a failed start, or a failed board, shows message 4101. A board waiting
//   or loading shows the spinner; any other state lists the entries.
// - Listing: at most kRowLimit rows, one of them kept for the local player
//   until the local row is listed. With the profile's friends-only setting
//   only the local player and friends are listed and no gap is marked;
//   otherwise the first place where a listed rank is more than one above
//   the previously listed rank gets a separator, and only then does the
//   local row show its percentile.
// - Percentile: rank / total clamped to [0, 1] and computed in integers
//   (no rounding error moves a rank across a 5% step, no huge rank
//   overflows); the top half says "top p%", the bottom half "bottom p%",
//   p a multiple of 5 from 5 to 100.
// - Player names come from the service: control characters are dropped and
//   the name is cut at kMaxNameLength UTF-16 units (never inside a
//   surrogate pair) before it is drawn.
// - Rebuild, Bind and ShowMessage need AppMain's stage layers. Main thread
//   only.

#include <cstdint>
#include <string_view>

#include "Game/App/Data/ColorPair.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Services/Leaderboard.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LeaderboardPanel;
using LeaderboardPanelHandler = quarn::Delegate<void(quarn::Ref<LeaderboardPanel>)>;

class LeaderboardPanel final : public ScrollPanel
{
public:
    // Font slots of the rows.
    static constexpr std::int32_t kHeaderFontSlot = 12;
    static constexpr std::int32_t kNameFontSlot = 30;
    static constexpr std::int32_t kLocalFontSlot = 18;
    static constexpr std::int32_t kNumberFontSlot = 27;
    // Message font: slot 18 on desktop, 17 on mobile.
    static constexpr std::int32_t kMessageFontSlotDesktop = 18;
    static constexpr std::int32_t kMessageFontSlotMobile = 17;
    static constexpr float kRowGap = 5.0f;
    static constexpr float kMargin = 15.0f;
    static constexpr float kRankColumnWidth = 95.0f;
    static constexpr float kListWidth = 620.0f;
    static constexpr float kWidth = 2.0f * kMargin + kListWidth;
    // Spinner diameter: 30 on desktop, 70 on mobile; it turns once in
    // kSpinnerPeriod seconds of game time at kSpinnerY.
    static constexpr float kSpinnerSizeDesktop = 30.0f;
    static constexpr float kSpinnerSizeMobile = 70.0f;
    static constexpr float kSpinnerPeriod = 5.0f;
    static constexpr float kSpinnerY = -280.0f;
    // Space above the message or sign-in presentation.
    static constexpr float kMessageSpace = 50.0f;
    static constexpr std::int32_t kRowLimit = 12;
    static constexpr std::int32_t kMaxNameLength = 64;
    // Entry kinds.
    static constexpr std::int32_t kOtherRow = 0;
    static constexpr std::int32_t kLocalRow = LeaderboardEntry::kPlayerRow;
    static constexpr std::int32_t kFriendRow = 2;
    // The score of a row whose rank is hidden, and the suffix after a score.
    static constexpr std::string_view kHiddenScoreText = "-";
    static constexpr std::string_view kScoreSuffix = "";

    static OmbraEngine::Color32 LocalBandLight() { return OmbraEngine::Color32(250, 207, 203, 255); }
    static OmbraEngine::Color32 LocalBandAlternate() { return OmbraEngine::Color32(52, 91, 138, 255); }
    static OmbraEngine::Color32 FriendBandLight() { return OmbraEngine::Color32(249, 222, 220, 255); }
    static OmbraEngine::Color32 FriendBandAlternate() { return OmbraEngine::Color32(48, 64, 84, 255); }

    quarn::Ref<Leaderboard> Query;
    quarn::Ref<MeshNode> Spinner;
    quarn::Ref<ScrollPanel> MessagePanel;
    float SpinnerTime = 0.0f;
    bool HideUnscored = false;
    quarn::Ref<LeaderboardPanelHandler> Rebuilt;
    quarn::Ref<LeaderboardHandler> ChangeHandler;
    quarn::Ref<ColorPair> LocalBand;
    quarn::Ref<ColorPair> FriendBand;

    LeaderboardPanel(quarn::Ref<MapTheme> theme, quarn::Ref<Leaderboard> query, bool hideUnscored);

    // Moves the change handler from the old board to this one and rebuilds;
    // the same board again does nothing.
    void Bind(quarn::Ref<Leaderboard> query);
    void Rebuild();
    void RebuildAndNotify();
    void add_Rebuilt(quarn::Ref<LeaderboardPanelHandler> handler) { quarn::InterlockedCombine(Rebuilt, handler); }
    void remove_Rebuilt(quarn::Ref<LeaderboardPanelHandler> handler) { quarn::InterlockedRemove(Rebuilt, handler); }
    // Called every frame: a shown spinner advances by the game delta.
    void UpdateSpinner(quarn::Ref<TimeStep> step);
    void RemoveSpinner();
    // Unbinds, then the panel's group clean-up.
    void DisposeGroup();
    quarn::Ref<Leaderboard> GetQuery() { return Query; }
    // Clears the message panel and shows the text in it below the cursor.
    void ShowMessage(TextId id);

    // The percentile text of a rank among total players (total >= 1).
    static StringKey PercentileKey(std::int64_t rank, std::int64_t total);
    // A service's player name made safe to draw.
    static quarn::Ref<quarn::String> DisplayName(quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", LeaderboardPanel, ScrollPanel);

private:
    void OnQueryChanged(quarn::Ref<Leaderboard> query);
    void ShowSpinner();
    // The rows of the entries; the name column starts rankColumn + margin
    // in, where the header's did.
    void ListEntries(float rankColumn);
};

}  // namespace Game
