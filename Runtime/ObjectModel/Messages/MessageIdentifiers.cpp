#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"

#include "Runtime/ObjectModel/Types/ClassTable.h"

// All messages are defined in this one unit, so they join the declared-message
// list in table order whatever order the linker runs static constructors in.

namespace
{
// The parameter column of the table: a BuiltinType row, or None.
namespace MessageParameter
{
using enum BuiltinType;
constexpr BuiltinType None = BuiltinType::Count;
}  // namespace MessageParameter

const TypeRecord* ParameterOf(BuiltinType type)
{
    return type == MessageParameter::None ? nullptr : GetBuiltinType(type);
}
}  // namespace

#define OMBRA_DEFINE_MESSAGE(name, options, parameter, scriptParameter) \
    ObjectMessage k##name(#name, options, ParameterOf(MessageParameter::parameter), scriptParameter);
OMBRA_MESSAGE_TABLE(OMBRA_DEFINE_MESSAGE)
#undef OMBRA_DEFINE_MESSAGE
