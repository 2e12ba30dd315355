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

void RemoveRow(int index)
{
    if (!s_Installed[index])
        return;
    s_Installed[index] = false;
    if (s_Functions[index].remove != nullptr)
        s_Functions[index].remove();
    StartupTimingMark("start-up row removed", kStartupSequence[index].name);
}
}  // namespace

bool RegisterStartupStep(StartupStep step, StartupFunctions functions)
{
    const int index = Index(step);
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
    ASSERT_MAIN_THREAD();
    const int lastIndex = Index(last);
    int firstInstalledHere = -1;
    for (int index = 0; index <= lastIndex && index < kStepCount; ++index)
    {
        if (s_Installed[index])
            continue;
        const StartupFunctions& functions = s_Functions[index];
        bool installed = false;
        if (functions.install == nullptr)
            AssertFormatMsg(false, "Start-up step '%s' has no install function: its library is not linked",
                            kStartupSequence[index].name);
        else
            installed = functions.install();
        if (!installed)
        {
            ReportMessageFormat("", __LINE__, kModeError, 0, "Engine start-up failed at step '%s'",
                                kStartupSequence[index].name);
            for (int undo = index - 1; firstInstalledHere >= 0 && undo >= firstInstalledHere; --undo)
                RemoveRow(undo);
            return false;
        }
        s_Installed[index] = true;
        StartupTimingMark("start-up row installed", kStartupSequence[index].name);
        if (firstInstalledHere < 0)
            firstInstalledHere = index;
    }
    return true;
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
    for (int index = 0; index <= Index(last) && index < kStepCount; ++index)
        if (!s_Installed[index])
        {
            m_FirstInstalledHere = index;
            break;
        }
    m_Succeeded = StartupInstallThrough(last);
    if (!m_Succeeded)
        m_FirstInstalledHere = -1;
}

StartupScope::~StartupScope()
{
    if (m_FirstInstalledHere >= 0)
        StartupRemoveDownTo(static_cast<StartupStep>(m_FirstInstalledHere));
}
