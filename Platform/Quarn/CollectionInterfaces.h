#pragma once
// The non-generic enumeration interfaces of the core library
// (System.Collections): what a collection hands out to be walked, and what
// walks it. Corlib.h builds the list and dictionary interfaces on them; List
// and the core collections implement them.

#include "Platform/Quarn/Metadata/Registration.h"

namespace quarn
{

// System.Collections.IEnumerator: what coroutines and iterators implement.
class IEnumerator
{
public:
    virtual bool MoveNext() = 0;
    virtual Ref<Object> get_Current() = 0;
    virtual void Reset() {}

    QUARN_INTERFACE("System.Collections", IEnumerator)
    {
        QUARN_METHOD(MoveNext);
        QUARN_METHOD(get_Current);
        QUARN_METHOD(Reset);
    }

protected:
    ~IEnumerator() = default;
};

// System.Collections.IEnumerable: a collection that hands out an enumerator
// (an object implementing IEnumerator) over its items.
class IEnumerable
{
public:
    virtual Ref<Object> GetEnumerator() = 0;

    QUARN_INTERFACE("System.Collections", IEnumerable) { QUARN_METHOD(GetEnumerator); }

protected:
    ~IEnumerable() = default;
};

}  // namespace quarn
