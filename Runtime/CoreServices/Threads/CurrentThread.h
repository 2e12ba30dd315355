#pragma once
// Identity of the calling thread and of the main thread, and sleeping.
//
// The main-thread identifier is recorded by a static initialiser when the
// program is loaded and again by the player's start-up (`InitMainThreadID`).
// Engine code compares `CurrentThread::GetID()` with it, without locking.

#include <ctime>
#include <pthread.h>

using ThreadId = pthread_t;

namespace CurrentThread
{
// The calling thread's platform identifier.
ThreadId GetID();
// True when the calling thread is the recorded main thread.
bool IsMainThread();
}  // namespace CurrentThread

// Records the calling thread as the main thread.
void InitMainThreadID();
ThreadId GetMainThreadID();

// Sleeps for a number of seconds (0 asks the platform for a sleep of no time).
void ThreadSleep(double seconds);
// What `ThreadSleep` asks the platform for: whole seconds from the value in
// single precision (truncated, rounded down below 0), nanoseconds from the
// double-precision rest in whole microseconds. Non-finite or negative values
// give no time; the result is always a valid interval.
timespec ThreadSleepInterval(double seconds);

// A query whose result is always false (checks other subsystems make).
bool AlwaysFalse();
