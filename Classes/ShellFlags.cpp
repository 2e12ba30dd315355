#include "Classes/ShellFlags.h"

namespace
{
ShellFlags g_ShellFlags;
}

ShellFlags& GetShellFlags()
{
    return g_ShellFlags;
}

void ResetShellFlags()
{
    g_ShellFlags = ShellFlags();
}
