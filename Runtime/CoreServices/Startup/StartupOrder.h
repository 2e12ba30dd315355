#pragma once
// The order of engine start-up and shutdown.
//
// This table is the only statement of that order. Start-up installs its rows
// top to bottom; shutdown removes the installed rows bottom to top. Each row
// belongs to one module, which registers the row's install and remove
// functions from a static initialiser (OMBRA_STARTUP_STEP, in the library that
// owns the work), so a lower library never names a higher one. The player's
// start-up walks the whole table; a test fixture installs a prefix of it, or
// only the rows it names (StartupScope), instead of wiring seams by hand, and
// a test binary only links the libraries whose rows it installs.
//
// Rows are added here, in the place their dependencies give them, when a
// module gains start-up work (a row needs only the rows above it, and the
// rows of a lower library come before those of a higher one where nothing
// else orders them, so that a lower library's tests can install a prefix); an install function does only its own module's
// work (seams it installs, singletons it creates) and its remove function
// undoes exactly that.
//
// Contract:
// - Install and remove on the main thread, never while engine threads other
//   than the ones the rows themselves own are running.
// - StartupInstallThrough(last) installs every row up to and including last
//   that is not installed yet, in order. A row without registered functions is
//   a link error of the program (reported as an assert, the call fails). When
//   an install fails, the rows installed by that call are removed again in
//   reverse and the call returns false.
// - StartupRemoveAll removes every installed row in reverse order; removing a
//   row that is not installed does nothing.
// - Rows are installed in table order: installing a row while a row after it
//   in the table is installed is refused (asserted, the call fails).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>

enum class StartupStep : std::uint8_t
{
    MainThread,             // records the main thread's identity
    JobSystem,              // the job queue and the background queue
    FileSystem,             // the file-system front with its local and memory handlers
    AsyncReadManager,       // the asynchronous reader's thread
    TypeRegistry,           // classes registered, numbered and initialised; manager types known
    PersistentManager,      // the persistent manager and its seams into the object model
    AssetBundles,           // the asset-bundle manager (bundle file system and cache are removed with it)
    GraphicsDevice,         // shader property names, the graphics threading mode; the shell creates the device
    PlayerRuntimeServices,  // the player's services for the core (time, settings, UTF conversion)
    ObjectDeletion,         // the "BatchDeleteObjects" thread and the high-level destroy of delayed calls
    PreloadManager,         // the preload manager (its "OmbraPreload" thread starts with the first load)
    SceneManager,           // the runtime scene manager, the transforms' scene-roots provider
    PlayerLoopSteps,        // the player-loop steps of every module
    ScriptingRuntime,       // internal calls registered, the managed runtime started (root domain)
    TextureObjects,         // the temporary render-texture pool and the device's seam into the textures
    PlatformServices,       // the screen manager, the touch store and the device caches of the platform layer
    ShaderSystem,           // the shader keyword and tag registries; the pass state made at graphics start-up

    Count
};

// Which library owns a row (and registers its functions).
enum class StartupOwner : std::uint8_t
{
    CoreServices,
    ObjectModel,
    FileSystem,
    Persistence,
    AssetBundles,
    Player,
    Scripting,
    Graphics,
    Textures,
    Shell,
    Shaders,
};

struct StartupEntry
{
    StartupStep step;
    StartupOwner owner;
    const char* name;
};

inline constexpr StartupEntry kStartupSequence[] = {
    {StartupStep::MainThread, StartupOwner::CoreServices, "main thread"},
    {StartupStep::JobSystem, StartupOwner::CoreServices, "job system"},
    {StartupStep::FileSystem, StartupOwner::FileSystem, "file system"},
    {StartupStep::AsyncReadManager, StartupOwner::FileSystem, "asynchronous reads"},
    {StartupStep::TypeRegistry, StartupOwner::ObjectModel, "type registry"},
    {StartupStep::PersistentManager, StartupOwner::Persistence, "persistent manager"},
    {StartupStep::AssetBundles, StartupOwner::AssetBundles, "asset bundles"},
    {StartupStep::GraphicsDevice, StartupOwner::Graphics, "graphics device"},
    {StartupStep::PlayerRuntimeServices, StartupOwner::Player, "player runtime services"},
    {StartupStep::ObjectDeletion, StartupOwner::Player, "object deletion"},
    {StartupStep::PreloadManager, StartupOwner::Player, "preload manager"},
    {StartupStep::SceneManager, StartupOwner::Player, "scene manager"},
    {StartupStep::PlayerLoopSteps, StartupOwner::Player, "player-loop steps"},
    {StartupStep::ScriptingRuntime, StartupOwner::Scripting, "scripting runtime"},
    {StartupStep::TextureObjects, StartupOwner::Textures, "texture objects"},
    {StartupStep::PlatformServices, StartupOwner::Shell, "platform services"},
    {StartupStep::ShaderSystem, StartupOwner::Shaders, "shader system"},
};

namespace startup_order_detail
{
constexpr bool RowsFollowTheEnumeration()
{
    if (std::size(kStartupSequence) != static_cast<std::size_t>(StartupStep::Count))
        return false;
    for (std::size_t i = 0; i < std::size(kStartupSequence); ++i)
        if (static_cast<std::size_t>(kStartupSequence[i].step) != i)
            return false;
    return true;
}
static_assert(RowsFollowTheEnumeration(), "one row per start-up step, in the order of StartupStep");
}  // namespace startup_order_detail

struct StartupFunctions
{
    bool (*install)() = nullptr;  // false: start-up fails here
    void (*remove)() = nullptr;   // may be null when there is nothing to undo
};

// Registers the functions of a row (from a static initialiser of the owning
// library). A second registration of one row is refused (false) and asserted.
bool RegisterStartupStep(StartupStep step, StartupFunctions functions);

bool StartupInstallThrough(StartupStep last);
// Removes the installed rows from the last one down to and including `first`.
void StartupRemoveDownTo(StartupStep first);
void StartupRemoveAll();
bool IsStartupStepInstalled(StartupStep step);
bool HasStartupFunctions(StartupStep step);
const char* GetStartupStepName(StartupStep step);

// Installs rows for its lifetime and removes what it installed when it ends,
// in reverse, together with any row installed after its rows since (rows
// installed before it stay).
//
// StartupScope(last) installs the prefix through `last`.
// StartupScope::Only({rows}) installs only the rows it names, in table order
// whatever order they are named in: a test binary that does not link the
// libraries of the rows in between (the object model's tests link no file
// system) still starts its own rows the way the player does. A named row
// without functions is a link error as above.
class StartupScope
{
public:
    explicit StartupScope(StartupStep last);
    static StartupScope Only(std::initializer_list<StartupStep> rows)
    {
        return Only(std::span<const StartupStep>(rows.begin(), rows.size()));
    }
    static StartupScope Only(std::span<const StartupStep> rows);
    ~StartupScope();
    StartupScope(const StartupScope&) = delete;
    StartupScope& operator=(const StartupScope&) = delete;

    bool Succeeded() const { return m_Succeeded; }

private:
    struct RowSet
    {
        std::uint32_t mask;  // one bit per row of the table
    };
    explicit StartupScope(RowSet rows);

    std::uint32_t m_InstalledHere = 0;  // one bit per row of the table
    bool m_Succeeded = false;
};

#define OMBRA_STARTUP_CONCAT_INNER(a, b) a##b
#define OMBRA_STARTUP_CONCAT(a, b) OMBRA_STARTUP_CONCAT_INNER(a, b)
// In the owning library's source: OMBRA_STARTUP_STEP(StartupStep::FileSystem, &Install, &Remove);
#define OMBRA_STARTUP_STEP(step, install, remove)                                                 \
    [[maybe_unused]] static const bool OMBRA_STARTUP_CONCAT(s_StartupStepRegistered_, __LINE__) = \
        RegisterStartupStep((step), StartupFunctions{(install), (remove)})
