#pragma once
// Start and end of the job system, called by the player's start-up and
// shutdown on the main thread.
//
// CreateJobSystem: the main queue "Ombra Job System" with processor count - 1
// workers named "Worker Thread" (1 to 128), then the background queue.
// DestroyJobSystem: the background queue, then the main queue (queued work
// of the main queue is dropped) and the shared pools.

void CreateJobSystem();
void DestroyJobSystem();

inline constexpr const char kMainJobQueueName[] = "Ombra Job System";
inline constexpr const char kMainJobWorkerName[] = "Worker Thread";
