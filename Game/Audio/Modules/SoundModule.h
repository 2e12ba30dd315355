#pragma once
// SoundModule: the base of the generative soundtrack's modules. A module is
// attached to the context it plays in (a MusicContext, or any owner), is
// triggered once per step of its clock (a pulse's step: its PulseInfo is the
// clock node, the node one level up is the latest info of the pulse's
// parent), collects the posted events its filter matches since its last
// collection, and plays through ModuleVoices.
//
// Contract:
// - Attach stores the context and switches the module's listeners on;
//   Detach clears the context and switches them off. Those are the only
//   places where a module's listeners come and go.
// - Trigger stores the player, the clock node, the step time and the value;
//   the step index is the parent's position x the node's step count + the
//   node's position (a pulse without parent counts as position 0 of one).
//   A step that starts earlier than the audio clock + one DSP buffer is
//   skipped: the voice player would refuse every start in it. Pulses hand
//   their steps out up to the scheduling latency ahead, so every step a
//   pulse fires on time is heard. A null node raises NullReferenceException.
// - CollectEvents (limit): the director's recent events from nextSerial on
//   that match the filter and belong to the context's world (an event of no
//   world, or a module without context, takes them all); with a limit above
//   0 only the oldest `limit` are taken, the rest are offered again next
//   time. True when the module's event list is not empty.
// - GetSampleName (index, offset): null without a MusicContext or for an
//   index that stays below 0 after -1 became the filter's line; the name of
//   the index in the table its name kind picks; with an offset the final
//   digit d becomes the decimal text of d + offset (a name ending in no
//   digit is returned unchanged).
// - MapCurve (x): low below 0.001, else low + (high - low) x^2. A missing
//   curve raises NullReferenceException, a shorter one IndexOutOfRange.
// - GetSpeedValue: SpeedValues at 3 for the fast setting, 2 for fast
//   paused, 1 for normal, 0 otherwise.
// - MapStationLoad: the curve of the station's load, 0 with nobody waiting
//   (or a capacity of 0 or less), 1 once it overflows, else waiting /
//   capacity times max(that, 0.8571429); divided by its lines (at least 1).
//   MapTrainLoad: the curve of the seats filled (0 with nobody aboard or no
//   seats) plus vehicleOffset per vehicle after the lead, clamped to 0..1.
// - CountSpecialLinks: the Pending and Built links of the context world's
//   lines; 0 without a world.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/Modules/MusicContext.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Simulation/Trains/Train.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SoundModule : public quarn::Object
{
public:
    using Events = quarn::List<quarn::Ref<GameEvent>>;

    SoundModule();
    explicit SoundModule(const EventPattern& pattern);
    SoundModule(const EventPattern& pattern, quarn::Ref<quarn::Object> parameterObject, float level);

    void Attach(quarn::Ref<quarn::Object> newContext);
    void Detach();
    void Trigger(quarn::Ref<OmbraEngine::Object> stepPlayer, quarn::Ref<PulseInfo> node, double value);
    bool CollectEvents(std::int32_t limit);
    // The filter's line (-1: any line).
    std::int32_t GetLineFilter() { return filter.lineIndex; }
    quarn::Ref<quarn::String> GetSampleName(std::int32_t index, std::int32_t offset);
    // The name with its final digit d written as d + offset (unchanged for
    // offset 0, null, or a name ending in no digit).
    static quarn::Ref<quarn::String> RaiseFinalDigit(quarn::Ref<quarn::String> name, std::int32_t offset);
    // The context's world; null without a MusicContext.
    quarn::Ref<WorldController> GetWorld();
    float MapCurve(float x);
    float MapStationLoad(quarn::Ref<Station> station);
    float MapTrainLoad(quarn::Ref<Train> train);
    std::int32_t CountSpecialLinks();
    static float GetSpeedValue();
    float GetJitteredValue();
    void AssignRandomVariant();

    // What a module does on its step (the stored step time and player).
    virtual void OnStep() {}
    // Registers (true) or removes (false) the module's own listeners.
    virtual void SetListening(bool listening) {}
    // At the start of playback and when its graph resets.
    virtual void Reset() {}

    quarn::Ref<quarn::Object> get_Context() const { return context; }
    // The context as a MusicContext, or null.
    MusicContext* GetMusicContext() const { return quarn::AsInterface<MusicContext>(context); }
    quarn::Ref<OmbraEngine::Object> get_Player() const { return player; }
    quarn::Ref<PulseInfo> get_ClockNode() const { return clockNode; }
    double get_StepTime() const { return stepTime; }
    double get_StepValue() const { return stepValue; }
    std::int32_t get_StepIndex() const { return stepIndex; }
    quarn::Ref<Events> get_Events() const { return events; }
    const EventPattern& get_Filter() const { return filter; }

    quarn::Ref<quarn::Array<float>> get_Curve() const { return curve; }
    void set_Curve(quarn::Ref<quarn::Array<float>> value) { curve = value; }
    float get_VehicleOffset() const { return vehicleOffset; }
    void set_VehicleOffset(float value) { vehicleOffset = value; }
    float get_Volume() const { return volume; }
    void set_Volume(float value) { volume = value; }
    float get_BaseValue() const { return baseValue; }
    void set_BaseValue(float value) { baseValue = value; }
    float get_JitterRange() const { return jitterRange; }
    void set_JitterRange(float value) { jitterRange = value; }

    // Set by the module factory while it builds modules.
    static quarn::Ref<quarn::Array<float>> GetSpeedValues() { return SpeedValues; }
    static void SetSpeedValues(quarn::Ref<quarn::Array<float>> values) { SpeedValues = values; }
    static std::int32_t GetSharedIndex() { return SharedIndex; }
    static void SetSharedIndex(std::int32_t value) { SharedIndex = value; }
    static quarn::Ref<quarn::Array<std::int32_t>> GetVariantTable() { return VariantTable; }
    static void SetVariantTable(quarn::Ref<quarn::Array<std::int32_t>> table) { VariantTable = table; }

    quarn::Ref<quarn::Object> context;
    double stepValue = 0.0;
    quarn::Ref<OmbraEngine::Object> player;
    quarn::Ref<PulseInfo> clockNode;
    quarn::Ref<PulseInfo> parentNode;
    std::int32_t stepIndex = 0;
    double stepTime = 0.0;
    quarn::Ref<Events> events;
    std::int32_t nextSerial = 0;
    EventPattern filter;
    quarn::Ref<quarn::Array<float>> curve;
    float vehicleOffset = 0.0f;
    float volume = 1.0f;
    float fixedPan = -1.0f;
    float baseValue = 1.0f;
    float jitterRange = 0.0f;
    quarn::Ref<quarn::Object> parameter;

    static inline quarn::Ref<quarn::Array<float>> SpeedValues;
    static inline std::int32_t SharedIndex = -1;
    static inline quarn::Ref<quarn::Array<std::int32_t>> VariantTable;

    QUARN_CLASS("Game", SoundModule, quarn::Object)
    {
        using quarn::MethodFlags;
        QUARN_FIELD(context);
        QUARN_FIELD(stepValue);
        QUARN_FIELD(player);
        QUARN_FIELD(clockNode);
        QUARN_FIELD(parentNode);
        QUARN_FIELD(stepIndex);
        QUARN_FIELD(stepTime);
        QUARN_FIELD(events);
        QUARN_FIELD(nextSerial);
        QUARN_FIELD(filter);
        QUARN_FIELD(curve);
        QUARN_FIELD(vehicleOffset);
        QUARN_FIELD(volume);
        QUARN_FIELD(fixedPan);
        QUARN_FIELD(baseValue);
        QUARN_FIELD(jitterRange);
        QUARN_FIELD(parameter);
        QUARN_STATIC_FIELD(SpeedValues);
        QUARN_STATIC_FIELD(SharedIndex);
        QUARN_STATIC_FIELD(VariantTable);
        QUARN_METHOD(Attach);
        QUARN_METHOD(Detach);
        QUARN_METHOD(Trigger);
        QUARN_METHOD(CollectEvents);
        QUARN_METHOD(GetLineFilter);
        QUARN_METHOD(GetSampleName);
        QUARN_METHOD(RaiseFinalDigit);
        QUARN_METHOD(MapCurve);
        QUARN_METHOD(MapStationLoad);
        QUARN_METHOD(MapTrainLoad);
        QUARN_METHOD(CountSpecialLinks);
        QUARN_METHOD(GetSpeedValue);
        QUARN_METHOD(GetJitteredValue);
        QUARN_METHOD(AssignRandomVariant);
        QUARN_METHOD(OnStep, MethodFlags::Virtual);
        QUARN_METHOD(SetListening, MethodFlags::Virtual);
        QUARN_METHOD(Reset, MethodFlags::Virtual);
        QUARN_METHOD(get_Context);
        QUARN_METHOD(get_Player);
        QUARN_METHOD(get_ClockNode);
        QUARN_METHOD(get_StepTime);
        QUARN_METHOD(get_StepValue);
        QUARN_METHOD(get_StepIndex);
        QUARN_METHOD(get_Curve);
        QUARN_METHOD(set_Curve);
        QUARN_METHOD(get_VehicleOffset);
        QUARN_METHOD(set_VehicleOffset);
        QUARN_METHOD(get_Volume);
        QUARN_METHOD(set_Volume);
        QUARN_METHOD(get_BaseValue);
        QUARN_METHOD(set_BaseValue);
        QUARN_METHOD(get_JitterRange);
        QUARN_METHOD(set_JitterRange);
        QUARN_METHOD(GetSpeedValues);
        QUARN_METHOD(SetSpeedValues);
        QUARN_METHOD(GetSharedIndex);
        QUARN_METHOD(SetSharedIndex);
        QUARN_METHOD(GetVariantTable);
        QUARN_METHOD(SetVariantTable);
    }
};

}  // namespace Game
