#pragma once
// TransferSlots: how an engine object's one templated Transfer reaches the eight
// transfer backends through eight virtual slots.
//
// The eight slots, in slot order (OMBRA_TRANSFER_BACKENDS):
//   0 BinaryWriteTransfer        write
//   1 BinaryReadTransfer         read
//   2 PPtrRemapTransfer          reference remapping
//   3 TypeTreeTransfer           type-tree generation
//   4 BinaryReadSwappedTransfer  byte-swapped read
//   5 CheckedReadTransfer        read against a stored type tree
//   6 JsonReadTransfer           read from a JSON document
//   7 JsonWriteTransfer          write into a JSON document
//
// Why a binding table and not plain virtual overrides: the backends live in
// the serialization subsystem, which links after the object model. A class of
// the object model cannot instantiate its Transfer in its own .cpp (it may not
// include the backends), and a virtual override defined in a higher library
// would leave the object model's vtables unresolved in every lower link. So
// the slots are inline virtual functions that call one function pointer per
// (class, backend); the pointers are filled at static initialisation by the
// translation unit that instantiates the class's Transfer for all eight
// backends. Without that unit linked, a slot reports the missing instance and
// does nothing, so a lower link (an object-model test, say) still works.
//
// How a class uses it:
//
//   // Class header (any subsystem; needs only this header):
//   class Widget : public Object
//   {
//       OMBRA_DECLARE_TRANSFER_SLOTS(Widget)   // declares template Transfer + eight overrides
//       ...
//   };
//   template<class TransferFunction>
//   void Widget::Transfer(TransferFunction& transfer) { Super::Transfer(transfer); TRANSFER(m_Size); }
//
//   // One .cpp at or above the serialization subsystem, which includes the
//   // backends (Runtime/Persistence/TransferBackends.h) and the class's Transfer
//   // definition:
//   OMBRA_INSTANTIATE_TRANSFER(Widget);
//
// The root class (`Object`) uses OMBRA_DECLARE_ROOT_TRANSFER_SLOTS instead,
// which declares the eight slots virtual rather than override.
//
// Contract:
// - Exactly one OMBRA_INSTANTIATE_TRANSFER per class in the whole program;
//   engine libraries are linked whole, so the registration is never dropped.
// - The slots may be called from any thread once static initialisation is done.

#include "Runtime/CoreServices/Logging/LogAssert.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeTransfer;
class BinaryReadSwappedTransfer;
class CheckedReadTransfer;
class JsonReadTransfer;
class JsonWriteTransfer;

// X(Backend), in slot order.
#define OMBRA_TRANSFER_BACKENDS(X) \
    X(BinaryWriteTransfer)         \
    X(BinaryReadTransfer)          \
    X(PPtrRemapTransfer)           \
    X(TypeTreeTransfer)            \
    X(BinaryReadSwappedTransfer)   \
    X(CheckedReadTransfer)         \
    X(JsonReadTransfer)            \
    X(JsonWriteTransfer)

// The instantiation of Class::Transfer for one backend; null until the
// instantiating unit's static registration has run.
template <class Class, class Backend>
struct TransferInstance
{
    static inline void (*function)(Class& object, Backend& transfer) = nullptr;
};

namespace transfer_slots_detail
{
inline void ReportMissingInstance(const char* className, const char* backendName)
{
    ErrorStringFormat("No Transfer of class '%s' is linked for %s (OMBRA_INSTANTIATE_TRANSFER missing)", className,
                      backendName);
}

template <class Class, class Backend>
void Invoke(Class& object, Backend& transfer)
{
    object.Transfer(transfer);
}
}  // namespace transfer_slots_detail

template <class Class, class Backend>
inline void RunTransferInstance(Class& object, Backend& transfer, const char* className, const char* backendName)
{
    if (auto function = TransferInstance<Class, Backend>::function)
        function(object, transfer);
    else
        transfer_slots_detail::ReportMissingInstance(className, backendName);
}

// Declarations for a class body. They leave the access specifier public.
#define OMBRA_DECLARE_ROOT_TRANSFER_SLOTS(Class)                                   \
public:                                                                            \
    template <class TransferFunction>                                              \
    void Transfer(TransferFunction& transfer);                                     \
    virtual void VirtualTransfer(BinaryWriteTransfer& t)                           \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "BinaryWriteTransfer");       \
    }                                                                              \
    virtual void VirtualTransfer(BinaryReadTransfer& t)                            \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "BinaryReadTransfer");        \
    }                                                                              \
    virtual void VirtualTransfer(PPtrRemapTransfer& t)                             \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "PPtrRemapTransfer");         \
    }                                                                              \
    virtual void VirtualTransfer(TypeTreeTransfer& t)                              \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "TypeTreeTransfer");          \
    }                                                                              \
    virtual void VirtualTransfer(BinaryReadSwappedTransfer& t)                     \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "BinaryReadSwappedTransfer"); \
    }                                                                              \
    virtual void VirtualTransfer(CheckedReadTransfer& t)                           \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "CheckedReadTransfer");       \
    }                                                                              \
    virtual void VirtualTransfer(JsonReadTransfer& t)                              \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "JsonReadTransfer");          \
    }                                                                              \
    virtual void VirtualTransfer(JsonWriteTransfer& t)                             \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "JsonWriteTransfer");         \
    }

#define OMBRA_DECLARE_TRANSFER_SLOTS(Class)                                        \
public:                                                                            \
    template <class TransferFunction>                                              \
    void Transfer(TransferFunction& transfer);                                     \
    void VirtualTransfer(BinaryWriteTransfer& t) override                          \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "BinaryWriteTransfer");       \
    }                                                                              \
    void VirtualTransfer(BinaryReadTransfer& t) override                           \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "BinaryReadTransfer");        \
    }                                                                              \
    void VirtualTransfer(PPtrRemapTransfer& t) override                            \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "PPtrRemapTransfer");         \
    }                                                                              \
    void VirtualTransfer(TypeTreeTransfer& t) override                             \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "TypeTreeTransfer");          \
    }                                                                              \
    void VirtualTransfer(BinaryReadSwappedTransfer& t) override                    \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "BinaryReadSwappedTransfer"); \
    }                                                                              \
    void VirtualTransfer(CheckedReadTransfer& t) override                          \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "CheckedReadTransfer");       \
    }                                                                              \
    void VirtualTransfer(JsonReadTransfer& t) override                             \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "JsonReadTransfer");          \
    }                                                                              \
    void VirtualTransfer(JsonWriteTransfer& t) override                            \
    {                                                                              \
        RunTransferInstance<Class>(*this, t, #Class, "JsonWriteTransfer");         \
    }

// Fills the eight pointers of Class from a static object. Needs the complete
// backends and the definition of Class::Transfer.
template <class Class>
struct TransferInstanceRegistration
{
    TransferInstanceRegistration()
    {
#define OMBRA_TRANSFER_REGISTER_ONE(Backend) \
    TransferInstance<Class, Backend>::function = &transfer_slots_detail::Invoke<Class, Backend>;
        OMBRA_TRANSFER_BACKENDS(OMBRA_TRANSFER_REGISTER_ONE)
#undef OMBRA_TRANSFER_REGISTER_ONE
    }
};

#define OMBRA_TRANSFER_CONCAT_INNER(a, b) a##b
#define OMBRA_TRANSFER_CONCAT(a, b) OMBRA_TRANSFER_CONCAT_INNER(a, b)
#define OMBRA_INSTANTIATE_TRANSFER(Class) \
    static const TransferInstanceRegistration<Class> OMBRA_TRANSFER_CONCAT(s_TransferInstanceRegistration_, __COUNTER__)

// True when the instantiating unit of Class is linked (for start-up checks and tests).
template <class Class>
inline bool IsTransferInstantiated()
{
    bool all = true;
#define OMBRA_TRANSFER_CHECK_ONE(Backend) all = all && TransferInstance<Class, Backend>::function != nullptr;
    OMBRA_TRANSFER_BACKENDS(OMBRA_TRANSFER_CHECK_ONE)
#undef OMBRA_TRANSFER_CHECK_ONE
    return all;
}
