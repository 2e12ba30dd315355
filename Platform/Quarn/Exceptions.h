#pragma once
// Managed exceptions.
//
// A managed exception is an object of System.Exception or a class derived
// from it. It travels through C++ code as a quarn::ManagedException, a C++
// exception that holds the managed object through a strong GC handle, so
// raising unwinds through C++ frames and runs their destructors like any C++
// exception. Raise() records the calling thread's managed stack trace in the
// exception the first time it is raised.
//
//   quarn::Throw<quarn::ArgumentException>("count must not be negative");
//   try { ... } catch (const quarn::ManagedException& e) {
//     if (auto arg = e.As<quarn::ArgumentException>()) ...
//   }
//
// Native code that serves an internal call may raise; every call from native
// code into managed code goes through ScriptingInvoke, which catches.

#include <exception>
#include <string>
#include <string_view>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

// One frame of a managed stack trace (System.Diagnostics.StackFrame).
class StackFrame final : public Object
{
public:
    StackFrame() = default;
    StackFrame(const MethodInfo* method, Ref<String> fileName, std::int32_t line)
        : method_(const_cast<MethodInfo*>(method)), fileName_(fileName), line_(line)
    {
    }

    const MethodInfo* GetMethod() const noexcept { return static_cast<const MethodInfo*>(method_); }
    Ref<String> GetFileName() const noexcept { return fileName_; }
    std::int32_t GetFileLineNumber() const noexcept { return line_; }

    QUARN_CLASS("System.Diagnostics", StackFrame, Object)
    {
        QUARN_FIELD(method_, FieldFlags::Private);
        QUARN_FIELD(fileName_, FieldFlags::Private);
        QUARN_FIELD(line_, FieldFlags::Private);
        QUARN_METHOD(GetFileName);
        QUARN_METHOD(GetFileLineNumber);
    }

private:
    void* method_ = nullptr;
    Ref<String> fileName_;
    std::int32_t line_ = 0;
};

// A managed stack trace (System.Diagnostics.StackTrace), frame 0 innermost.
class StackTrace final : public Object
{
public:
    StackTrace() = default;
    // The calling thread's shadow stack, without its innermost skipFrames frames.
    static Ref<StackTrace> Capture(std::int32_t skipFrames);

    std::int32_t FrameCount() const noexcept { return frames_ ? frames_.Get()->Length() : 0; }
    Ref<StackFrame> GetFrame(std::int32_t index) const;
    // One line per frame: "Namespace.Class:Method(ParamType,ParamType)".
    std::string Format() const;

    QUARN_CLASS("System.Diagnostics", StackTrace, Object)
    {
        QUARN_FIELD(frames_, FieldFlags::Private);
        QUARN_METHOD(GetFrame);
    }

private:
    Ref<Array<Ref<StackFrame>>> frames_;
};

class Exception : public Object
{
public:
    Exception() = default;
    explicit Exception(Ref<String> message, Ref<Exception> innerException = nullptr)
        : _message(message), _innerException(innerException)
    {
    }
    explicit Exception(std::string_view message, Ref<Exception> innerException = nullptr)
        : Exception(String::New(message), innerException)
    {
    }

    virtual Ref<String> get_Message();
    Ref<Exception> get_InnerException() const noexcept { return _innerException; }
    Ref<StackTrace> GetStackTrace() const noexcept { return _stackTrace; }
    void SetStackTrace(Ref<StackTrace> trace) noexcept { _stackTrace = trace; }
    std::int32_t get_HResult() const noexcept { return _HResult; }
    void set_HResult(std::int32_t value) noexcept { _HResult = value; }
    void SetMessage(Ref<String> message) noexcept { _message = message; }
    // "Namespace.Class: message".
    Ref<String> ToString() override;

    QUARN_CLASS("System", Exception, Object)
    {
        QUARN_FIELD(_message, FieldFlags::Private);
        QUARN_FIELD(_innerException, FieldFlags::Private);
        QUARN_FIELD(_stackTrace, FieldFlags::Private);
        QUARN_FIELD(_HResult, FieldFlags::Private);
        QUARN_METHOD(get_Message);
        QUARN_METHOD(get_InnerException);
        QUARN_METHOD(get_HResult);
        QUARN_METHOD_AS("ToString", &Exception::ToString);
    }

protected:
    Ref<String> _message;
    Ref<Exception> _innerException;
    Ref<StackTrace> _stackTrace;
    std::int32_t _HResult = static_cast<std::int32_t>(0x80131500u);
};

// Declares an exception class of the class library with the usual
// constructors (none, message, message and inner exception); without a
// message it carries the default text of its kind. The core exceptions
// follow; other parts of the library (IO/) declare theirs with it too. Each
// needs its QUARN_DEFINE in a .cpp, as any managed class does.
#define QUARN_EXCEPTION_CLASS(NAMESPACE, NAME, BASE, DEFAULT_MESSAGE) \
    class NAME : public BASE                                          \
    {                                                                 \
    public:                                                           \
        using BASE::BASE;                                             \
        NAME() : BASE(DEFAULT_MESSAGE) {}                             \
        QUARN_CLASS(NAMESPACE, NAME, BASE) {}                         \
    }

QUARN_EXCEPTION_CLASS("System", SystemException, Exception, "System error.");
QUARN_EXCEPTION_CLASS("System", NullReferenceException, SystemException,
                      "Object reference not set to an instance of an object.");
QUARN_EXCEPTION_CLASS("System", IndexOutOfRangeException, SystemException,
                      "Index was outside the bounds of the array.");
QUARN_EXCEPTION_CLASS("System", InvalidCastException, SystemException, "Specified cast is not valid.");
QUARN_EXCEPTION_CLASS("System", ArrayTypeMismatchException, SystemException,
                      "Attempted to access an element as a type incompatible with the array.");
QUARN_EXCEPTION_CLASS("System", InvalidOperationException, SystemException,
                      "Operation is not valid due to the current state of the object.");
QUARN_EXCEPTION_CLASS("System", NotSupportedException, SystemException, "Specified method is not supported.");
QUARN_EXCEPTION_CLASS("System", NotImplementedException, SystemException,
                      "The method or operation is not implemented.");
QUARN_EXCEPTION_CLASS("System", ArithmeticException, SystemException,
                      "Overflow or underflow in the arithmetic operation.");
QUARN_EXCEPTION_CLASS("System", OverflowException, ArithmeticException,
                      "Arithmetic operation resulted in an overflow.");
QUARN_EXCEPTION_CLASS("System", DivideByZeroException, ArithmeticException, "Attempted to divide by zero.");
QUARN_EXCEPTION_CLASS("System", FormatException, SystemException,
                      "One of the identified items was in an invalid format.");
QUARN_EXCEPTION_CLASS("System", ArgumentException, SystemException, "Value does not fall within the expected range.");
QUARN_EXCEPTION_CLASS("System", ArgumentNullException, ArgumentException, "Value cannot be null.");
QUARN_EXCEPTION_CLASS("System", ArgumentOutOfRangeException, ArgumentException,
                      "Specified argument was out of the range of valid values.");
QUARN_EXCEPTION_CLASS("System", MemberAccessException, SystemException, "Cannot access member.");
QUARN_EXCEPTION_CLASS("System", MissingMemberException, MemberAccessException, "Attempted to access a missing member.");
QUARN_EXCEPTION_CLASS("System", MissingMethodException, MissingMemberException,
                      "Attempted to access a missing method.");
QUARN_EXCEPTION_CLASS("System.Threading", SynchronizationLockException, SystemException,
                      "Object synchronization method was called from an unsynchronized block of code.");
QUARN_EXCEPTION_CLASS("System.Collections.Generic", KeyNotFoundException, SystemException,
                      "The given key was not present in the dictionary.");
QUARN_EXCEPTION_CLASS("System.Reflection", TargetParameterCountException, Exception, "Parameter count mismatch.");
QUARN_EXCEPTION_CLASS("System.Reflection", TargetException, Exception, "Non-static method requires a target.");

// The C++ exception that carries a managed exception.
class ManagedException : public std::exception
{
public:
    explicit ManagedException(Exception* exception);

    Ref<Exception> GetException() const { return handle_.Get(); }
    template <class T>
    Ref<T> As() const
    {
        return quarn::As<T>(GetException());
    }
    template <class T>
    bool Is() const
    {
        return quarn::Is<T>(GetException());
    }
    // "Namespace.Class: message", fixed when raised.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Handle<Exception> handle_;
    std::string what_;
};

// Raises the exception (null raises NullReferenceException). Never returns.
[[noreturn]] void Raise(const Ref<Exception>& exception);

template <class E>
[[noreturn]] void Throw(std::string_view message)
{
    Raise(New<E>(message));
}
template <class E>
[[noreturn]] void Throw()
{
    Raise(New<E>());
}

// The message of the exception carried by a C++ exception, for reports:
// managed exceptions give "Class: message", others their what().
std::string DescribeException(const std::exception& exception);

}  // namespace quarn
