// Managed exceptions: raising, stack traces, the helpers that raise the core
// exceptions for the rest of the runtime, and unhandled-exception reports.

#include "Platform/Quarn/Exceptions.h"

#include "Platform/Quarn/Collector/CollectorInternal.h"
#include "Platform/Quarn/Collector/ShadowStack.h"
#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{

// ---- Stack traces ------------------------------------------------------------------

Ref<StackTrace> StackTrace::Capture(std::int32_t skipFrames)
{
    std::size_t depth = ShadowStackDepth();
    std::size_t skip = skipFrames > 0 ? static_cast<std::size_t>(skipFrames) : 0;
    std::size_t count = depth > skip ? std::min(depth - skip, ShadowFrameScope::kMaxDepth) : 0;
    Ref<StackTrace> trace = New<StackTrace>();
    auto frames = Array<Ref<StackFrame>>::New(static_cast<std::int32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        ShadowFrame frame = ShadowStackFrame(skip + i);
        (*frames)[static_cast<std::int32_t>(i)] =
            New<StackFrame>(frame.method, frame.file ? String::New(frame.file) : nullptr, frame.line);
    }
    trace->frames_ = frames;
    return trace;
}

Ref<StackFrame> StackTrace::GetFrame(std::int32_t index) const
{
    if (!frames_ || static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(frames_.Get()->Length()))
        return nullptr;
    return (*frames_)[index];
}

std::string StackTrace::Format() const
{
    std::string text;
    for (std::int32_t i = 0; i < FrameCount(); ++i)
    {
        const MethodInfo* method = (*frames_)[i].Get()->GetMethod();
        if (!method)
            continue;
        text += method->klass->FullName() + ":" + method->name + "(";
        for (std::size_t p = 0; p < method->parameters.size(); ++p)
        {
            if (p)
                text += ",";
            text += method->parameters[p].klass->name;
        }
        text += ")\n";
    }
    return text;
}

// ---- Exceptions -------------------------------------------------------------------------

Ref<String> Exception::get_Message()
{
    if (_message)
        return _message;
    return String::New("Exception of type '" + GetClass()->FullName() + "' was thrown.");
}

Ref<String> Exception::ToString()
{
    Ref<String> message = get_Message();
    std::string text = GetClass()->FullName();
    if (message && message->Length() > 0)
        text += ": " + message->ToUtf8();
    return String::New(text);
}

namespace
{
std::string Describe(Exception* exception)
{
    if (!exception)
        return "null exception";
    return exception->ToString()->ToUtf8();
}
}  // namespace

ManagedException::ManagedException(Exception* exception)
    : handle_(Ref<Exception>(exception)), what_(Describe(exception))
{
}

void Raise(const Ref<Exception>& exception)
{
    if (!exception)
        Throw<NullReferenceException>();
    if (!exception->GetStackTrace())
        exception->SetStackTrace(StackTrace::Capture(0));
    throw ManagedException(exception.Get());
}

std::string DescribeException(const std::exception& exception)
{
    return exception.what();
}

// ---- Raising the core exceptions -----------------------------------------------------------

namespace detail
{

void RaiseNullReference()
{
    Throw<NullReferenceException>();
}

void RaiseInvalidCast(const Class* from, const Class* to)
{
    Throw<InvalidCastException>("Unable to cast object of type '" + from->FullName() + "' to type '" + to->FullName() +
                                "'.");
}

void RaiseArgumentMismatch(const Class* given, const Class* wanted)
{
    Throw<ArgumentException>("Object of type '" + given->FullName() + "' cannot be converted to type '" +
                             wanted->FullName() + "'.");
}

void RaiseListIndexOutOfRange()
{
    Throw<ArgumentOutOfRangeException>(
        "Index was out of range. Must be non-negative and less than the size of the collection.");
}

void RaiseCollectionModified()
{
    Throw<InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
}

void RaiseNullKey()
{
    Throw<ArgumentNullException>("Value cannot be null.\nParameter name: key");
}
void RaiseDuplicateKey()
{
    Throw<ArgumentException>("An item with the same key has already been added.");
}
void RaiseKeyNotFound()
{
    Throw<KeyNotFoundException>();
}
void RaiseNullDelegateTarget()
{
    Throw<ArgumentException>("Delegate to an instance method cannot have null 'this'.");
}

std::int32_t NextHashCapacity(std::int32_t minimum)
{
    static constexpr std::int32_t kPrimes[] = {3,        7,        17,       37,       79,       163,     331,
                                               673,      1361,     2729,     5471,     10949,    21911,   43853,
                                               87719,    175447,   350899,   701819,   1403641,  2807303, 5614657,
                                               11229331, 22458671, 44917381, 89834777, 179669557};
    for (std::int32_t prime : kPrimes)
        if (prime >= minimum)
            return prime;
    Throw<OverflowException>("The dictionary is too large.");
}

void FatalCollectedObjectUse(const void* object)
{
    const Class* original = nullptr;
    std::memcpy(&original, static_cast<const char*>(object) + sizeof(Object), sizeof original);
    Fatal("managed object at %p was used after the collector reclaimed it (class %s): it was kept only where the "
          "collector cannot see it (a plain std:: container, malloc memory, std::function or std::shared_ptr)",
          object, detail::IsKnownClass(original) ? original->FullName().c_str() : "unknown");
}

void ReportUnhandledException(Object* exception)
{
    Ref<AppDomain> domain = AppDomain::get_CurrentDomain();
    if (Ref<UnhandledExceptionEventHandler> handlers = domain->UnhandledExceptionHandlers())
    {
        try
        {
            handlers->Invoke(domain, New<UnhandledExceptionEventArgs>(exception, false));
            return;
        }
        catch (const ManagedException& e)
        {
            Report(LogSeverity::Error, "Unhandled exception in the unhandled-exception handler: %s", e.what());
        }
    }
    Report(LogSeverity::Error, "Unhandled managed exception: %s",
           Is<Exception>(exception) ? Describe(static_cast<Exception*>(exception)).c_str() : "(not an exception)");
}

}  // namespace detail
}  // namespace quarn

QUARN_DEFINE(quarn::StackFrame);
QUARN_DEFINE(quarn::StackTrace);
QUARN_DEFINE(quarn::Exception);

QUARN_DEFINE(quarn::SystemException);
QUARN_DEFINE(quarn::NullReferenceException);
QUARN_DEFINE(quarn::IndexOutOfRangeException);
QUARN_DEFINE(quarn::InvalidCastException);
QUARN_DEFINE(quarn::ArrayTypeMismatchException);
QUARN_DEFINE(quarn::InvalidOperationException);
QUARN_DEFINE(quarn::NotSupportedException);
QUARN_DEFINE(quarn::NotImplementedException);
QUARN_DEFINE(quarn::ArithmeticException);
QUARN_DEFINE(quarn::OverflowException);
QUARN_DEFINE(quarn::DivideByZeroException);
QUARN_DEFINE(quarn::FormatException);
QUARN_DEFINE(quarn::ArgumentException);
QUARN_DEFINE(quarn::ArgumentNullException);
QUARN_DEFINE(quarn::ArgumentOutOfRangeException);
QUARN_DEFINE(quarn::MemberAccessException);
QUARN_DEFINE(quarn::MissingMemberException);
QUARN_DEFINE(quarn::MissingMethodException);
QUARN_DEFINE(quarn::SynchronizationLockException);
QUARN_DEFINE(quarn::KeyNotFoundException);
QUARN_DEFINE(quarn::TargetParameterCountException);
QUARN_DEFINE(quarn::TargetException);
