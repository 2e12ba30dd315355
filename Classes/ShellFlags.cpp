/*
 * Keeps the single set of shell flags, which callers change through a reference.
 */
#include "Classes/ShellFlags.h"

namespace
{
ShellFlags s_ShellFlags;
}

ShellFlags& GetShellFlags()
{
    return s_ShellFlags;
}

void ResetShellFlags()
{
    s_ShellFlags = ShellFlags();
}
