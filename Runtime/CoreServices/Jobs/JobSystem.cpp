/*
 * Brings the main and background job queues up, and takes them down in reverse order.
 */
#include "Runtime/CoreServices/Jobs/JobSystem.h"

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

void CreateJobSystem()
{
    ASSERT_MAIN_THREAD();
    // With -1 the worker count follows the processor count: 8 processors give 7 workers.
    CreateMainJobQueue(kMainJobQueueName, kMainJobWorkerName, -1);
    CreateBackgroundJobQueue();
}

void DestroyJobSystem()
{
    ASSERT_MAIN_THREAD();
    DestroyBackgroundJobQueue();
    DestroyMainJobQueue();
}
