// Records the thread that loads the program as the main thread. Nothing
// references this unit: it reaches every executable only because engine
// libraries are linked whole, which the start-up tests check.

#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace
{
struct MainThreadAtLoad
{
    MainThreadAtLoad() { InitMainThreadID(); }
};
MainThreadAtLoad s_MainThreadAtLoad;
}  // namespace
