#pragma once
// The game's native plug-ins are plain C++: their shared views and handlers
// are not managed code.

#include <functional>
#include <memory>

struct Sheet
{
    std::shared_ptr<Sheet> presented;
    std::function<void()> completion;
};
