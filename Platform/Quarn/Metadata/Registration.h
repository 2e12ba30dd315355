#pragma once
// Registering managed classes, structs, interfaces and enums.
//
// The registration sits next to the C++ declaration and is the only source of
// truth for the runtime's metadata (class lookup by name, fields and their
// offsets, methods and their invokers, attributes, the metadata file):
//
//   namespace Game {
//   class Enemy : public OmbraEngine::QuarnBehaviour {
//    public:
//     int health = 10;
//     quarn::Ref<quarn::String> title;
//     void Update();
//     int Add(int a, int b);
//
//     QUARN_CLASS("Game", Enemy, OmbraEngine::QuarnBehaviour) {
//       QUARN_FIELD(health);
//       QUARN_FIELD(title);
//       QUARN_METHOD(Update);
//       QUARN_METHOD(Add);
//     }
//   };
//   }
//
//   // Enemy.cpp, at namespace scope (after the class where it is local to
//   // the .cpp):
//   QUARN_DEFINE(Game::Enemy);
//
// One macro per class (QUARN_CLASS, QUARN_STRUCT, QUARN_INTERFACE, their
// QUARN_NESTED_ forms, QUARN_ENUM), one per field and one per method. The
// class macro opens the description block and leaves access public; put it
// last in the class body. The class is created when the program starts (the
// header only has to be compiled into a linked library) and described the
// first time anything asks for its members.
//
// QUARN_DEFINE(Class) in exactly one .cpp compiles the class's metadata —
// its description block, the invokers of its methods, its creation — there
// and nowhere else, so a header included everywhere costs every other source
// only a call. A class without one fails to link (an undefined
// `QuarnCreateClass`), a class with two is defined twice. QUARN_DEFINE_INLINE
// in the header instead compiles the metadata wherever the header is included:
// for small header-only classes of test code. Enums need neither.
//
// Options after a field or method name: access and other flag bits
// (quarn::FieldFlags::Private, quarn::FieldFlags::NotSerialized, ...) and
// attributes (quarn::Attr<SerializeField>(), quarn::Attr<Tooltip>("text")).
//
// Images: a class belongs to the image that claims the longest prefix of its
// namespace (QUARN_IMAGE in one .cpp of the library). "System" belongs to the
// core library "mscorlib.dll"; namespaces nobody claims go to the image
// claiming "" ("Game.dll" when none does).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Platform/Quarn/Object.h"

namespace quarn
{

enum class ClassKind : std::uint8_t
{
    Reference,
    ValueType,
    Enum,
    Interface,
    Array
};

// Method option: the method is an open generic definition, listed but never invoked.
struct GenericDefinitionTag
{
};

// An attribute attached to a class, field or method: its class and how to
// create the attribute object when someone first asks for it.
struct AttributeSpec
{
    Class* (*klass)() = nullptr;
    std::function<Object*()> create;
};

// quarn::Attr<SerializeField>(), quarn::Attr<DefaultExecutionOrder>(100).
// Arguments are plain values; the attribute object is created from them once.
template <class A, class... Args>
AttributeSpec Attr(Args... args)
{
    static_assert((!kIsRef<Args> && ...), "attribute arguments are plain values, not managed references");
    return AttributeSpec{&ClassOf<A>, [=]() -> Object* { return New<A>(args...).Get(); }};
}

namespace detail
{

// Places an Array<T> in new array memory (Array.h): arrays of a value type
// are always constructed as the typed array of its C++ type, however they are
// created, so that viewing them as that Array<T> views what they are. (Arrays
// of references are all one C++ type and need no constructor.)
using ArrayConstructor = void (*)(void* memory, Class* arrayClass);
template <class T>
void ConstructArray(void* memory, Class* arrayClass);

struct ClassDescriptor
{
    const char* namespaze = "";
    const char* name = "";
    Class* parent = nullptr;
    Class* declaringType = nullptr;
    ClassKind kind = ClassKind::Reference;
    std::uint32_t flags = static_cast<std::uint32_t>(ClassFlags::Public);
    std::int32_t instanceSize = 0;
    std::int32_t valueSize = 0;
    std::int32_t alignment = 8;
    TypeKind typeKind = TypeKind::Class;
    Class* elementClass = nullptr;  // enums: the underlying class
    const char* genericDefinitionName = nullptr;
    std::vector<Class*> genericArguments;
    void (*describe)(Class*) = nullptr;
    Object* (*construct)(Class*) = nullptr;
    ArrayConstructor constructArray = nullptr;  // arrays of this class
    const std::type_info* cppType = nullptr;
};

Class* CreateClass(const ClassDescriptor& descriptor);
Class* ArrayClassOf(Class* element);
TypeInfo ByvalType(const Class* klass) noexcept;
TypeInfo ByrefType(const Class* klass) noexcept;

// The metadata type of a field, computed when the class is described (class
// pointers exist only at run time).
using TypeOfFunction = TypeInfo (*)();
// The metadata types of one signature: the result, then each parameter.
using SignatureTypesFunction = void (*)(TypeInfo* types);

FieldInfo* AddField(Class* klass, const char* name, TypeOfFunction type, std::int32_t offset, std::uint32_t flags,
                    void* staticAddress);
MethodInfo* AddMethod(Class* klass, const char* name, TypeInfo returnType, std::vector<TypeInfo> parameters,
                      std::uint32_t flags, MethodInvoker invoker);
// A method of a class's description, its types computed by the function its
// signature shares with every method of that signature, so that registering
// a method compiles to this one call.
MethodInfo* AddMethod(Class* klass, const char* name, std::uint32_t flags, SignatureTypesFunction types,
                      std::uint32_t parameterCount, MethodInvoker invoker);
void AddFieldAttribute(FieldInfo* field, AttributeSpec spec);
void AddMethodAttribute(MethodInfo* method, AttributeSpec spec);
void AddClassAttribute(Class* klass, AttributeSpec spec);
void AddInterface(Class* klass, Class* interfaceClass);
void AddClassFlags(Class* klass, std::uint32_t flags);
void SetGenericMethodDefinition(MethodInfo* method);

[[noreturn]] void RaiseArgumentMismatch(const Class* given, const Class* wanted);

struct ImageClaim
{
    ImageClaim(const char* imageName, const char* rootNamespace);
};

// ---- Declaring classes --------------------------------------------------------

template <class T>
void DescribeThunk(Class* klass);

template <class T>
Object* ConstructDefault(Class* klass)
{
    return NewSized<T>(klass, 0, false);
}

template <class T>
constexpr std::uint32_t InheritedFlags()
{
    std::uint32_t flags = 0;
    if constexpr (std::is_abstract_v<T>)
        flags |= static_cast<std::uint32_t>(ClassFlags::Abstract);
    if constexpr (std::is_final_v<T>)
        flags |= static_cast<std::uint32_t>(ClassFlags::Sealed);
    return flags;
}

template <class T, class Base>
ClassDescriptor ReferenceClassDescriptor(const char* namespaze, const char* name, Class* declaringType)
{
    static_assert(std::is_base_of_v<Object, Base> && std::is_base_of_v<Base, T>,
                  "a managed class derives from its managed base class");
    ClassDescriptor d;
    d.namespaze = namespaze;
    d.name = name;
    d.parent = ClassOf<Base>();
    d.declaringType = declaringType;
    d.kind = ClassKind::Reference;
    d.flags =
        static_cast<std::uint32_t>(declaringType ? ClassFlags::NestedPublic : ClassFlags::Public) | InheritedFlags<T>();
    d.instanceSize = static_cast<std::int32_t>(sizeof(T));
    d.valueSize = static_cast<std::int32_t>(sizeof(void*));
    d.alignment = static_cast<std::int32_t>(alignof(T));
    d.describe = &DescribeThunk<T>;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        d.construct = &ConstructDefault<T>;
    d.cppType = &typeid(T);
    return d;
}

template <class T, class Base>
Class* DeclareReferenceClass(const char* namespaze, const char* name, Class* declaringType)
{
    return CreateClass(ReferenceClassDescriptor<T, Base>(namespaze, name, declaringType));
}

// An instance of a generic class ("List`1" with its arguments); the open
// definition of the same name is created with the first instance.
template <class T, class Base>
Class* DeclareGenericClass(const char* namespaze, const char* definitionName, std::vector<Class*> arguments)
{
    ClassDescriptor d = ReferenceClassDescriptor<T, Base>(namespaze, definitionName, nullptr);
    d.genericDefinitionName = definitionName;
    d.genericArguments = std::move(arguments);
    return CreateClass(d);
}

Class* ValueTypeBaseClass();
Class* EnumBaseClass();

template <class T>
Class* DeclareValueType(const char* namespaze, const char* name, Class* declaringType)
{
    static_assert(!std::is_base_of_v<Object, T>,
                  "a managed struct is a plain C++ struct, not derived from quarn::Object");
    static_assert(std::is_trivially_copyable_v<T>,
                  "a managed struct is copied bytewise: it must be trivially copyable");
    static_assert(alignof(T) <= 8, "a managed struct is aligned to at most 8 bytes");
    ClassDescriptor d;
    d.namespaze = namespaze;
    d.name = name;
    d.parent = ValueTypeBaseClass();
    d.declaringType = declaringType;
    d.kind = ClassKind::ValueType;
    d.flags = static_cast<std::uint32_t>(declaringType ? ClassFlags::NestedPublic : ClassFlags::Public) |
              static_cast<std::uint32_t>(ClassFlags::Sealed);
    d.valueSize = static_cast<std::int32_t>(sizeof(T));
    d.instanceSize = static_cast<std::int32_t>(sizeof(Object) + (sizeof(T) + 7) / 8 * 8);
    d.alignment = static_cast<std::int32_t>(alignof(T));
    d.typeKind = TypeKind::ValueType;
    d.describe = &DescribeThunk<T>;
    d.constructArray = &ConstructArray<T>;
    d.cppType = &typeid(T);
    return CreateClass(d);
}

template <class E>
Class* DeclareEnum(const char* namespaze, const char* name, Class* declaringType)
{
    static_assert(std::is_enum_v<E>);
    ClassDescriptor d;
    d.namespaze = namespaze;
    d.name = name;
    d.parent = EnumBaseClass();
    d.declaringType = declaringType;
    d.kind = ClassKind::Enum;
    d.flags = static_cast<std::uint32_t>(declaringType ? ClassFlags::NestedPublic : ClassFlags::Public) |
              static_cast<std::uint32_t>(ClassFlags::Sealed);
    d.valueSize = static_cast<std::int32_t>(sizeof(E));
    d.instanceSize = static_cast<std::int32_t>(sizeof(Object) + 8);
    d.alignment = static_cast<std::int32_t>(alignof(E));
    d.typeKind = TypeKind::ValueType;
    d.elementClass = ClassOf<std::underlying_type_t<E>>();
    d.constructArray = &ConstructArray<E>;
    d.cppType = &typeid(E);
    return CreateClass(d);
}

template <class I>
Class* DeclareInterface(const char* namespaze, const char* name, Class* declaringType)
{
    static_assert(!std::is_base_of_v<Object, I> && std::is_polymorphic_v<I>,
                  "a managed interface is an abstract C++ class with virtual methods, not derived from quarn::Object");
    ClassDescriptor d;
    d.namespaze = namespaze;
    d.name = name;
    d.declaringType = declaringType;
    d.kind = ClassKind::Interface;
    d.flags = static_cast<std::uint32_t>(declaringType ? ClassFlags::NestedPublic : ClassFlags::Public) |
              static_cast<std::uint32_t>(ClassFlags::Interface | ClassFlags::Abstract);
    d.valueSize = static_cast<std::int32_t>(sizeof(void*));
    d.describe = &DescribeThunk<I>;
    d.cppType = &typeid(I);
    return CreateClass(d);
}

// Creates the class at program start so that lookups by name find it.
template <class T>
struct Registrar
{
    Registrar() noexcept { (void)ClassOf<T>(); }
};

// ---- Invokers ---------------------------------------------------------------------

template <class Fn>
struct FunctionTraits;
template <class R, class... A>
struct FunctionTraits<R (*)(A...)>
{
    static constexpr bool kInstance = false;
    using Self = void;
    using Return = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)>
{
    static constexpr bool kInstance = true;
    using Self = C;
    using Return = R;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};

template <class U>
inline constexpr bool kIsManagedPointer =
    std::is_pointer_v<U>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<U>>>;
template <class P>
inline constexpr bool kIsOutParameter = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

// The metadata type of a parameter, field or return type.
template <class P>
TypeInfo TypeOfParameter()
{
    using D = std::remove_cvref_t<P>;
    if constexpr (kIsManagedPointer<D>)
        return ByvalType(ClassOf<std::remove_cv_t<std::remove_pointer_t<D>>>());
    else if constexpr (kIsOutParameter<P>)
        return ByrefType(ClassOf<D>());
    else if constexpr (std::is_pointer_v<D> && !kIsPrimitive<D>)
        return ByrefType(ClassOf<std::remove_cv_t<std::remove_pointer_t<D>>>());
    else
        return ByvalType(ClassOf<D>());
}

// An argument object after checking that it is a U (or null).
template <class U>
Object* CheckedObject(void* argument)
{
    Object* object = static_cast<Object*>(argument);
    if constexpr (!std::is_same_v<U, Object>)
    {
        if (object != nullptr && !Is<U>(object))
            RaiseArgumentMismatch(object->GetClass(), ClassOf<U>());
    }
    return object;
}

// One argument of an invocation, from its argument pointer.
template <class P>
decltype(auto) Argument(void* argument)
{
    using D = std::remove_cvref_t<P>;
    if constexpr (kIsRef<D> && !kIsOutParameter<P>)
        return RefOf<typename D::element_type>::From(CheckedObject<typename D::element_type>(argument));
    else if constexpr (kIsManagedPointer<D>)
    {
        using U = std::remove_cv_t<std::remove_pointer_t<D>>;
        return static_cast<U*>(CheckedObject<U>(argument));
    }
    else if constexpr (kIsOutParameter<P>)
        return *static_cast<D*>(argument);
    else if constexpr (std::is_pointer_v<D> && !kIsPrimitive<D>)
        return static_cast<D>(argument);
    else
        return static_cast<const D&>(*static_cast<const D*>(argument));
}

template <class R>
Object* ResultObject(R&& result)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (kIsRef<D>)
        return static_cast<Object*>(result.Get());
    else if constexpr (kIsManagedPointer<D>)
        return static_cast<Object*>(result);
    else
        return NewBox(ClassOf<D>(), &result);
}

template <class C>
C* InvocationTarget(void* target)
{
    if constexpr (std::is_base_of_v<Object, C>)
    {
        if (target == nullptr)
            RaiseNullReference();
        return static_cast<C*>(static_cast<Object*>(target));
    }
    else if constexpr (std::is_polymorphic_v<C>)
    {
        if (target == nullptr)
            RaiseNullReference();
        C* self = dynamic_cast<C*>(static_cast<Object*>(target));
        if (self == nullptr)
            RaiseInvalidCast(static_cast<Object*>(target)->GetClass(), ClassOf<C>());
        return self;
    }
    else
    {
        if (target == nullptr)
            RaiseNullReference();
        return static_cast<C*>(target);  // the address of the value
    }
}

template <auto Fn, std::size_t... I>
Object* InvokeWith(void* target, void** args, std::index_sequence<I...>)
{
    using Traits = FunctionTraits<decltype(Fn)>;
    using Args = typename Traits::Args;
    using R = typename Traits::Return;
    auto call = [&]() -> decltype(auto) {
        if constexpr (Traits::kInstance)
            return (InvocationTarget<typename Traits::Self>(target)->*Fn)(
                Argument<std::tuple_element_t<I, Args>>(args[I])...);
        else
            return Fn(Argument<std::tuple_element_t<I, Args>>(args[I])...);
    };
    if constexpr (std::is_void_v<R>)
    {
        call();
        return nullptr;
    }
    else
    {
        return ResultObject<R>(call());
    }
}

template <auto Fn>
Object* Invoker(const MethodInfo*, void* target, void** args)
{
    using Traits = FunctionTraits<decltype(Fn)>;
    return InvokeWith<Fn>(target, args, std::make_index_sequence<std::tuple_size_v<typename Traits::Args>>{});
}

template <class R>
TypeInfo ReturnType()
{
    if constexpr (std::is_void_v<R>)
        return ByvalType(PrimitiveClass(TypeKind::Void));
    else
        return TypeOfParameter<R>();
}

template <class R, class... A>
void SignatureTypes(TypeInfo* types)
{
    *types++ = ReturnType<R>();
    ((*types++ = TypeOfParameter<A>()), ...);
}
template <class Fn, class Args = typename FunctionTraits<Fn>::Args>
inline constexpr SignatureTypesFunction kSignatureTypes = nullptr;
template <class Fn, class... A>
inline constexpr SignatureTypesFunction kSignatureTypes<Fn, std::tuple<A...>> =
    &SignatureTypes<typename FunctionTraits<Fn>::Return, A...>;

}  // namespace detail

// Collects the members of one class; handed to the class's description block.
template <class T>
class ClassBuilder
{
public:
    explicit ClassBuilder(Class* klass) : klass_(klass) {}

    Class* GetClass() const { return klass_; }

    template <class F, class... Options>
    void Field(const char* name, std::size_t offset, Options... options)
    {
        std::int32_t at = static_cast<std::int32_t>(offset);
        if constexpr (!std::is_base_of_v<Object, T>)
            at += static_cast<std::int32_t>(sizeof(Object));  // as if boxed
        FieldInfo* field =
            detail::AddField(klass_, name, &detail::TypeOfParameter<F>, at, FieldFlagBits(options...), nullptr);
        (AddFieldOption(field, options), ...);
        (void)field;
    }

    template <class F, class... Options>
    void StaticField(const char* name, F* address, Options... options)
    {
        FieldInfo* field = detail::AddField(klass_, name, &detail::TypeOfParameter<std::remove_cv_t<F>>, 0,
                                            FieldFlagBits(options...) | static_cast<std::uint32_t>(FieldFlags::Static),
                                            const_cast<void*>(static_cast<const void*>(address)));
        (AddFieldOption(field, options), ...);
        (void)field;
    }

    template <auto Fn, class... Options>
    MethodInfo* Method(const char* name, Options... options)
    {
        using Traits = detail::FunctionTraits<decltype(Fn)>;
        std::uint32_t flags = MethodFlagBits(options...);
        if constexpr (!Traits::kInstance)
            flags |= static_cast<std::uint32_t>(MethodFlags::Static);
        MethodInfo* method = detail::AddMethod(klass_, name, flags, detail::kSignatureTypes<decltype(Fn)>,
                                               std::tuple_size_v<typename Traits::Args>, &detail::Invoker<Fn>);
        (AddMethodOption(method, options), ...);
        return method;
    }

    // A public instance method whose invoker many classes share (it finds
    // what it needs in the target's class); its metadata types come from
    // Sig, the function type of the method as declared (result(parameters)).
    template <class Sig>
    MethodInfo* SharedMethod(const char* name, MethodInvoker invoker)
    {
        return detail::AddMethod(klass_, name, static_cast<std::uint32_t>(MethodFlags::Public),
                                 detail::kSignatureTypes<Sig*>,
                                 std::tuple_size_v<typename detail::FunctionTraits<Sig*>::Args>, invoker);
    }

    // A method with a hand-written invoker (delegates' Invoke and the like).
    MethodInfo* MethodWithInvoker(const char* name, TypeInfo returnType, std::vector<TypeInfo> parameters,
                                  MethodFlags flags, MethodInvoker invoker)
    {
        return detail::AddMethod(klass_, name, returnType, std::move(parameters), static_cast<std::uint32_t>(flags),
                                 invoker);
    }

    template <class I>
    void Implements()
    {
        static_assert(std::is_base_of_v<I, T>, "the C++ class must derive from the interface it declares");
        detail::AddInterface(klass_, ClassOf<I>());
    }

    void Flags(ClassFlags flags) { detail::AddClassFlags(klass_, static_cast<std::uint32_t>(flags)); }
    void Attribute(AttributeSpec spec) { detail::AddClassAttribute(klass_, std::move(spec)); }

private:
    template <class... Options>
    static std::uint32_t FieldFlagBits(Options... options)
    {
        std::uint32_t bits = 0;
        ((bits |= Bits<FieldFlags>(options)), ...);
        if ((bits & static_cast<std::uint32_t>(FieldFlags::AccessMask)) == 0)
            bits |= static_cast<std::uint32_t>(FieldFlags::Public);
        return bits;
    }
    template <class... Options>
    static std::uint32_t MethodFlagBits(Options... options)
    {
        std::uint32_t bits = 0;
        ((bits |= Bits<MethodFlags>(options)), ...);
        if ((bits & static_cast<std::uint32_t>(MethodFlags::AccessMask)) == 0)
            bits |= static_cast<std::uint32_t>(MethodFlags::Public);
        return bits;
    }
    template <class E, class Option>
    static std::uint32_t Bits(const Option& option)
    {
        if constexpr (std::is_same_v<Option, E>)
            return static_cast<std::uint32_t>(option);
        else
            return 0;
    }
    template <class Option>
    static void AddFieldOption(FieldInfo* field, const Option& option)
    {
        if constexpr (std::is_same_v<Option, AttributeSpec>)
            detail::AddFieldAttribute(field, option);
        else
            static_assert(std::is_same_v<Option, FieldFlags>, "field options are FieldFlags or quarn::Attr<...>()");
    }
    template <class Option>
    static void AddMethodOption(MethodInfo* method, const Option& option)
    {
        if constexpr (std::is_same_v<Option, AttributeSpec>)
            detail::AddMethodAttribute(method, option);
        else if constexpr (std::is_same_v<Option, GenericDefinitionTag>)
            detail::SetGenericMethodDefinition(method);
        else
            static_assert(std::is_same_v<Option, MethodFlags>,
                          "method options are MethodFlags, GenericDefinitionTag or quarn::Attr<...>()");
    }

    Class* klass_;
};

namespace detail
{
template <class T>
void DescribeThunk(Class* klass)
{
    ClassBuilder<T> builder(klass);
    T::QuarnDescribe(builder);
}
}  // namespace detail

}  // namespace quarn

// ---- Macros -------------------------------------------------------------------------

#define QUARN_DETAIL_CONCAT2(a, b) a##b
#define QUARN_DETAIL_CONCAT(a, b) QUARN_DETAIL_CONCAT2(a, b)

#define QUARN_OFFSETOF(TYPE, MEMBER)                                                                          \
    ([]() constexpr {                                                                                         \
        _Pragma("GCC diagnostic push")                                                                        \
            _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return __builtin_offsetof(TYPE, MEMBER); \
        _Pragma("GCC diagnostic pop")                                                                         \
    }())

// QuarnDeclare is what QUARN_DEFINE compiles (in one source only: an inline
// function nothing else calls is never compiled); StaticClass reaches it
// through QuarnCreateClass, which QUARN_DEFINE defines.
#define QUARN_DETAIL_REGISTRATION(SELF, DECLARE)                            \
public:                                                                     \
    using QuarnSelf = SELF;                                                 \
    static ::quarn::Class* StaticClass()                                    \
    {                                                                       \
        static ::quarn::Class* const quarnClass = QuarnCreateClass();       \
        return quarnClass;                                                  \
    }                                                                       \
    static ::quarn::Class* QuarnCreateClass();                              \
    static ::quarn::Class* QuarnDeclare()                                   \
    {                                                                       \
        return DECLARE;                                                     \
    }                                                                       \
                                                                            \
private:                                                                    \
    static inline const ::quarn::detail::Registrar<SELF> quarnRegistrar_{}; \
                                                                            \
public:                                                                     \
    static void QuarnDescribe([[maybe_unused]] ::quarn::ClassBuilder<SELF>& quarnBuilder)

// The class's metadata compiled in this source (see the top of this file).
#define QUARN_DEFINE(NAME)                   \
    ::quarn::Class* NAME::QuarnCreateClass() \
    {                                        \
        return NAME::QuarnDeclare();         \
    }                                        \
    static_assert(true, "QUARN_DEFINE ends with a semicolon")
// The same, inline in a header: compiled wherever the header is included.
#define QUARN_DEFINE_INLINE(NAME)                   \
    inline ::quarn::Class* NAME::QuarnCreateClass() \
    {                                               \
        return NAME::QuarnDeclare();                \
    }                                               \
    static_assert(true, "QUARN_DEFINE_INLINE ends with a semicolon")

// A managed class in NAMESPACE (a string, "" for none) deriving from BASE.
#define QUARN_CLASS(NAMESPACE, NAME, BASE) \
    QUARN_DETAIL_REGISTRATION(NAME, (::quarn::detail::DeclareReferenceClass<NAME, BASE>(NAMESPACE, #NAME, nullptr)))
// The same, where the managed name differs from the C++ name.
#define QUARN_CLASS_NAMED(NAMESPACE, NAME_TEXT, NAME, BASE) \
    QUARN_DETAIL_REGISTRATION(NAME, (::quarn::detail::DeclareReferenceClass<NAME, BASE>(NAMESPACE, NAME_TEXT, nullptr)))
// A managed class declared inside the managed class OUTER.
#define QUARN_NESTED_CLASS(OUTER, NAME, BASE) \
    QUARN_DETAIL_REGISTRATION(                \
        NAME, (::quarn::detail::DeclareReferenceClass<NAME, BASE>("", #NAME, ::quarn::ClassOf<OUTER>())))
// A managed value type: a trivially copyable struct.
#define QUARN_STRUCT(NAMESPACE, NAME) \
    QUARN_DETAIL_REGISTRATION(NAME, (::quarn::detail::DeclareValueType<NAME>(NAMESPACE, #NAME, nullptr)))
#define QUARN_NESTED_STRUCT(OUTER, NAME) \
    QUARN_DETAIL_REGISTRATION(NAME, (::quarn::detail::DeclareValueType<NAME>("", #NAME, ::quarn::ClassOf<OUTER>())))
// A managed interface: an abstract C++ class that managed classes also derive from.
#define QUARN_INTERFACE(NAMESPACE, NAME) \
    QUARN_DETAIL_REGISTRATION(NAME, (::quarn::detail::DeclareInterface<NAME>(NAMESPACE, #NAME, nullptr)))

// A managed enumeration; at namespace scope, in the enum's own namespace.
#define QUARN_ENUM(NAMESPACE, NAME)                                                                              \
    inline ::quarn::Class* QuarnEnumClass(NAME*)                                                                 \
    {                                                                                                            \
        static ::quarn::Class* const quarnClass = ::quarn::detail::DeclareEnum<NAME>(NAMESPACE, #NAME, nullptr); \
        return quarnClass;                                                                                       \
    }                                                                                                            \
    inline const ::quarn::detail::Registrar<NAME> QUARN_DETAIL_CONCAT(quarnEnumRegistrar_, NAME) {}
// An enumeration declared inside the managed class OUTER; after OUTER, in its namespace.
#define QUARN_NESTED_ENUM(OUTER, NAME)                                                       \
    inline ::quarn::Class* QuarnEnumClass(OUTER::NAME*)                                      \
    {                                                                                        \
        static ::quarn::Class* const quarnClass =                                            \
            ::quarn::detail::DeclareEnum<OUTER::NAME>("", #NAME, ::quarn::ClassOf<OUTER>()); \
        return quarnClass;                                                                   \
    }                                                                                        \
    inline const ::quarn::detail::Registrar<OUTER::NAME> quarnEnumRegistrar_##OUTER##_##NAME {}

// Members, inside a description block.
#define QUARN_FIELD(NAME, ...)                                    \
    quarnBuilder.template Field<decltype(QuarnSelf::NAME)>(#NAME, \
                                                           QUARN_OFFSETOF(QuarnSelf, NAME) __VA_OPT__(, ) __VA_ARGS__)
#define QUARN_STATIC_FIELD(NAME, ...) quarnBuilder.StaticField(#NAME, &QuarnSelf::NAME __VA_OPT__(, ) __VA_ARGS__)
#define QUARN_METHOD(NAME, ...) quarnBuilder.template Method<&QuarnSelf::NAME>(#NAME __VA_OPT__(, ) __VA_ARGS__)
// A method under a name of its own, or one overload: QUARN_METHOD_AS("Add", static_cast<int (Calc::*)(int, int)>(&Calc::Add)).
#define QUARN_METHOD_AS(NAME_TEXT, FUNCTION, ...) \
    quarnBuilder.template Method<FUNCTION>(NAME_TEXT __VA_OPT__(, ) __VA_ARGS__)
// The parameterless managed constructor, run by ScriptingObjectInit after the C++ constructor.
#define QUARN_CONSTRUCTOR(NAME) quarnBuilder.template Method<&QuarnSelf::NAME>(".ctor")
#define QUARN_IMPLEMENTS(INTERFACE) quarnBuilder.template Implements<INTERFACE>()
#define QUARN_CLASS_FLAGS(FLAGS) quarnBuilder.Flags(FLAGS)
#define QUARN_CLASS_ATTRIBUTE(TYPE, ...) quarnBuilder.Attribute(::quarn::Attr<TYPE>(__VA_ARGS__))

// The image (assembly) that owns a namespace and those below it; in one .cpp
// (numbered by __COUNTER__: sources compiled together in one batch may claim
// their images on the same line).
#define QUARN_IMAGE(IMAGE_NAME, ROOT_NAMESPACE)                                                 \
    static const ::quarn::detail::ImageClaim QUARN_DETAIL_CONCAT(quarnImageClaim_, __COUNTER__) \
    {                                                                                           \
        IMAGE_NAME, ROOT_NAMESPACE                                                              \
    }

// Array<T> completes what the declarations above refer to.
#include "Platform/Quarn/Array.h"
