#pragma once
// SoundGraph: one graph of the generative soundtrack, read from JSON. This
// part holds what its parameter values are read through: the graph's named
// variables and the parent graph whose definitions it extends.
//
// Contract:
// - FindVariable looks a name up in the graph, then in its parent, up the
//   chain; null when no graph of the chain defines it (or the graph is
//   null). A child's variable hides a parent's of the same name.
// Main thread only.

#include "Game/Audio/ParamValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SoundGraph final : public quarn::Object
{
public:
    using VariableTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<ParamValue>>;

    quarn::Ref<quarn::String> name;
    quarn::Ref<SoundGraph> parent;
    quarn::Ref<VariableTable> variables;

    SoundGraph() : variables(quarn::New<VariableTable>()) {}

    static quarn::Ref<ParamValue> FindVariable(quarn::Ref<SoundGraph> graph, quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", SoundGraph, quarn::Object)
    {
        QUARN_FIELD(name, quarn::FieldFlags::Private);
        QUARN_FIELD(parent, quarn::FieldFlags::Private);
        QUARN_FIELD(variables, quarn::FieldFlags::Private);
        QUARN_METHOD(FindVariable);
    }
};

}  // namespace Game
