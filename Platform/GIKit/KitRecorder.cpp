/*
 * Carries log text from the calling threads and the worker to whichever recorder is published in
 * one atomic pointer. The constructor publishes the object and the destructor withdraws it; the
 * Record functions load the pointer first and return before formatting anything when it is null.
 * Appending, copying out and clearing take the recorder's mutex, so the lists may be read while
 * other threads still log.
 */
#include "Platform/GIKit/KitRecorder.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Platform/GIKit/EnlightenUpdateManager.h"

namespace Enlighten
{
namespace
{
std::atomic<KitRecorder*> s_Recorder{nullptr};
}

KitRecorder::KitRecorder()
{
    // The release store pairs with the acquire load in GetKitRecorder: a thread that sees the
    // pointer also sees the constructed mutex and lists.
    s_Recorder.store(this, std::memory_order_release);
}

KitRecorder::~KitRecorder()
{
    s_Recorder.store(nullptr, std::memory_order_release);
}

std::vector<std::string> KitRecorder::Calls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Calls;
}

std::vector<std::string> KitRecorder::Executed() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Executed;
}

void KitRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.clear();
    m_Executed.clear();
}

void KitRecorder::AddCall(std::string text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.push_back(std::move(text));
}

void KitRecorder::AddExecuted(std::string text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Executed.push_back(std::move(text));
}

KitRecorder* GetKitRecorder()
{
    return s_Recorder.load(std::memory_order_acquire);
}

void RecordCall(const char* format, ...)
{
    KitRecorder* recorder = GetKitRecorder();
    if (recorder == nullptr)
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Text beyond 511 characters is cut; the terminator is still written.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    recorder->AddCall(text);
}

void RecordPostedCommand(const Command& command, bool queued)
{
    KitRecorder* recorder = GetKitRecorder();
    if (recorder == nullptr)
        return;
    char text[480];
    command.Describe(text, sizeof(text));
    recorder->AddCall(std::string(queued ? "post " : "run ") + text);
}

void RecordExecutedCommand(const Command& command)
{
    KitRecorder* recorder = GetKitRecorder();
    if (recorder == nullptr)
        return;
    char text[480];
    command.Describe(text, sizeof(text));
    recorder->AddExecuted(text);
}
}  // namespace Enlighten
