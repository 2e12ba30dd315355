#pragma once
// The per-thread shadow stack of managed frames, from which managed stack
// traces are built (StackTrace in Exceptions.h).
//
// Every method run through ScriptingInvoke pushes its frame; managed code may
// add its own frames with QUARN_FRAME() at the top of a member function of a
// registered class, which records the method, file and line. Frames are plain
// records (no managed references) in a fixed per-thread array; a stack deeper
// than kMaxDepth keeps counting but records only its first kMaxDepth frames.

#include <cstddef>
#include <cstdint>

#include "Platform/Quarn/Metadata/Metadata.h"

namespace quarn
{

struct ShadowFrame
{
    const MethodInfo* method = nullptr;
    const char* file = nullptr;
    std::int32_t line = 0;
};

class ShadowFrameScope
{
public:
    static constexpr std::size_t kMaxDepth = 256;
    explicit ShadowFrameScope(const MethodInfo* method, const char* file = nullptr, std::int32_t line = 0) noexcept;
    ~ShadowFrameScope();
    ShadowFrameScope(const ShadowFrameScope&) = delete;
    ShadowFrameScope& operator=(const ShadowFrameScope&) = delete;
};

// Frames of the calling thread, innermost first: frame(0) is the newest.
std::size_t ShadowStackDepth() noexcept;
ShadowFrame ShadowStackFrame(std::size_t indexFromTop) noexcept;

namespace detail
{
const MethodInfo* FrameMethod(Class* klass, const char* name) noexcept;
}

}  // namespace quarn

#define QUARN_FRAME()                                                     \
    static const ::quarn::MethodInfo* const quarnFrameMethod =            \
        ::quarn::detail::FrameMethod(QuarnSelf::StaticClass(), __func__); \
    ::quarn::ShadowFrameScope quarnFrameScope(quarnFrameMethod, __FILE__, __LINE__)
