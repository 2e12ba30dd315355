/*
 * Binds the abstract class AudioBehaviour to the object model, nothing more.
 */
#include "Runtime/Audio/AudioBehaviour.h"

OMBRA_BIND_ABSTRACT_OBJECT_CLASS(AudioBehaviour, nullptr, nullptr, nullptr);
