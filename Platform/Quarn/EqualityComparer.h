#pragma once
// Comparers a Dictionary can be given in place of its keys' own equality:
// EqualityComparer<T> (System.Collections.Generic.EqualityComparer`1), and
// StringComparer (System.StringComparer) with its ordinal case-insensitive
// instance, under which "Content-Type" and "CONTENT-TYPE" are one key.
//
//   auto headers = quarn::New<quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<quarn::String>>>(
//       quarn::StringComparer::get_OrdinalIgnoreCase());
//
// Contract: a comparer's Equals and GetHashCode agree (equal keys hash
// alike); neither raises for null, which equals only null and hashes to 0.

#include <cstdint>

#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

template <class T>
class EqualityComparer : public Object
{
public:
    using QuarnSelf = EqualityComparer;
    static Class* StaticClass()
    {
        static Class* const klass = detail::DeclareGenericClass<EqualityComparer, Object>(
            "System.Collections.Generic", "EqualityComparer`1", {ClassOf<T>()});
        return klass;
    }
    static void QuarnDescribe(ClassBuilder<EqualityComparer>&) {}

    using Object::Equals;
    using Object::GetHashCode;
    virtual bool Equals(const T& a, const T& b) = 0;
    virtual std::int32_t GetHashCode(const T& value) = 0;

protected:
    EqualityComparer() = default;
};

class StringComparer : public EqualityComparer<Ref<String>>
{
public:
    // Ordinal comparison with each UTF-16 unit taken in upper case; one
    // instance for the process.
    static Ref<StringComparer> get_OrdinalIgnoreCase();

    QUARN_CLASS("System", StringComparer, EqualityComparer<Ref<String>>) { QUARN_METHOD(get_OrdinalIgnoreCase); }

protected:
    StringComparer() = default;
};

class OrdinalIgnoreCaseComparer final : public StringComparer
{
public:
    using StringComparer::Equals;
    using StringComparer::GetHashCode;
    bool Equals(const Ref<String>& a, const Ref<String>& b) override
    {
        return String::EqualsIgnoreCase(a.Get(), b.Get());
    }
    std::int32_t GetHashCode(const Ref<String>& value) override { return String::HashIgnoreCase(value.Get()); }

    QUARN_CLASS("System", OrdinalIgnoreCaseComparer, StringComparer) {}
};

}  // namespace quarn
