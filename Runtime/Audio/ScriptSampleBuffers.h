#pragma once
// ScriptSampleBuffers: the managed float arrays that the script filters'
// read callback hands to "OnAudioFilterRead", kept so that the mixer thread
// allocates no managed array per block.
//
// Contract:
// - The filter array holds DSP buffer length × the software format's output
//   channels floats: the length of every block the kit's units carry. Resize
//   (main thread: when the audio manager makes the cache and after each
//   change of the output configuration) re-makes it for the running kit; it
//   leaves the arrays as they are while audio is disabled, the kit is not
//   running or the managed runtime has no float class.
// - GetFilterArray(length): the filter array when it has that length, else
//   the array of the last other length asked for when it matches, else a new
//   array of that length, which then is that other one. So at most two
//   lengths are kept, and a steady stream of blocks of either length
//   allocates nothing.
// - The caller of GetFilterArray holds GetMutex() (recursive) from taking
//   the array until it has copied the result back; Resize holds it while it
//   replaces the array, so an array is never replaced while a callback uses
//   it. Both arrays are held under strong GC handles.

#include <cstdint>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptSampleBuffers
{
public:
    ScriptSampleBuffers() = default;
    ScriptSampleBuffers(const ScriptSampleBuffers&) = delete;
    ScriptSampleBuffers& operator=(const ScriptSampleBuffers&) = delete;

    void Resize();
    // Null when no array can be made (no managed runtime).
    ScriptingArrayPtr GetFilterArray(std::int32_t length);
    std::int32_t GetFilterArrayLength() const { return m_FilterArrayLength; }
    Mutex& GetMutex() { return m_Mutex; }

private:
    // A new managed float array under `handle`; false when none can be made.
    static bool MakeArray(ScriptingGCHandle& handle, std::int32_t length);

    ScriptingGCHandle m_FilterArray;
    std::int32_t m_FilterArrayLength = 0;
    ScriptingGCHandle m_OtherArray;
    std::int32_t m_OtherArrayLength = 0;
    Mutex m_Mutex;
};
