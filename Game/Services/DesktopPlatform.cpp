/*
 * Queues leaderboard requests for the desktop platform and connects its storefront variant to a
 * native library for start-up, language and achievements. Board calls turn into DesktopRequest
 * objects in Queue, and CompleteCurrentRequest settles the one in CurrentRequest and decides
 * whether its board is finished. StorefrontPlatform runs the desktop steps first, then talks to
 * the library through StorefrontBridge, whose methods forward to native entries looked up by name.
 * Started guards those calls, so Init has to succeed before the library is asked for anything.
 * Reported achievements wait in a queue of their own that Update empties one by one.
 */
#include "Game/Services/DesktopPlatform.h"

#include <cctype>
#include <string>

#include "Game/App/Json/ProfileDataKeys.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Services/RequestQueue.h"
#include "Platform/Quarn/NativeEntries.h"

QUARN_DEFINE(Game::DesktopRequest);

namespace Game
{

using quarn::Ref;

void DesktopPlatform::QuarnDescribe(quarn::ClassBuilder<DesktopPlatform>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(ServiceAvailable, quarn::FieldFlags::Private);
    QUARN_FIELD(Updated, quarn::FieldFlags::Private);
    QUARN_FIELD(Queue, quarn::FieldFlags::Private);
    QUARN_FIELD(CurrentRequest, quarn::FieldFlags::Private);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(SubmitScore, MethodFlags::Virtual);
    QUARN_METHOD(RequestLocalEntry, MethodFlags::Virtual);
    QUARN_METHOD(RequestBoard, MethodFlags::Virtual);
    QUARN_METHOD(Enqueue);
    QUARN_METHOD(CompleteCurrentRequest);
    QUARN_METHOD(GetBoardName);
    QUARN_METHOD(IsGameSparksAvailable);
}

// Lists what this class adds or overrides; SubmitScore and the other board methods are described
// with DesktopPlatform.
void StorefrontPlatform::QuarnDescribe(quarn::ClassBuilder<StorefrontPlatform>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(AchievementQueue, quarn::FieldFlags::Private);
    QUARN_FIELD(Started, quarn::FieldFlags::Private);
    QUARN_FIELD(AchievementsSynced, quarn::FieldFlags::Private);
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Shutdown, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(GetLanguage, MethodFlags::Virtual);
    QUARN_METHOD(IsOverlayActive, MethodFlags::Virtual);
    QUARN_METHOD(ReportAchievement, MethodFlags::Virtual);
    QUARN_METHOD(IsAchievementComplete, MethodFlags::Virtual);
}

namespace
{
using quarn::NativeEntry;

// The template type is the signature the call is made with. It must match the library's function
// exactly, since the compiler cannot check it against an entry found by name.
NativeEntry<bool (*)()> s_IsLoaded{"gamesparksombraosx", "IsLoaded", "IsGameSparksAvailable"};
NativeEntry<bool (*)(StorefrontBridge::LogCallback)> s_Startup{StorefrontBridge::kLibrary, "Startup"};
NativeEntry<void (*)()> s_Shutdown{StorefrontBridge::kLibrary, "Shutdown"};
NativeEntry<bool (*)()> s_Update{StorefrontBridge::kLibrary, "Update"};
NativeEntry<void (*)(const char*)> s_SetRichPresence{StorefrontBridge::kLibrary, "SetRichPresence"};
NativeEntry<const char* (*)()> s_GetLanguage{StorefrontBridge::kLibrary, "GetLanguage"};
NativeEntry<bool (*)(std::int32_t)> s_IsAchievementComplete{StorefrontBridge::kLibrary, "IsAchievementComplete"};
NativeEntry<bool (*)(std::int32_t)> s_CompleteAchievement{StorefrontBridge::kLibrary, "CompleteAchievement"};
NativeEntry<bool (*)()> s_IsAchievementRequestFinished{StorefrontBridge::kLibrary, "IsAchievementRequestFinished"};
NativeEntry<bool (*)()> s_IsIGOUp{StorefrontBridge::kLibrary, "IsIGOUp"};

// The library's log lines, as one line each of the game's log.
void LogFromStorefront(const char* text)
{
    // The library may pass null, which std::string must not be given.
    DebugLog::Log(quarn::Str(std::string("Storefront: ") + (text ? text : "")));
}
}  // namespace

// The bridge methods forward without checking that the library has started. That is left to the
// caller, as StorefrontPlatform does with Started.
bool StorefrontBridge::Startup(LogCallback log)
{
    return s_Startup.Get()(log);
}
void StorefrontBridge::Shutdown()
{
    s_Shutdown.Get()();
}
bool StorefrontBridge::Update()
{
    return s_Update.Get()();
}
void StorefrontBridge::SetRichPresence(const char* text)
{
    s_SetRichPresence.Get()(text);
}
const char* StorefrontBridge::GetLanguage()
{
    return s_GetLanguage.Get()();
}
bool StorefrontBridge::IsAchievementComplete(std::int32_t number)
{
    return s_IsAchievementComplete.Get()(number);
}
bool StorefrontBridge::CompleteAchievement(std::int32_t number)
{
    return s_CompleteAchievement.Get()(number);
}
bool StorefrontBridge::IsAchievementRequestFinished()
{
    return s_IsAchievementRequestFinished.Get()();
}
bool StorefrontBridge::IsIGOUp()
{
    return s_IsIGOUp.Get()();
}
// Each native entry above has its line here, the one from the other library too. A new entry needs
// one as well, or it keeps its old binding through a reset.
void StorefrontBridge::ResetBindings()
{
    s_Startup.ResetBinding();
    s_Shutdown.ResetBinding();
    s_Update.ResetBinding();
    s_SetRichPresence.ResetBinding();
    s_GetLanguage.ResetBinding();
    s_IsAchievementComplete.ResetBinding();
    s_CompleteAchievement.ResetBinding();
    s_IsAchievementRequestFinished.ResetBinding();
    s_IsIGOUp.ResetBinding();
    s_IsLoaded.ResetBinding();
}

// ---- DesktopPlatform ----

bool DesktopPlatform::IsGameSparksAvailable()
{
    return s_IsLoaded.Get()();
}

bool DesktopPlatform::Init()
{
    set_PlatformKey(quarn::Str(kDesktopKey));
    // While this is false, the three board methods below return true without touching the board or
    // the queue, so true does not mean that a request was made.
    ServiceAvailable = false;
    set_State(PlatformState::None);
    return true;
}

// Serves the kinds that need no more than a board and a priority; SubmitScore builds its own
// request because a score carries further values.
void DesktopPlatform::Queue_(Ref<Leaderboard> board, std::int32_t kind, bool lowPriority)
{
    auto request = quarn::New<DesktopRequest>();
    request->board = board;
    request->kind = kind;
    request->lowPriority = lowPriority;
    Enqueue(request);
}

bool DesktopPlatform::SubmitScore(Ref<Leaderboard> board, std::int32_t score, std::int32_t detail, bool detailFlag,
                                  bool refreshAfter)
{
    if (!ServiceAvailable)
        return true;
    auto request = quarn::New<DesktopRequest>();
    request->board = board;
    request->kind = DesktopRequest::kScore;
    request->score = score;
    request->detail = detail;
    request->detailFlag = detailFlag;
    Enqueue(request);
    // With a refresh to follow, the local score is left to that request's completion; without one,
    // the board shows the new score at once.
    if (refreshAfter)
        Queue_(board, DesktopRequest::kBoardRefresh, false);
    else
        board->PutLocalScore(score);
    return true;
}

bool DesktopPlatform::RequestLocalEntry(Ref<Leaderboard> board, bool lowPriority)
{
    if (!ServiceAvailable)
        return true;
    // The old row goes when the request is queued, not when its answer comes.
    board->RemoveLocalRow();
    Queue_(board, DesktopRequest::kLocalEntry, lowPriority);
    return true;
}

bool DesktopPlatform::RequestBoard(Ref<Leaderboard> board)
{
    if (ServiceAvailable)
        Queue_(board, DesktopRequest::kBoardRefresh, false);
    return true;
}

void DesktopPlatform::Enqueue(Ref<DesktopRequest> request)
{
    EnqueueByPriority(Queue, request);
}

// Settles the current request and finishes its board once no request for it is next in line. Take
// a score for board A that succeeded, with A's refresh and then a request for B queued: the first
// call only clears CurrentRequest, and the call after the refresh finishes A, because B is then at
// the head.
void DesktopPlatform::CompleteCurrentRequest()
{
    Ref<DesktopRequest> current = CurrentRequest;
    if (!current)
        return;
    Ref<Leaderboard> board = current->board;
    if (current->succeeded)
    {
        // Boards are compared as objects, not by id, and just the head of the queue is looked at.
        if (Queue->Count() > 0 && (*Queue)[0]->board.Get() == board.Get())
        {
            CurrentRequest = nullptr;
            return;
        }
        // The score is reconciled before the board finishes, and CurrentRequest is still set while
        // Finish runs.
        ReconcileLocalScore(board, false);
        board->Finish(true);
        CurrentRequest = nullptr;
        return;
    }
    // After a failure the board's requests at the head are dropped, up to the first one for
    // another board; the board finishes once, as failed.
    while (Queue->Count() > 0 && (*Queue)[0]->board.Get() == board.Get())
        Queue->RemoveAt(0);
    board->Finish(false);
    CurrentRequest = nullptr;
}

// Without a map the name comes from the id: "weekly" gives "board_weekly", a null id just
// "board_". With map key "m1", a mode outside the name table is written as its number, so mode 99
// beyond the table's end gives "map_m1_99".
Platform::Text DesktopPlatform::GetBoardName(Ref<Leaderboard> board)
{
    Ref<quarn::String> mapKey = board->GetMapId();
    if (!mapKey)
        return quarn::Str("board_" + (board->GetId() ? board->GetId()->ToUtf8() : std::string()));
    const std::int32_t mode = board->GetMode();
    std::string modeName = mode >= 0 && mode < std::int32_t(ProfileDataKeys::kGameModeNames.size())
                               ? std::string(ProfileDataKeys::kGameModeNames[std::size_t(mode)])
                               : std::to_string(mode);
    // The cast matters: tolower is undefined for a negative char value.
    for (char& c : modeName)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return quarn::Str("map_" + mapKey->ToUtf8() + "_" + modeName);
}

// ---- StorefrontPlatform ----

bool StorefrontPlatform::Init()
{
    // Sets the platform key and state even if the library then fails to start. Unlike the
    // desktop's Init, this one can return false.
    DesktopPlatform::Init();
    Started = StorefrontBridge::Startup(&LogFromStorefront);
    DebugLog::Log(quarn::Str(Started ? "Storefront started" : "Storefront did not start"));
    return Started;
}

void StorefrontPlatform::Shutdown()
{
    // Makes a second call, or one after a failed start, do nothing.
    if (!Started)
        return;
    StorefrontBridge::Shutdown();
    Started = false;
}

void StorefrontPlatform::Update()
{
    DesktopPlatform::Update();
    if (!Started)
        return;
    StorefrontBridge::Update();
    if (!AchievementsSynced)
    {
        // Set before the call, so the sync is tried once even if it throws.
        AchievementsSynced = true;
        SyncAchievements();
    }
    // At most one achievement goes out per update, and only when the library is done with the one
    // before: three queued numbers need at least three updates.
    if (AchievementQueue->Count() > 0 && StorefrontBridge::IsAchievementRequestFinished())
    {
        const std::int32_t number = (*AchievementQueue)[0];
        // Taken off the queue before it is handed over, so a number is sent once for each time it
        // was added.
        AchievementQueue->RemoveAt(0);
        DebugLog::Log(quarn::Str("Storefront achievement " + std::to_string(number)));
        StorefrontBridge::CompleteAchievement(number);
    }
}

Platform::Text StorefrontPlatform::GetLanguage()
{
    if (!Started)
        return Platform::GetLanguage();
    const char* text = StorefrontBridge::GetLanguage();
    Ref<quarn::String> language;
    try
    {
        language = quarn::Str(text ? text : "");
    }
    catch (const quarn::ManagedException&)
    {
        // Text that cannot be made into a managed string is treated like a null one, and the
        // lookup below still decides the locale.
        language = quarn::Str("");
    }
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->FindLocaleForLanguage(language);
    return locale ? locale->GetName() : LocalisationManager::DefaultLocaleName();
}

// Only queues the number, so a report made before the library has started waits until Update can
// send it. Progress without a definition adds nothing.
bool StorefrontPlatform::ReportAchievement(Ref<AchievementState> progress, bool showBanner)
{
    if (Ref<AchievementDef> definition = progress->GetDefinition())
        AchievementQueue->Add(definition->GetPlatformId());
    return true;
}

bool StorefrontPlatform::IsAchievementComplete(Ref<AchievementDef> definition)
{
    // Started is tested first, so the library is not called before it runs; until then no
    // achievement counts as complete.
    return Started && StorefrontBridge::IsAchievementComplete(definition->GetPlatformId());
}

}  // namespace Game

QUARN_DEFINE(Game::DesktopPlatform);
QUARN_DEFINE(Game::StorefrontPlatform);
