#pragma once
// AudioLayerHandle: one layer of the audio engine's music (a group of parts
// switched on and off together), found by its id in the engine's layer list.
//
// Contract: SetActive (value, fade) does nothing when the value is the
// current flag; turning the layer off first runs Deactivate with the fade
// (seconds the layer takes to fall silent; what it does is the subclass's),
// then stores the flag. Turning it on only stores the flag. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioLayerHandle : public quarn::Object
{
public:
    std::int32_t id = 0;
    bool active = false;

    explicit AudioLayerHandle(std::int32_t layerId) : id(layerId) {}

    std::int32_t GetId() { return id; }
    bool IsActive() { return active; }
    void SetActive(bool value, float fade);

    QUARN_CLASS("Game", AudioLayerHandle, quarn::Object);

protected:
    virtual void Deactivate(float fade) {}
};

}  // namespace Game
