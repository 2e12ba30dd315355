/*
 * Ties a name to a float field of a live object, usually a filter, so that it can be read and
 * written without knowing the class. The constructors find the object, directly or through a
 * player's track or output filter stack, and BindField then looks the field up once by reflection.
 * After that, get_Value and set_Value reach the float through FloatField, using the field's offset
 * in the current target. set_Target can swap the object while the field stays the same.
 */
#include "Game/Audio/Toolkit/FilterParameterBinding.h"

#include <cstring>
#include <string>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace Game
{

using quarn::Ref;

namespace
{
Ref<VoicePlayer> BindingPlayer(const Ref<VoicePlayer>& player)
{
    if (OmbraEngine::Object::op_Equality(player, nullptr))
        return AudioToolkitManager::get_DefaultPlayer();
    return player;
}

bool IsPublicInstanceField(const quarn::FieldInfo* field)
{
    const std::uint32_t flags = quarn::ScriptingFieldGetFlags(field);
    // The access level is a value within a group of bits, so it is masked out and compared as a
    // whole. Static is a separate flag: a static field has no place inside the target, so an
    // offset into the object would not reach it.
    const auto access = quarn::FieldFlags(flags) & quarn::FieldFlags::AccessMask;
    return access == quarn::FieldFlags::Public && !quarn::Any(quarn::FieldFlags(flags) & quarn::FieldFlags::Static);
}
}  // namespace

FilterParameterBinding::FilterParameterBinding(Ref<quarn::Object> bound, Ref<quarn::String> fieldName) : target(bound)
{
    BindField(fieldName);
}

FilterParameterBinding::FilterParameterBinding(std::int32_t trackIndex, std::int32_t slot, Ref<quarn::String> fieldName,
                                               Ref<VoicePlayer> player)
{
    Ref<VoicePlayer> resolved = BindingPlayer(player);
    Ref<MixTrack> track = resolved->GetTrack(trackIndex);
    if (!track)
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kBindingNoTrackPrefix) + std::to_string(trackIndex) +
                                       ToolkitTexts::kBindingNoTrackSuffix);
    Ref<AudioFilter> filter = track->get_FilterStack()->GetFilter(slot);
    // Checked here so that an empty slot is reported with its slot and track numbers instead of as
    // the plain null reference BindField would raise.
    if (!filter)
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kBindingNoTrackFilter) + std::to_string(slot) +
                                       ToolkitTexts::kBindingNoTrackFilterTrack + std::to_string(trackIndex));
    target = filter;
    BindField(fieldName);
}

FilterParameterBinding::FilterParameterBinding(std::int32_t slot, Ref<quarn::String> fieldName, Ref<VoicePlayer> player)
{
    Ref<VoicePlayer> resolved = BindingPlayer(player);
    Ref<AudioFilter> filter = resolved->get_FilterStack()->GetFilter(slot);
    if (!filter)
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kBindingNoOutputFilterPrefix) + std::to_string(slot) +
                                       ToolkitTexts::kBindingNoOutputFilterSuffix);
    target = filter;
    BindField(fieldName);
}

void FilterParameterBinding::BindField(const Ref<quarn::String>& fieldName)
{
    if (!target)
        quarn::Throw<quarn::NullReferenceException>();
    const std::string name = fieldName ? fieldName->ToUtf8() : std::string();
    // The search runs from the object's own class up through its parents and stops at the first
    // match, so a derived class's public field wins over one of the same name further up. A
    // non-public match is passed over and the search goes on.
    for (quarn::Class* klass = target->GetClass(); klass && !field; klass = quarn::ScriptingClassGetParent(klass))
    {
        // The iterator remembers the place within one class's field list, so each class starts
        // with a fresh null.
        void* iterator = nullptr;
        while (quarn::FieldInfo* candidate = quarn::ScriptingClassGetFields(klass, &iterator))
            if (IsPublicInstanceField(candidate) && name == quarn::ScriptingFieldGetName(candidate))
            {
                field = candidate;
                break;
            }
    }
    // The field's type is not looked at here: a public field that is not a float binds
    // successfully, and the error comes on the first read or write.
    if (!field)
        quarn::Throw<ToolkitException>(ToolkitTexts::kBindingNoField);
}

void FilterParameterBinding::set_Target(Ref<quarn::Object> value)
{
    // The test is against the class that declares the field, because the stored offset has meaning
    // only there and in classes derived from it. A binding to WaveFolderFilter's threshold
    // therefore refuses a GainClipFilter, although it has a field of that name. Null is accepted,
    // and reading or writing then raises NullReferenceException.
    if (value && !quarn::ScriptingClassIsSubclassOf(value->GetClass(), quarn::ScriptingFieldGetParent(field)))
        quarn::Throw<quarn::ArgumentException>(ToolkitTexts::kBindingWrongTarget);
    target = value;
}

float* FilterParameterBinding::FloatField(bool writing)
{
    if (!target)
        quarn::Throw<quarn::NullReferenceException>();
    // The offset is about to be treated as a float, so any other type must stop here. Writing
    // reports a bad argument, reading a bad cast.
    if (quarn::ScriptingFieldGetType(field)->kind != quarn::TypeKind::R4)
    {
        if (writing)
            quarn::Throw<quarn::ArgumentException>(ToolkitTexts::kBindingNotFloat);
        quarn::Throw<quarn::InvalidCastException>();
    }
    // The cast to the base object comes first so that the offset is counted from the start of the
    // object. The address is worked out on every call because the target may have been replaced.
    auto* bytes = reinterpret_cast<char*>(static_cast<quarn::Object*>(target.Get()));
    return reinterpret_cast<float*>(bytes + quarn::ScriptingFieldGetOffset(field));
}

float FilterParameterBinding::get_Value()
{
    return *FloatField(false);
}

// The float is stored straight into the object without going through its setter, so limits and
// derived values that a setter would apply are not worked out here.
void FilterParameterBinding::set_Value(float value)
{
    *FloatField(true) = value;
}

}  // namespace Game

QUARN_DEFINE(Game::FilterParameterBinding);
