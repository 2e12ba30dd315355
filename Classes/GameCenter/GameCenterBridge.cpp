/*
 * Holds what the Game Center wrappers share: the back end's state, handles to managed callbacks,
 * calls into managed code, textures, views and the local player. Managed calls go out at once or
 * wait in a queue that GameCenterDrainOne empties one entry at a time. Both ways end in
 * InvokeManaged, where the observers are told first. The state is created on first use and
 * GameCenterShutdown takes it down, after which the next use builds it again. Handles are
 * registered so that the shutdown can release those that other objects still hold.
 */
#include "Classes/GameCenter/GameCenterBridge.h"

#include <ctime>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Classes/GameCenter/AchievementWrapper.h"
#include "Classes/GameCenter/LeaderboardWrapper.h"
#include "Classes/OmbraAppController.h"
#include "Platform/GameService/GameServiceViews.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"
#include "Platform/Quarn/Environment.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingApi/Player/SocialTypes.h"

// Index:
//   state and lookup    GameKitClasses, GameCenterState, runs, shutdown
//   handles             strong GC handles with a registry for the shutdown
//   managed calls       at once, queued, the drain, the observers
//   pictures            placeholder, texture from a picture, photo texture
//   views               presenting and dismissing with the focus changes
//   the local player    authentication and the local player's queries
//   texts and dates

namespace game_center_bridge
{
// --- state and lookup ------------------------------------------------------------------------------------

constexpr int32_t kPlaceholderSize = 76;

// Empty until the first question and again after a shutdown, so the command line and the service
// are asked once per run.
std::optional<GameKitClasses> s_Classes;
GameCenterState* s_State = nullptr;
// Raised by each shutdown, so a number read before a shutdown differs from one read after it.
uint64_t s_Run = 1;
// Borrowed, not owned: the object must stay alive until another pointer or null is set.
const GameCenterObservers* s_Observers = nullptr;

const char* const kMethodNames[] = {
#define OMBRA_GAME_CENTER_METHOD_NAME(Name) #Name,
    OMBRA_GAME_CENTER_CALLBACKS(OMBRA_GAME_CENTER_METHOD_NAME)
#undef OMBRA_GAME_CENTER_METHOD_NAME
};
// Made from the same macro list as the names above, so one GameCenterMethod value indexes both
// tables. The entries are pointers to members because the class table is only looked up at the
// time of the call.
ScriptingMethodPtr CoreScriptingClasses::*const kMethodMembers[] = {
#define OMBRA_GAME_CENTER_METHOD_MEMBER(Name) &CoreScriptingClasses::gameCenterPlatform_##Name,
    OMBRA_GAME_CENTER_CALLBACKS(OMBRA_GAME_CENTER_METHOD_MEMBER)
#undef OMBRA_GAME_CENTER_METHOD_MEMBER
};
static_assert(std::size(kMethodNames) == size_t(GameCenterMethod::Count));

// The player's quit ends the back end's run while the runtime still exists
// (GameCenterShutdown is idempotent, so one registration serves every run).
[[maybe_unused]] const bool s_QuitRegistered = GetGlobalCallbacks().playerQuit.Register(&GameCenterShutdown);

// The managed social API makes the pictures of fresh profiles with this
// back end's texture routine.
[[maybe_unused]] const bool s_TextureRoutineInstalled =
    (OmbraEngine::SocialPlatforms::InstallNewTextureFunction(&NewUserTexture), true);

// --- handles ---------------------------------------------------------------------------------------------

std::mutex s_HandlesMutex;
// Plain pointers that do not keep the handles alive. Each handle takes itself out in its
// destructor, so no pointer here outlives its object.
std::set<GameCenterHandle*> s_Handles;

// --- the queue ---------------------------------------------------------------------------------------------

struct QueuedCall
{
    GameCenterMethod method = GameCenterMethod::Count;
    // Tells a call that takes no callback from one whose callback is null. In the second case the
    // managed method still gets null as its first argument.
    bool withCallback = false;
    GameCenterCallback callback;
    std::vector<GameCenterQueuedArgument> arguments;
};

// First in, first out, under one recursive engine mutex. Created empty by a
// static initialiser.
class GameCenterCallQueue
{
public:
    void Push(QueuedCall call)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Calls.push_back(std::move(call));
    }

    void DrainOne()
    {
        // The lock is held while the managed method runs. As the mutex is recursive, managed code
        // may queue another call on this thread, and that call waits for a later drain.
        Mutex::AutoLock lock(m_Mutex);
        if (m_Calls.empty())
            return;
        // Taken off the queue before it is invoked, so a drain or a clear from inside the managed
        // call cannot meet the same entry again.
        QueuedCall call = std::move(m_Calls.front());
        m_Calls.pop_front();
        ManagedInvocation invocation;
        // The callback comes before the queued arguments. A progress answer of 1, for example, is
        // invoked as (callback, 1).
        if (call.withCallback)
            invocation.AddObject(call.callback != nullptr ? call.callback->Get() : nullptr);
        for (const GameCenterQueuedArgument& argument : call.arguments)
        {
            switch (argument.kind)
            {
            case GameCenterQueuedArgument::Kind::Value: invocation.AddValue(argument.value); break;
            case GameCenterQueuedArgument::Kind::Text: invocation.AddString(argument.text.c_str()); break;
            case GameCenterQueuedArgument::Kind::NullText: invocation.AddManagedString(nullptr); break;
            }
        }
        GameCenterCall(call.method, invocation);
        // The callback's handle goes with the entry.
    }

    void Clear()
    {
        // The entries are swapped out under the lock and destroyed after it is released, so the
        // callback handles they own are given up without the queue's mutex being held.
        std::deque<QueuedCall> dropped;
        {
            Mutex::AutoLock lock(m_Mutex);
            dropped.swap(m_Calls);
        }
    }

    size_t Size()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Calls.size();
    }

private:
    Mutex m_Mutex;
    std::deque<QueuedCall> m_Calls;
};
GameCenterCallQueue s_Queue;

void InvokeManaged(const char* method, ScriptingManagedObject target, ManagedInvocation& invocation)
{
    // The service answers on the main thread only: managed code is never
    // entered from a thread the runtime does not know.
    ASSERT_MAIN_THREAD();
    if (s_Observers != nullptr && s_Observers->managedCall != nullptr)
        s_Observers->managedCall(method, target, invocation);
    invocation.Invoke();
}

void TellFocus(bool focused)
{
    if (s_Observers != nullptr && s_Observers->focusChanged != nullptr)
        s_Observers->focusChanged(focused);
    SetPlayerFocus(focused);
}

// The controller service views are presented on.
host::ViewController* PresentingController()
{
    if (host::ViewController* root = OmbraGetRootViewController())
        return root;
    host::Window* window = host::Application::Shared().GetKeyWindow();
    return window != nullptr ? window->GetRootViewController() : nullptr;
}

void QueueAuthenticateAnswer(int32_t result, const gameservice::OptionalError& error)
{
    GameCenterQueueCall(GameCenterMethod::AuthenticateCallbackWrapper,
                        {GameCenterQueuedArgument::Int(result),
                         error.has_value() ? GameCenterQueuedArgument::String(error->localizedDescription)
                                           : GameCenterQueuedArgument::Null()});
}

// The local player's authentication handler: every call takes the same steps.
void AuthenticationHandler(std::shared_ptr<host::ViewController> view, gameservice::OptionalError error)
{
    GameCenterState& state = GetGameCenterState();
    if (view != nullptr)
    {
        // The flag is set only when the view really came up, so the focus is not given back
        // without having been taken.
        if (PresentGameCenterView(view))
            state.presentingSignIn = true;
        return;
    }
    if (state.presentingSignIn)
    {
        state.presentingSignIn = false;
        TellFocus(true);
    }
    gameservice::LocalPlayer& local = gameservice::LocalPlayer::Local();
    if (!local.IsAuthenticated())
    {
        QueueAuthenticateAnswer(0, error);
        return;
    }
    local.LoadPhoto(gameservice::PhotoSize::Small,
                    InThisGameCenterRun([](gameservice::ImagePtr photo, gameservice::OptionalError photoError) {
                        // The state is looked up again and not captured, because a shutdown
                        // deletes it. A failed photo gives the placeholder and still answers 1:
                        // the sign-in itself succeeded.
                        GetGameCenterState().userImage.Acquire(PhotoTexture(photo, photoError), kGCHandleStrong);
                        QueueAuthenticateAnswer(1, std::nullopt);
                    }));
}

void CallAuthenticateAtOnce(int32_t result, const char* text)
{
    ManagedInvocation invocation;
    invocation.AddValue(result);
    if (text != nullptr)
        invocation.AddString(text);
    else
        invocation.AddManagedString(nullptr);
    GameCenterCall(GameCenterMethod::AuthenticateCallbackWrapper, invocation);
}
}  // namespace game_center_bridge
using namespace game_center_bridge;

// Count and anything beyond it give an empty text, so an unset method does not read past the
// table.
const char* GetGameCenterMethodName(GameCenterMethod method)
{
    return size_t(method) < std::size(kMethodNames) ? kMethodNames[size_t(method)] : "";
}

const GameKitClasses& GetGameKitClasses()
{
    if (!s_Classes.has_value())
    {
        // The game chooses its platform object from the same option
        // (AppMain): "none" and "offline" both play without this service.
        const std::vector<std::string> line(GetCommandLineArguments(),
                                            GetCommandLineArguments() + GetCommandLineArgumentCount());
        const std::optional<std::string> choice = quarn::FindCommandLineOption(line, "gameservice");
        // A missing option equals neither text, so the service stays on by default. When it is
        // switched off, IsAvailable is not asked at all.
        const bool switchedOff = choice == "none" || choice == "offline";
        s_Classes = GameKitClasses{!switchedOff && gameservice::IsAvailable()};
    }
    return *s_Classes;
}

// The support flag is taken once, when the state is created, and holds for the rest of the run. A
// reference from here becomes invalid at the shutdown, so callbacks that run later must ask again.
GameCenterState& GetGameCenterState()
{
    if (s_State == nullptr)
    {
        s_State = new GameCenterState();
        s_State->supported = GetGameKitClasses().present;
    }
    return *s_State;
}

uint64_t GetGameCenterRun()
{
    return s_Run;
}

void GameCenterShutdown()
{
    ++s_Run;
    // The queue and the wrappers are emptied before s_HandlesMutex is taken below. Destroying
    // their handles calls Release, which locks that same mutex, and a std::mutex must not be
    // locked twice by one thread.
    s_Queue.Clear();
    AchievementWrapper::Reset();
    LeaderboardWrapper::Reset();
    delete s_State;
    s_State = nullptr;
    s_Classes.reset();
    // Whatever still holds a handle (answers not yet arrived) holds nothing
    // from here on: the runtime is about to go.
    std::lock_guard lock(s_HandlesMutex);
    // Releases the inner handles directly, as GameCenterHandle::Release would lock the mutex again
    // and change the set during the loop. The GameCenterHandle objects stay with their owners.
    for (GameCenterHandle* handle : s_Handles)
        handle->m_Handle.ReleaseAndClear();
    s_Handles.clear();
}

// --- handles -------------------------------------------------------------------------------------------------

std::shared_ptr<GameCenterHandle> GameCenterHandle::Acquire(ScriptingManagedObject object)
{
    if (object == nullptr)
        return nullptr;
    std::shared_ptr<GameCenterHandle> handle(new GameCenterHandle());
    handle->m_Handle.Acquire(object, kGCHandleStrong);
    std::lock_guard lock(s_HandlesMutex);
    s_Handles.insert(handle.get());
    return handle;
}

GameCenterHandle::~GameCenterHandle()
{
    Release();
}

ScriptingManagedObject GameCenterHandle::Get() const
{
    return static_cast<ScriptingManagedObject>(m_Handle.Resolve());
}

void GameCenterHandle::Release()
{
    std::lock_guard lock(s_HandlesMutex);
    // Being in the registry is what entitles a handle to release. After a shutdown has emptied the
    // set, the destructor finds nothing to erase and leaves the runtime alone.
    if (s_Handles.erase(this) != 0)
        m_Handle.ReleaseAndClear();
}

// --- managed calls -------------------------------------------------------------------------------------------

void GameCenterCall(GameCenterMethod method, ManagedInvocation& invocation)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    invocation.SetMethod(classes.*kMethodMembers[size_t(method)]);
    invocation.SetClass(classes.gameCenterPlatform);
    InvokeManaged(GetGameCenterMethodName(method), nullptr, invocation);
}

// Finds the method by name in the target's own class, whatever its parameter count. A null target
// makes the call do nothing, and the observers are not told either.
void GameCenterCallOn(ScriptingManagedObject target, const char* method, ManagedInvocation& invocation)
{
    if (target == nullptr)
        return;
    invocation.SetMethod(
        FindMethodByName(quarn::ScriptingObjectGetClass(target), method, kAnyParameterCount, kMethodFilterNone));
    invocation.SetObject(target);
    InvokeManaged(method, target, invocation);
}

void GameCenterQueueCall(GameCenterMethod method, std::initializer_list<GameCenterQueuedArgument> arguments)
{
    s_Queue.Push(QueuedCall{method, false, nullptr, std::vector<GameCenterQueuedArgument>(arguments)});
}

// Keeps a share of the callback's handle in the queue until the call has been made or the queue is
// cleared.
void GameCenterQueueCall(GameCenterMethod method, const GameCenterCallback& callback,
                         std::initializer_list<GameCenterQueuedArgument> arguments)
{
    s_Queue.Push(QueuedCall{method, true, callback, std::vector<GameCenterQueuedArgument>(arguments)});
}

void GameCenterDrainOne()
{
    s_Queue.DrainOne();
}

size_t GetGameCenterQueuedCallCount()
{
    return s_Queue.Size();
}

void SetGameCenterObservers(const GameCenterObservers* observers)
{
    s_Observers = observers;
}

// --- pictures --------------------------------------------------------------------------------------------------

ScriptingManagedObject NewUserTexture(int32_t width, int32_t height)
{
    Texture2D* texture = CreateTexture2D();
    if (texture == nullptr)
        return nullptr;
    texture->InitTexture(width, height, kTexFormatARGB32, 0, 1);
    return GetScriptingWrapper(texture);
}

ScriptingManagedObject PlaceholderUserImage()
{
    return NewUserTexture(kPlaceholderSize, kPlaceholderSize);
}

ScriptingManagedObject TextureFromImage(const gameservice::Image& image)
{
    Texture2D* texture = CreateTexture2D();
    if (texture == nullptr)
        return nullptr;
    // The picture is decoded only into a texture that was set up successfully. The wrapper is
    // returned in either case, so only a failed CreateTexture2D gives null.
    if (texture->InitTexture(image.width, image.height, kTexFormatARGB32, 0, 1))
        texture->LoadImage(image.png.data(), image.png.size(), false, false);
    return GetScriptingWrapper(texture);
}

// The photo alone decides: if there is one it is used, and otherwise the placeholder stands in, so
// callers need no error branch.
ScriptingManagedObject PhotoTexture(const gameservice::ImagePtr& photo, const gameservice::OptionalError& error)
{
    if (photo != nullptr)
        return TextureFromImage(*photo);
    return PlaceholderUserImage();
}

// --- views -------------------------------------------------------------------------------------------------------

bool PresentGameCenterView(const std::shared_ptr<host::ViewController>& controller)
{
    host::ViewController* presenter = PresentingController();
    if (presenter == nullptr || controller == nullptr)
        return false;
    presenter->PresentViewController(controller, true);
    // The platform refuses a second view while one is up (and logs it):
    // the focus stays as it is then.
    if (presenter->GetPresentedViewController() != controller.get())
        return false;
    TellFocus(false);
    return true;
}

void DismissGameCenterView(host::ViewController& controller)
{
    controller.DismissViewController(true);
    TellFocus(true);
}

// --- the local player ----------------------------------------------------------------------------------------------

void GameCenterAuthenticate()
{
    if (!GetGameCenterState().supported)
    {
        CallAuthenticateAtOnce(0, kGameCenterNotSupportedText);
        return;
    }
    gameservice::LocalPlayer& local = gameservice::LocalPlayer::Local();
    if (local.IsAuthenticated())
    {
        CallAuthenticateAtOnce(1, nullptr);
        return;
    }
    // The two service calls differ in form: one hands over a view to show, the other reports just
    // an error. The second is passed on with a null view, so both end in the same handler.
    if (gameservice::Offers(gameservice::Operation::SetAuthenticateHandler))
        local.SetAuthenticateHandler(InThisGameCenterRun(&AuthenticationHandler));
    else
        local.AuthenticateWithCompletionHandler(InThisGameCenterRun(
            [](gameservice::OptionalError error) { AuthenticationHandler(nullptr, std::move(error)); }));
}

bool GameCenterAuthenticated()
{
    // The support test comes first, so LocalPlayer is not asked when the service is switched off
    // or absent. The queries below keep the same order.
    return GetGameCenterState().supported && gameservice::LocalPlayer::Local().IsAuthenticated();
}

std::string GameCenterUserName()
{
    return GetGameCenterState().supported ? gameservice::LocalPlayer::Local().GetAlias() : std::string();
}

std::string GameCenterUserID()
{
    return GetGameCenterState().supported ? gameservice::LocalPlayer::Local().GetPlayerID() : std::string();
}

bool GameCenterUnderage()
{
    return GetGameCenterState().supported && gameservice::LocalPlayer::Local().IsUnderage();
}

ScriptingManagedObject GameCenterUserImage()
{
    GameCenterState& state = GetGameCenterState();
    // While the player is not signed in, each call makes and stores a new placeholder. After the
    // sign-in the stored picture is returned, which is the last placeholder until the photo answer
    // replaces it.
    if (GameCenterAuthenticated() && state.userImage.HasHandle())
        return static_cast<ScriptingManagedObject>(state.userImage.Resolve());
    ScriptingManagedObject placeholder = PlaceholderUserImage();
    state.userImage.Acquire(placeholder, kGCHandleStrong);
    return placeholder;
}

void GameCenterShowDefaultAchievementBanner(bool show)
{
    GetGameCenterState().showDefaultAchievementBanner = show;
}

// --- texts and dates ---------------------------------------------------------------------------------------------------

ScriptingStringPtr GameCenterString(const std::string& text)
{
    return quarn::ScriptingStringNew(text.c_str(), int32_t(text.size()));
}

// The fraction of a second is dropped and the time is shown in UTC, which makes the fixed +0000
// correct. For example, 86400.9 gives "1970-01-02 00:00:00 +0000".
std::string GameCenterDateDescription(double secondsSince1970)
{
    const std::time_t seconds = std::time_t(secondsSince1970);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

int32_t GameCenterRecordDate(double secondsSince1970)
{
    // Dates beyond what 64 bits hold (or not a number) have no seconds to cut.
    if (!(secondsSince1970 > -9.0e18 && secondsSince1970 < 9.0e18))
        return 0;
    // Keeps the low 32 bits of the whole seconds. Going through 64 bits matters because converting
    // a too large double directly to int32_t is undefined. For example, 4294967301.0 is 2^32 + 5
    // and gives 5, while -1.5 gives -1.
    return int32_t(uint32_t(uint64_t(int64_t(secondsSince1970))));
}
