/*
 * Supplies the text steps behind LogItems that don't depend on the element type: a line is begun,
 * filled by the header's loop, then ended and logged.
 */
#include "Game/Foundation/ListUtil.h"

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{
namespace
{
constexpr const char* kLabelSeparator = ": ";
}  // namespace

quarn::Ref<quarn::String> ListUtil::ObjectText(const quarn::Ref<quarn::Object>& item)
{
    // Null items add nothing between their commas, so {a, null, b} logs as [a,,b].
    if (!item)
        return quarn::String::Empty();
    auto arguments = quarn::Array<quarn::Ref<quarn::Object>>::New(1);
    (*arguments)[0] = item;
    return OmbraEngine::EngineString::Format(quarn::Str("{0}"), arguments);
}

quarn::Ref<quarn::StringBuilder> ListUtil::BeginLine(const quarn::Ref<quarn::String>& label)
{
    auto line = quarn::New<quarn::StringBuilder>();
    // A null or empty label drops the separator as well.
    if (!quarn::String::IsNullOrEmpty(label))
        line->Append(label).Append(quarn::Str(kLabelSeparator));
    line->Append(u'[');
    return line;
}

void ListUtil::EndLine(const quarn::Ref<quarn::StringBuilder>& line)
{
    line->Append(u']');
    OmbraEngine::Debug::Log(line->ToString());
}

}  // namespace Game
