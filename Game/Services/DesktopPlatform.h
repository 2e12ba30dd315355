#pragma once
// The platform variants of desktop storefront builds:
// - DesktopPlatform keeps board work in a request queue and reports no
//   service of its own (the code that carries requests out belongs to
//   desktop service subclasses: it sets CurrentRequest and its succeeded
//   flag, then calls CompleteCurrentRequest);
// - StorefrontPlatform adds the storefront library "corigin"
//   (StorefrontBridge) for achievements, the overlay and the language.
// Neither is built by AppMain in this build; their external entries bind by
// name on first call (Platform/Quarn/NativeEntries.h), so without a
// registered library a call raises EntryPointNotFoundException.
//
// Contract:
// - Init: PlatformKey "desktop", the service unavailable, state None. While
//   unavailable, SubmitScore, RequestLocalEntry and RequestBoard queue
//   nothing and answer true.
// - Enqueue: a normal request goes before the first low-priority one, a
//   low-priority one at the end.
// - CompleteCurrentRequest: nothing without a current request. Succeeded:
//   when the first queued request is for the same board only the current
//   request is cleared; otherwise the score is reconciled (no resubmit) and
//   the board finishes loaded. Failed: the queued requests for the same
//   board at the front of the queue are dropped and the board finishes
//   failed. Either way the current request is cleared.
// - StorefrontPlatform: started only when "Startup" succeeded; while not
//   started no storefront entry but "IsIGOUp" is called. Reported
//   achievements queue their numbers; each Update after the first (which
//   runs SyncAchievements once) sends at most one, and only when
//   "IsAchievementRequestFinished" answers true.
// Main thread only.

#include <cstdint>

#include "Game/Services/Platform.h"

namespace Game
{

class DesktopRequest final : public quarn::Object
{
public:
    static constexpr std::int32_t kScore = 0;
    static constexpr std::int32_t kBoardRefresh = 1;
    static constexpr std::int32_t kLocalEntry = 2;

    bool succeeded = false;
    quarn::Ref<Leaderboard> board;
    std::int32_t kind = kScore;
    std::int32_t score = 0;
    std::int32_t detail = 0;
    bool detailFlag = false;
    bool lowPriority = false;

    QUARN_CLASS("Game", DesktopRequest, quarn::Object)
    {
        QUARN_FIELD(succeeded);
        QUARN_FIELD(board);
        QUARN_FIELD(kind);
        QUARN_FIELD(score);
        QUARN_FIELD(detail);
        QUARN_FIELD(detailFlag);
        QUARN_FIELD(lowPriority);
    }
};

class DesktopPlatform : public Platform
{
public:
    using RequestList = quarn::List<quarn::Ref<DesktopRequest>>;

    static constexpr std::string_view kDesktopKey = "desktop";

    bool ServiceAvailable = false;
    bool Updated = false;
    quarn::Ref<RequestList> Queue = quarn::New<RequestList>();
    quarn::Ref<DesktopRequest> CurrentRequest;

    bool Init() override;
    void Update() override { Updated = true; }
    bool SubmitScore(quarn::Ref<Leaderboard> board, std::int32_t score, std::int32_t detail, bool detailFlag,
                     bool refreshAfter) override;
    bool RequestLocalEntry(quarn::Ref<Leaderboard> board, bool lowPriority) override;
    bool RequestBoard(quarn::Ref<Leaderboard> board) override;

    void Enqueue(quarn::Ref<DesktopRequest> request);
    void CompleteCurrentRequest();
    // "board_<id>" without a map key, else "map_<map key>_<mode>".
    static Text GetBoardName(quarn::Ref<Leaderboard> board);

    // Declared by the desktop build's service library; nothing calls it.
    static bool IsGameSparksAvailable();

    QUARN_CLASS("Game", DesktopPlatform, Platform);

private:
    void Queue_(quarn::Ref<Leaderboard> board, std::int32_t kind, bool lowPriority);
};

// The storefront library's entries.
class StorefrontBridge final
{
public:
    static constexpr const char* kLibrary = "corigin";
    using LogCallback = void (*)(const char* text);

    static bool Startup(LogCallback log);
    static void Shutdown();
    static bool Update();
    static void SetRichPresence(const char* text);
    static const char* GetLanguage();
    static bool IsAchievementComplete(std::int32_t number);
    static bool CompleteAchievement(std::int32_t number);
    static bool IsAchievementRequestFinished();
    static bool IsIGOUp();
    // Tests that swap the library forget the kept bindings.
    static void ResetBindings();
};

class StorefrontPlatform final : public DesktopPlatform
{
public:
    using NumberList = quarn::List<std::int32_t>;

    quarn::Ref<NumberList> AchievementQueue = quarn::New<NumberList>();
    bool Started = false;
    bool AchievementsSynced = false;

    bool Init() override;
    void Shutdown() override;
    void Update() override;
    Text GetLanguage() override;
    bool IsOverlayActive() override { return StorefrontBridge::IsIGOUp(); }
    bool ReportAchievement(quarn::Ref<AchievementState> progress, bool showBanner) override;
    bool IsAchievementComplete(quarn::Ref<AchievementDef> definition) override;

    QUARN_CLASS("Game", StorefrontPlatform, DesktopPlatform);
};

}  // namespace Game
