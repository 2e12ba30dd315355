/*
 * Guards the binding of event calls and runs an event's call list. The detail checks raise before
 * a delegate is bound or invoked, while MayInvoke decides at each invocation whether a bound
 * target may still be called. Changes to the stored calls only set a flag, and the next Invoke
 * merges both source lists into the one it walks.
 */
#include "ScriptingApi/Events/EventCalls.h"

namespace OmbraEngine::Events
{

namespace detail
{

void CheckCallTarget(const quarn::Ref<quarn::Object>& target, const quarn::MethodInfo* method)
{
    if (!target)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: target");
    if (method == nullptr)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: method");
}

void CheckListenerArity(const quarn::MethodInfo* method, std::size_t parameterCount)
{
    // Types are not compared here, only the count and that the method is an instance one, since
    // the bound listener passes its target as the receiver.
    if (quarn::ScriptingMethodGetParamCount(method) != parameterCount || !quarn::ScriptingMethodIsInstance(method))
        quarn::Throw<quarn::ArgumentException>("method arguments are incompatible");
}

void RaiseArgumentCountMismatch()
{
    quarn::Throw<quarn::ArgumentException>("Passed argument 'args' is invalid size.");
}

}  // namespace detail

bool EventCallBase::MayInvoke(quarn::Ref<quarn::DelegateBase> listener)
{
    quarn::Ref<quarn::Object> target = listener->get_Target();
    if (!target)
        return true;
    quarn::Ref<OmbraEngine::Object> engineObject = quarn::As<OmbraEngine::Object>(target);
    if (!engineObject)
        return true;
    // A destroyed engine object compares equal to null: its call is skipped.
    return OmbraEngine::Object::op_Inequality(engineObject, nullptr);
}

void EventCallList::AddSerializedCall(quarn::Ref<EventCallBase> call)
{
    m_SerializedCalls->Add(call);
    m_NeedsUpdate = true;
}

void EventCallList::ClearSerializedCalls()
{
    m_SerializedCalls->Clear();
    m_NeedsUpdate = true;
}

void EventCallList::Invoke(quarn::Ref<ArgumentArray> args)
{
    // Adding or clearing stored calls leaves the executing list alone until the next Invoke, so a
    // running invocation keeps its calls unless a nested Invoke refills the list.
    if (m_NeedsUpdate)
    {
        m_ExecutingCalls->Clear();
        for (std::int32_t i = 0; i < m_SerializedCalls->get_Count(); ++i)
            m_ExecutingCalls->Add(m_SerializedCalls->get_Item(i));
        for (std::int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
            m_ExecutingCalls->Add(m_RuntimeCalls->get_Item(i));
        // Reset before any listener runs, so a change made by a listener sets it again and is
        // picked up by the next invocation.
        m_NeedsUpdate = false;
    }
    // The count is read again before each step: a listener may change the list.
    for (std::int32_t i = 0; i < m_ExecutingCalls->get_Count(); ++i)
        m_ExecutingCalls->get_Item(i)->Invoke(args);
}

}  // namespace OmbraEngine::Events

QUARN_DEFINE(OmbraEngine::Events::EventCallBase);
QUARN_DEFINE(OmbraEngine::Events::EventCallList);
