#pragma once
// AtomicTaggedPointer: a pointer and a 64-bit tag read and replaced together.
//
// This header is the one place that holds the 16-byte compare-and-swap (and
// the processor's spin hint); everything lock-free in the engine rests on it.
// The tag grows on every change of a container head, so a node that leaves and
// comes back is never taken for the old state (no ABA).
//
// Contract:
// - The value must be 16-byte aligned (the type is) and the code built with
//   -mcx16 on x86-64 (the CoreServices library exports the option).
// - Every change is one 16-byte compare-and-swap, a full barrier, which
//   covers the acquire, release and acquire-release orders callers ask for.
//
// Reading: a load of both halves (LoadAcquire) reads the two 8-byte words one
// after the other, so it may pair a pointer from one change with a tag from
// another. That is safe for every use: a snapshot only feeds a
// compare-and-swap that checks both halves again (and fails on a mixed
// snapshot), or a decision on the tag alone. Reading with the 16-byte
// compare-and-swap instead would turn every load, even of an empty container
// that idle threads poll, into a write that bounces the cache line between
// processors. Thread-sanitizer builds do read with the compare-and-swap: the
// sanitizer orders only operations on the same address and size.

#include <cstdint>

#if !defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
#error "The lock-free containers need a 16-byte compare-and-swap: build with -mcx16"
#endif

// The processor's yield hint inside spin loops.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#else
    asm volatile("" ::: "memory");
#endif
}

class alignas(16) AtomicTaggedPointer
{
public:
    // A snapshot of both halves.
    struct Value
    {
        void* pointer;
        std::uint64_t tag;
    };

    constexpr AtomicTaggedPointer() : m_Words{0, 0} {}
    AtomicTaggedPointer(const AtomicTaggedPointer&) = delete;
    AtomicTaggedPointer& operator=(const AtomicTaggedPointer&) = delete;

    // Stores (null, 0).
    void Clear() { Store(nullptr, 0); }

    std::uint64_t LoadTag() const { return LoadAcquire().tag; }
    void* LoadPointer() const { return LoadAcquire().pointer; }
    // Both halves, acquire order. See "Reading" above.
    Value LoadAcquire() const
    {
#if defined(__SANITIZE_THREAD__)
        return Unpack(LoadWhole());
#else
        const std::uint64_t tag = __atomic_load_n(&m_Words[1], __ATOMIC_ACQUIRE);
        const std::uint64_t pointer = __atomic_load_n(&m_Words[0], __ATOMIC_ACQUIRE);
        return {FromWord(pointer), tag};
#endif
    }

    void Store(void* pointer, std::uint64_t tag)
    {
        Whole expected = Snapshot();
        const Whole desired = Pack(pointer, tag);
        while (!CompareExchange(expected, desired))
        {
        }
    }

    // Stores (pointer, tag) when no other thread can change the value
    // meanwhile (others may read it): two plain stores, no locked
    // instruction. The pointer is written first and the tag with release
    // order, so a reader that sees the new tag also sees the new pointer; a
    // reader in between sees a mixed snapshot (see "Reading").
    void StoreUnshared(void* pointer, std::uint64_t tag)
    {
#if defined(__SANITIZE_THREAD__)
        Store(pointer, tag);
#else
        __atomic_store_n(&m_Words[0], static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)),
                         __ATOMIC_RELEASE);
        __atomic_store_n(&m_Words[1], tag, __ATOMIC_RELEASE);
#endif
    }

    // Replaces the value with (expected, new) only when it is exactly (seen);
    // on failure `seen` receives the current value.
    bool CompareExchange(Value& seen, void* newPointer, std::uint64_t newTag)
    {
        Whole expected = Pack(seen.pointer, seen.tag);
        if (CompareExchange(expected, Pack(newPointer, newTag)))
            return true;
        seen = Unpack(expected);
        return false;
    }

    // Stores (null, newTag) and returns the old pointer.
    void* ExchangeToNull(std::uint64_t newTag)
    {
        Whole expected = Snapshot();
        while (!CompareExchange(expected, Pack(nullptr, newTag)))
        {
        }
        return Unpack(expected).pointer;
    }

    // When the value is exactly (pointer, tag), replaces it with
    // (null, tag + 1) and returns the pointer; otherwise returns null and
    // changes nothing.
    void* TakeIfEqual(void* pointer, std::uint64_t tag)
    {
        Whole expected = Pack(pointer, tag);
        if (pointer != nullptr && CompareExchange(expected, Pack(nullptr, tag + 1)))
            return pointer;
        return nullptr;
    }

    // While the tag equals `tag`, links the chain first..last (nodes with
    // SetNext, see AtomicNode) in front of the current pointer and stores
    // (first, tag). False, with nothing changed and the chain still the
    // caller's, as soon as the tag differs.
    template <class Node>
    bool PushChainIfTag(Node* first, Node* last, std::uint64_t tag)
    {
        Value seen = LoadAcquire();
        while (seen.tag == tag)
        {
            last->SetNext(static_cast<Node*>(seen.pointer));
            if (CompareExchange(seen, first, tag))
                return true;
        }
        return false;
    }

private:
    typedef unsigned __int128 __attribute__((may_alias)) Whole;

    static Whole Pack(void* pointer, std::uint64_t tag)
    {
        return (static_cast<Whole>(tag) << 64) | static_cast<Whole>(reinterpret_cast<std::uintptr_t>(pointer));
    }
    static Value Unpack(Whole whole)
    {
        return {FromWord(static_cast<std::uint64_t>(whole)), static_cast<std::uint64_t>(whole >> 64)};
    }
    static void* FromWord(std::uint64_t word)
    {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
    }

    Whole* WholePointer() const
    {
        return reinterpret_cast<Whole*>(const_cast<std::uint64_t*>(m_Words));
    }

    // A compare-and-swap whose expected and desired values are equal: an
    // atomic 16-byte read that never changes the value.
    Whole LoadWhole() const
    {
        return __sync_val_compare_and_swap(WholePointer(), Whole(0), Whole(0));
    }

    // The first guess of a replacing loop: two plain loads (a mixed snapshot
    // only costs one more round of the loop), so the loop starts without a
    // locked read. Thread-sanitizer builds read the whole value atomically.
    Whole Snapshot() const
    {
#if defined(__SANITIZE_THREAD__)
        return LoadWhole();
#else
        const Value value = LoadAcquire();
        return Pack(value.pointer, value.tag);
#endif
    }

    bool CompareExchange(Whole& expected, Whole desired)
    {
        const Whole seen = __sync_val_compare_and_swap(WholePointer(), expected, desired);
        if (seen == expected)
            return true;
        expected = seen;
        return false;
    }

    // Low word: pointer; high word: tag.
    std::uint64_t m_Words[2];
};

static_assert(sizeof(AtomicTaggedPointer) == 16 && alignof(AtomicTaggedPointer) == 16);
