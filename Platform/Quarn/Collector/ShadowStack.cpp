/*
 * Keeps a stack of call records for each thread: a scope pushes one when built and pops it when
 * destroyed, and readers count back from the newest, so scopes must end in reverse order.
 */
#include "Platform/Quarn/Collector/ShadowStack.h"

#include <cstring>

#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{
namespace
{

struct ShadowStack
{
    ShadowFrame frames[ShadowFrameScope::kMaxDepth];
    std::size_t depth = 0;
};

thread_local ShadowStack t_Stack;

}  // namespace

ShadowFrameScope::ShadowFrameScope(const MethodInfo* method, const char* file, std::int32_t line) noexcept
{
    // Past the limit only the count grows, which keeps the destructor's decrement balanced.
    if (t_Stack.depth < kMaxDepth)
        t_Stack.frames[t_Stack.depth] = ShadowFrame{method, file, line};
    ++t_Stack.depth;
}

ShadowFrameScope::~ShadowFrameScope()
{
    --t_Stack.depth;
}

std::size_t ShadowStackDepth() noexcept
{
    return t_Stack.depth;
}

ShadowFrame ShadowStackFrame(std::size_t indexFromTop) noexcept
{
    if (indexFromTop >= t_Stack.depth)
        return {};
    // At depth 300, indexFromTop 0 gives index 299, which was not recorded and yields an empty
    // frame.
    std::size_t index = t_Stack.depth - 1 - indexFromTop;
    return index < ShadowFrameScope::kMaxDepth ? t_Stack.frames[index] : ShadowFrame{};
}

namespace detail
{
// The nearest class wins, and overloads sharing a name give the first one listed.
const MethodInfo* FrameMethod(Class* klass, const char* name) noexcept
{
    klass->Describe();
    for (Class* k = klass; k; k = k->parent)
        for (const MethodInfo* m : k->methods)
            if (m->name == name)
                return m;
    return nullptr;
}
}  // namespace detail

}  // namespace quarn
