#pragma once
// AudioBehaviour: the common base (class 180, abstract) of the audio
// components, AudioListener and AudioSource. It adds nothing to Behaviour:
// no fields, no operations; it only gives the audio components their place
// in the class tree.

#include "Runtime/ObjectModel/Behaviours/Behaviour.h"

class AudioBehaviour : public Behaviour
{
public:
    OMBRA_OBJECT_CLASS(AudioBehaviour, Behaviour)

    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
