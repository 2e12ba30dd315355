/*
 * Runs the start-up table: functions registered for each row are called in table order to install
 * and in reverse order to remove. Registration fills one array during static initialisation, and a
 * parallel array of flags records which rows are installed. Installing through a step and both
 * kinds of scope reduce their request to a bit mask and share one install loop, while removals go
 * row by row through one helper. A scope keeps the mask of rows it installed itself, and its
 * destructor works from that mask.
 */
#include "Runtime/CoreServices/Startup/StartupOrder.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
constexpr int kStepCount = static_cast<int>(StartupStep::Count);

// Filled by static initialisers before main; read and changed on the main
// thread only afterwards.
StartupFunctions s_Functions[kStepCount];
bool s_Installed[kStepCount];

int Index(StartupStep step)
{
    return static_cast<int>(step);
}

constexpr std::uint32_t Bit(int index)
{
    return std::uint32_t(1) << index;
}
static_assert(kStepCount <= 32, "a row set is a 32-bit mask");

// Builds the mask of rows 0 to last. For FileSystem, index 2, Bit(2) is 4, shifted to 8, minus 1
// gives 7: rows 0, 1 and 2. A step past the table is clamped to the last row. With 32 rows the
// unsigned shift would wrap to 0 and the subtraction would still give a full mask.
std::uint32_t RowsThrough(StartupStep last)
{
    const int lastIndex = Index(last) < kStepCount ? Index(last) : kStepCount - 1;
    return lastIndex < 0 ? 0 : (Bit(lastIndex) << 1) - 1;
}

void RemoveRow(int index)
{
    if (!s_Installed[index])
        return;
    // The flag is cleared before the remove function runs, so a nested removal skips this row
    // instead of running it twice.
    s_Installed[index] = false;
    if (s_Functions[index].remove != nullptr)
        s_Functions[index].remove();
    StartupTimingMark("start-up row removed", kStartupSequence[index].name);
}

// The name of an installed row after `index` in the table, else null.
const char* InstalledRowAfter(int index)
{
    for (int later = index + 1; later < kStepCount; ++later)
        if (s_Installed[later])
            return kStartupSequence[later].name;
    return nullptr;
}

// Installs the rows of `wanted` that are not installed yet, in table order,
// and adds each to `installedHere`. On a failure the rows this call installed
// are removed again in reverse.
bool InstallRows(std::uint32_t wanted, std::uint32_t& installedHere)
{
    ASSERT_MAIN_THREAD();
    std::uint32_t installedNow = 0;
    for (int index = 0; index < kStepCount; ++index)
    {
        // Rows already installed are skipped and stay out of installedNow, so a rollback leaves
        // them alone.
        if ((wanted & Bit(index)) == 0 || s_Installed[index])
            continue;
        const StartupFunctions& functions = s_Functions[index];
        bool installed = false;
        if (functions.install == nullptr)
            AssertFormatMsg(false, "Start-up step '%s' has no install function: its library is not linked",
                            kStartupSequence[index].name);
        else if (const char* later = InstalledRowAfter(index))
            AssertFormatMsg(false, "Start-up step '%s' cannot be installed after step '%s', which follows it",
                            kStartupSequence[index].name, later);
        else
            installed = functions.install();
        // A missing install function, a later row already installed and an install that returned
        // false all end here. The failing row's own remove function is not called, so its install
        // must undo any partial work before returning false.
        if (!installed)
        {
            ReportMessageFormat("", __LINE__, kModeError, 0, "Engine start-up failed at step '%s'",
                                kStartupSequence[index].name);
            for (int undo = index - 1; undo >= 0; --undo)
                if ((installedNow & Bit(undo)) != 0)
                    RemoveRow(undo);
            return false;
        }
        s_Installed[index] = true;
        installedNow |= Bit(index);
        // The timing mark stores the pointer, not a copy; the table's names are literals and
        // outlive it.
        StartupTimingMark("start-up row installed", kStartupSequence[index].name);
    }
    // Reached only on success, so a failed scope keeps an empty mask and its destructor removes
    // nothing.
    installedHere |= installedNow;
    return true;
}
}  // namespace

bool RegisterStartupStep(StartupStep step, StartupFunctions functions)
{
    const int index = Index(step);
    // The table is constant-initialised to null pointers, so this test works whatever order the
    // static initialisers of other units run in.
    if (index < 0 || index >= kStepCount || s_Functions[index].install != nullptr || functions.install == nullptr)
    {
        AssertMsg(false, "A start-up step was registered twice, without an install function or outside the table");
        return false;
    }
    s_Functions[index] = functions;
    return true;
}

bool StartupInstallThrough(StartupStep last)
{
    std::uint32_t installedHere = 0;
    return InstallRows(RowsThrough(last), installedHere);
}

void StartupRemoveDownTo(StartupStep first)
{
    ASSERT_MAIN_THREAD();
    for (int index = kStepCount - 1; index >= Index(first); --index)
        RemoveRow(index);
}

void StartupRemoveAll()
{
    StartupRemoveDownTo(static_cast<StartupStep>(0));
}

bool IsStartupStepInstalled(StartupStep step)
{
    const int index = Index(step);
    return index >= 0 && index < kStepCount && s_Installed[index];
}

bool HasStartupFunctions(StartupStep step)
{
    const int index = Index(step);
    return index >= 0 && index < kStepCount && s_Functions[index].install != nullptr;
}

const char* GetStartupStepName(StartupStep step)
{
    const int index = Index(step);
    return index >= 0 && index < kStepCount ? kStartupSequence[index].name : "";
}

StartupScope::StartupScope(StartupStep last)
{
    m_Succeeded = InstallRows(RowsThrough(last), m_InstalledHere);
}

StartupScope StartupScope::Only(std::span<const StartupStep> rows)
{
    // The mask drops the order and any duplicates of the named rows, and steps outside the table
    // are ignored.
    std::uint32_t wanted = 0;
    for (StartupStep step : rows)
        if (Index(step) >= 0 && Index(step) < kStepCount)
            wanted |= Bit(Index(step));
    return StartupScope(RowSet{wanted});
}

StartupScope::StartupScope(RowSet rows)
{
    m_Succeeded = InstallRows(rows.mask, m_InstalledHere);
}

StartupScope::~StartupScope()
{
    // The two searches below need at least one set bit to stop.
    if (m_InstalledHere == 0)
        return;
    ASSERT_MAIN_THREAD();
    int lowest = 0;
    while ((m_InstalledHere & Bit(lowest)) == 0)
        ++lowest;
    // If row 0 was installed earlier, this scope installed rows 1 and 3, and row 5 came later, the
    // loop removes 5, 3 and 1 and leaves row 0.
    int highest = kStepCount - 1;
    while ((m_InstalledHere & Bit(highest)) == 0)
        --highest;
    // Rows after the last one of this scope were installed after it (the order
    // allows nothing else); rows among its own that it did not install belong
    // to whoever installed them.
    for (int index = kStepCount - 1; index >= lowest; --index)
        if (index > highest || (m_InstalledHere & Bit(index)) != 0)
            RemoveRow(index);
}
