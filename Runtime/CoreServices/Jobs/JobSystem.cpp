#include "Runtime/CoreServices/Jobs/JobSystem.h"

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"

void CreateJobSystem()
{
    CreateMainJobQueue(kMainJobQueueName, kMainJobWorkerName, -1);
    CreateBackgroundJobQueue();
}

void DestroyJobSystem()
{
    DestroyBackgroundJobQueue();
    DestroyMainJobQueue();
}
