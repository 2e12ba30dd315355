#pragma once
// The request queue order the platform variants share: a normal request goes
// before the first low-priority one (at the end when there is none), a
// low-priority one at the end. Request is any class with a `lowPriority`
// flag.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

template <class Request>
void EnqueueByPriority(const quarn::Ref<quarn::List<quarn::Ref<Request>>>& queue, const quarn::Ref<Request>& request)
{
    if (!request->lowPriority)
    {
        for (std::int32_t i = 0; i < queue->Count(); ++i)
        {
            if ((*queue)[i]->lowPriority)
            {
                queue->Insert(i, request);
                return;
            }
        }
    }
    queue->Add(request);
}

}  // namespace Game
