// The recorder of calls into the kit (tests), and how the entry points
// describe their arguments to it.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit::Internal
{
// Null while nothing records. The recorder's constructor puts itself here and its destructor takes
// it out; this pointer does not own it.
std::atomic<AudioKitTesting::KitCallRecorder*> g_CallRecorder{nullptr};

void AppendArgument(std::string& text, long long value)
{
    text += std::to_string(value);
}

void AppendArgument(std::string& text, unsigned long long value)
{
    text += std::to_string(value);
}

void AppendArgument(std::string& text, double value)
{
    // %g keeps six significant digits: 0.1234567 is written as 0.123457 and 1000000 as 1e+06. Text
    // that a test expects must have this form.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    text += buffer;
}

void AppendArgument(std::string& text, bool value)
{
    text += value ? "true" : "false";
}

void AppendArgument(std::string& text, const char* value)
{
    if (!value)
    {
        text += "null";
        return;
    }
    // The quotes tell a string that reads null from a null pointer, which is written without them.
    text += '"';
    text += value;
    text += '"';
}

void AppendArgument(std::string& text, const Vector* value)
{
    if (!value)
    {
        text += "null";
        return;
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g)", value->x, value->y, value->z);
    text += buffer;
}

// Looks at the pointer's bits only and never reads through it. A value that does not split into a
// known kind with a nonzero generation becomes plain ptr, without its address, which could change
// from run to run.
void AppendArgument(std::string& text, const void* pointer)
{
    if (!pointer)
    {
        text += "null";
        return;
    }
    const HandleParts parts = SplitHandle(pointer);
    // Indexed by the number of the Kind, so the order must follow that enum. Entry 0 is never
    // read, as the test below starts at 1.
    static constexpr const char* kKinds[] = {nullptr, "system", "sound", "group", "dsp", "channel"};
    if (std::uint32_t(parts.kind) >= 1 && std::uint32_t(parts.kind) <= 5 && parts.generation != 0)
    {
        text += kKinds[std::uint32_t(parts.kind)];
        text += '#';
        // A system's handle is made with index 0, so its slot is written instead. A sound at index
        // 3 gives sound#3. The generation is left out, so a later object at the same index reads
        // the same.
        text += std::to_string(parts.kind == Kind::System ? parts.system : parts.index);
        return;
    }
    text += "ptr";
}
}  // namespace AudioKit::Internal

namespace AudioKitTesting
{
using AudioKit::Internal::g_CallRecorder;

KitCallRecorder::KitCallRecorder()
{
    // The exchange succeeds only from null, so a second recorder made while one is alive ends the
    // program.
    KitCallRecorder* expected = nullptr;
    if (!g_CallRecorder.compare_exchange_strong(expected, this))
    {
        std::fprintf(stderr, "KitCallRecorder: another recorder is already recording; make one at a time\n");
        std::abort();
    }
}

KitCallRecorder::~KitCallRecorder()
{
    g_CallRecorder.store(nullptr, std::memory_order_release);
}

// Calls are counted from the moment the rule is added. With occurrence 2 the next matching call
// passes, the one after it gets the result, and later ones pass again. Values below 1 become 1,
// because 0 marks the rules of InjectAlways.
void KitCallRecorder::Inject(const std::string& name, AudioKit::Result result, int occurrence)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Rules.push_back(Rule{name, result, occurrence < 1 ? 1 : occurrence, 0});
}

void KitCallRecorder::InjectAlways(const std::string& name, AudioKit::Result result)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Rules.push_back(Rule{name, result, 0, 0});
}

void KitCallRecorder::ClearInjections()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Rules.clear();
}

std::vector<KitCallRecorder::Call> KitCallRecorder::Calls() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Calls;
}

std::vector<std::string> KitCallRecorder::Lines() const
{
    return Lines("");
}

// An empty prefix matches every name. Calls() takes the lock and returns a copy, so the text is
// built without the lock, and m_Lock must not be held on entry.
std::vector<std::string> KitCallRecorder::Lines(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const Call& call : Calls())
    {
        if (call.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string line = call.name + "(" + call.arguments + ") -> " + std::to_string(int(call.result));
        if (call.injected)
            line += " (injected)";
        lines.push_back(line);
    }
    return lines;
}

// Needs the whole name to match, unlike the prefix in Lines.
int KitCallRecorder::Count(const std::string& name) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    int count = 0;
    for (const Call& call : m_Calls)
        count += call.name == name;
    return count;
}

// Drops the recorded calls only; the rules stay, along with how many calls each has seen.
void KitCallRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Calls.clear();
}

KitCallRecorder::Injection KitCallRecorder::Enter(const char* name, std::string arguments)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Injection injection;
    for (Rule& rule : m_Rules)
    {
        if (rule.name != name)
            continue;
        // Counted even when an earlier rule has already supplied the result, so each rule's
        // occurrence refers to all calls of that name. Among rules that fire on the same call, the
        // one added first wins.
        ++rule.seen;
        if (!injection.injected && (rule.occurrence == 0 || rule.occurrence == rule.seen))
        {
            injection.injected = true;
            injection.result = rule.result;
        }
    }
    // The size before the push is the new call's index, which Leave needs to find it again after
    // other calls have been added.
    injection.record = m_Calls.size();
    m_Calls.push_back(Call{name, std::move(arguments), injection.result, injection.injected});
    return injection;
}

void KitCallRecorder::Leave(std::size_t record, AudioKit::Result result)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Clear may have emptied the list since Enter; an index past the end is then dropped.
    if (record < m_Calls.size())
        m_Calls[record].result = result;
}
}  // namespace AudioKitTesting
