// DSP units: the network's connections, the units of the kit (group bases and
// the output), units made from descriptions, and their calls.

#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
using namespace Internal;

namespace Internal
{
// Maintains the network of DSP units and answers the public DSP calls on it. A link is stored
// twice, in the output's inputs and in the input's outputs, and Connect and Disconnect change both
// lists together. The network must stay free of loops, because WouldCycle walks it recursively;
// Connect does not check this, so its callers must. Units come from CreateKitUnit, whether for the
// kit itself or for System::createDSP, and end in DestroyUnit. Public calls resolve their handle
// under the system's lock, and those that change the network are refused inside the mixer.
Result CreateKitUnit(SystemImpl& system, DspRole role, GroupImpl* group, const char* name, DspImpl** unit)
{
    DspImpl* created = KitNew<DspImpl>();
    if (!created)
        return ERR_MEMORY;
    std::uint32_t generation = 0;
    if (!system.dsps.Add(created, created->index, generation))
    {
        KitDelete(created);
        return ERR_MEMORY;
    }
    created->handle = MakeHandle<DSP>(Kind::DSP, system.slot, created->index, generation);
    // Callbacks receive a pointer to this state, so the handle in it is how they can get back to
    // their own unit.
    created->state.instance = created->handle;
    created->role = role;
    created->group = group;
    std::strncpy(created->name, name, sizeof created->name - 1);
    *unit = created;
    return OK;
}

// Unlinks and frees a unit without joining its neighbours to each other and without calling its
// release callback; DSP::release does both beforehand.
void DestroyUnit(SystemImpl& system, DspImpl& unit)
{
    DisconnectAll(unit, true, true);
    // A group whose head goes away is left with a null head, which getDSPHead reports as a null
    // handle.
    if (unit.headOf && unit.headOf->head == &unit)
        unit.headOf->head = nullptr;
    // Freeing in is enough for both buffers, since out points into the same block.
    KitFree(unit.in, MEMORY_DSP_BUFFER);
    KitFree(unit.parameters, MEMORY_NORMAL);
    system.dsps.Remove(unit.index);
    KitDelete(&unit);
}

// Adds input to output's inputs at the given position, or at the end when the position is negative
// or too large. With three inputs, position 1 inserts before the second and position 5 appends. It
// returns false when memory runs out, with neither list changed.
bool Connect(DspImpl& output, DspImpl& input, int position)
{
    // Space for the back link is secured first, so that once the insert below succeeds the
    // PushBack has its room and the two lists cannot disagree.
    if (!input.outputs.Reserve(input.outputs.Size() + 1))
        return false;
    const std::uint32_t at =
        position < 0 || std::uint32_t(position) > output.inputs.Size() ? output.inputs.Size() : std::uint32_t(position);
    if (!output.inputs.Insert(at, &input))
        return false;
    input.outputs.PushBack(&output);
    return true;
}

// Each side is looked up and erased on its own, so calling this for two units that are not linked
// changes nothing. AdoptGroup needs that, as it may have skipped the link.
void Disconnect(DspImpl& output, DspImpl& input)
{
    const int in = output.inputs.Find(&input);
    const int out = input.outputs.Find(&output);
    if (in >= 0)
        output.inputs.Erase(std::uint32_t(in));
    if (out >= 0)
        input.outputs.Erase(std::uint32_t(out));
}

void DisconnectAll(DspImpl& unit, bool inputs, bool outputs)
{
    // Disconnect shortens the list being walked, so the loop takes the last entry and tests for
    // emptiness again instead of counting.
    while (inputs && !unit.inputs.Empty())
        Disconnect(unit, *unit.inputs[unit.inputs.Size() - 1]);
    while (outputs && !unit.outputs.Empty())
        Disconnect(*unit.outputs[unit.outputs.Size() - 1], unit);
}

// Searches everything below input, depth first, for output. The recursion ends only because
// existing links form no loop, and a unit reachable by several paths is visited once per path.
bool WouldCycle(const DspImpl& output, const DspImpl& input)
{
    // Connecting input below output closes a loop when output is already
    // below input (or is input).
    if (&output == &input)
        return true;
    for (const DspImpl* below : input.inputs)
        if (WouldCycle(output, *below))
            return true;
    return false;
}

// Takes a unit out of the network and closes the gap by linking its inputs to its outputs in its
// place. The unit itself stays alive, with no links.
void Detach(SystemImpl& system, DspImpl& unit)
{
    // Where the unit was: each output and its place among that output's
    // inputs, and the inputs that take its place.
    struct Place
    {
        DspImpl* output;
        int position;
    };
    // Both lists are copied because DisconnectAll empties the originals before the relinking below
    // needs them.
    KitArray<Place> places;
    KitArray<DspImpl*> inputs;
    for (DspImpl* output : unit.outputs)
        places.PushBack(Place{output, output->inputs.Find(&unit)});
    for (DspImpl* input : unit.inputs)
        inputs.PushBack(input);
    if (GroupImpl* group = unit.headOf)
    {
        unit.headOf = nullptr;
        if (group->head == &unit)
        {
            // The next unit down the chain, the first input, becomes the head. A unit whose inputs
            // were cut has nothing below it, so the group falls back to its base.
            group->head = inputs.Empty() ? group->base : inputs[0];
            group->head->headOf = group;
        }
    }
    DisconnectAll(unit, true, true);
    for (const Place& place : places)
    {
        // Successive inputs fill successive positions, which keeps their order. If an output has
        // inputs A, U, B and U has inputs X, Y, then U was at 1, X goes to 1 and Y to 2, giving A,
        // X, Y, B.
        int position = place.position;
        for (DspImpl* input : inputs)
        {
            // An input that already feeds this output is not linked twice, nor is one that would
            // close a loop; skipping it leaves the position for the next one.
            if (place.output->inputs.Find(input) >= 0 || WouldCycle(*place.output, *input))
                continue;
            if (Connect(*place.output, *input, position))
                ++position;
        }
    }
}

// Makes sure the unit's buffers match the current mix size, and returns false if they cannot be
// allocated. The old contents are lost whenever the size changes.
bool EnsureUnitBuffers(SystemImpl& system, DspImpl& unit)
{
    // One buffer holds a whole block for all output channels: 1024 samples in 2 channels need 2048
    // floats.
    const std::uint32_t floats =
        system.bufferLength.load(std::memory_order_relaxed) * std::uint32_t(system.outputChannels);
    if (unit.in && unit.bufferFloats == floats)
        return true;
    KitFree(unit.in, MEMORY_DSP_BUFFER);
    // The fields are cleared before allocating, so after a failure the unit holds no stale
    // pointers and the next call tries again.
    unit.in = unit.out = nullptr;
    unit.bufferFloats = 0;
    // A unit of ours has one buffer; a unit with a read callback two, in one
    // block with a gap, so the two never lie a multiple of 4 KiB apart (copies
    // between such addresses run several times slower on x86).
    const std::size_t total = unit.role == DspRole::User ? 2 * std::size_t(floats) + kBufferGapFloats : floats;
    unit.in = static_cast<float*>(KitAlloc(sizeof(float) * total, MEMORY_DSP_BUFFER));
    if (!unit.in)
        return false;
    // The output buffer starts after the input and the gap. With 2048 floats it begins at float
    // 2048 + kBufferGapFloats and ends exactly where the block does. A kit unit works in place,
    // with out equal to in.
    unit.out = unit.role == DspRole::User ? unit.in + floats + kBufferGapFloats : unit.in;
    unit.bufferFloats = floats;
    // Fresh buffers start as silence instead of whatever the memory held.
    std::memset(unit.in, 0, sizeof(float) * total);
    return true;
}
}  // namespace Internal

namespace
{
// Runs f(system, unit, lock) for a live unit, with the lock held.
template <class F>
Result WithUnit(const DSP* handle, F&& f)
{
    SystemImpl* system = FindSystemOfKind(handle, Kind::DSP);
    if (!system)
        return ERR_INVALID_HANDLE;
    ApiLock lock(*system);
    // The unit is looked up only once the lock is held, so one released after the system was found
    // gives ERR_INVALID_HANDLE instead of a dangling pointer.
    DspImpl* unit = FindDsp(*system, handle);
    if (!unit)
        return ERR_INVALID_HANDLE;
    return f(*system, *unit, lock);
}

// The same for calls that change the network: refused inside the mixer.
template <class F>
Result WithUnitChange(const DSP* handle, F&& f)
{
    return WithUnit(handle, [&](SystemImpl& system, DspImpl& unit, ApiLock& lock) {
        if (lock.InMixer())
            return ERR_DSP_RUNNING;
        return f(system, unit);
    });
}

// Links are plain list entries with no object of their own, so callers who ask for a connection
// get null.
void ConnectionOut(DSPConnection** connection)
{
    if (connection)
        *connection = nullptr;
}
}  // namespace

Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    return Entry(
        "System::createDSP",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            ApiLock lock(*system);
            if (lock.InMixer())
                return ERR_DSP_RUNNING;
            // Everything is checked before anything is allocated. The upper bound on numparameters
            // also keeps the byte count below small, and a description with parameters must supply
            // their table.
            if (!description || !dsp || description->channels < 0 || description->channels > kMaxChannelCount ||
                description->numparameters < 0 || description->numparameters > kMaxDSPParameters ||
                (description->numparameters > 0 && !description->paramdesc))
                return ERR_INVALID_PARAM;
            char name[32];
            std::memcpy(name, description->name, sizeof name);
            // The description's name may fill its array with no terminator, so the copy is ended
            // by force before it is used as a string.
            name[sizeof name - 1] = '\0';
            DspImpl* unit = nullptr;
            Result result = CreateKitUnit(*system, DspRole::User, nullptr, name, &unit);
            if (result != OK)
                return result;
            // The callbacks and settings are copied into the unit, so later calls do not go back
            // to the description.
            unit->version = description->version;
            unit->channels = description->channels;
            unit->create = description->create;
            unit->release = description->release;
            unit->reset = description->reset;
            unit->read = description->read;
            unit->setPosition = description->setposition;
            unit->setParameter = description->setparameter;
            unit->getParameter = description->getparameter;
            unit->userData = description->userdata;
            if (description->numparameters > 0)
            {
                const std::size_t bytes = sizeof(DSPParameterDesc) * std::size_t(description->numparameters);
                unit->parameters = static_cast<DSPParameterDesc*>(KitAlloc(bytes, MEMORY_NORMAL));
                if (!unit->parameters)
                {
                    // No callback has run yet at this point, so destroying the unit is all the
                    // undoing needed.
                    DestroyUnit(*system, *unit);
                    return ERR_MEMORY;
                }
                std::memcpy(unit->parameters, description->paramdesc, bytes);
                // The count is set only once the table exists, because setParameter indexes the
                // table after checking nothing but the count.
                unit->parameterCount = description->numparameters;
            }
            if (unit->create)
            {
                // The create callback runs last, with the lock held, when the unit's handle,
                // parameters and other callbacks are in place. If it fails, its result goes to the
                // caller, the unit is destroyed without its release callback, and *dsp is not
                // written.
                result = unit->create(&unit->state);
                if (result != OK)
                {
                    DestroyUnit(*system, *unit);
                    return result;
                }
            }
            *dsp = unit->handle;
            return OK;
        },
        this, description ? description->name : nullptr);
}

// Works in two locked stages with the stopping of channels between them.
Result DSP::release()
{
    return Entry(
        "DSP::release",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::DSP);
            if (!system)
                return ERR_INVALID_HANDLE;
            // The channels that play the unit end first (with their callbacks).
            KitArray<Channel*> playing;
            {
                // This scope ends before the channels are stopped, so the lock taken here is not
                // held while StopChannel runs.
                ApiLock lock(*system);
                if (lock.InMixer())
                    return ERR_DSP_RUNNING;
                DspImpl* unit = FindDsp(*system, this);
                if (!unit)
                    return ERR_INVALID_HANDLE;
                if (unit->role != DspRole::User)
                    return ERR_BAD_COMMAND;
                // Handles are gathered first and stopped later, so the playing list is not walked
                // while channels are being taken off it.
                for (ChannelImpl* channel = system->firstPlaying; channel; channel = channel->next)
                    if (channel->dsp == unit)
                        playing.PushBack(ChannelHandle(*system, *channel));
            }
            for (Channel* channel : playing)
                StopChannel(*system, channel);
            ApiLock lock(*system);
            // The unit must be looked up again: while the lock was free, an end callback or
            // another thread may have released it, and the earlier pointer would dangle.
            DspImpl* unit = FindDsp(*system, this);
            if (!unit)
                return ERR_INVALID_HANDLE;
            // Ended channels whose end callback is still queued no longer
            // refer to the unit.
            if (system->channels)
                for (int i = 0; i < system->maxChannels; ++i)
                    if (system->channels[i].dsp == unit)
                        system->channels[i].dsp = nullptr;
            // Detach comes before the release callback, so by then the neighbours are joined and
            // the network no longer reaches the unit.
            Detach(*system, *unit);
            Result result = OK;
            if (unit->release)
                result = unit->release(&unit->state);
            // The unit is destroyed even if its release callback failed; the caller gets that
            // result, but the handle is finished either way.
            DestroyUnit(*system, *unit);
            return result;
        },
        this);
}

Result DSP::getSystemObject(System** system)
{
    return Entry(
        "DSP::getSystemObject",
        [&] {
            return WithUnit(this, [&](SystemImpl& owner, DspImpl&, ApiLock&) {
                if (!system)
                    return ERR_INVALID_PARAM;
                *system = owner.handle;
                return OK;
            });
        },
        this);
}

Result DSP::remove()
{
    return Entry(
        "DSP::remove",
        [&] {
            return WithUnitChange(this, [&](SystemImpl& system, DspImpl& unit) {
                // Group bases and the output hold the network together, so only units made by
                // createDSP can be taken out. The unit stays alive and can be added again.
                if (unit.role != DspRole::User)
                    return ERR_BAD_COMMAND;
                Detach(system, unit);
                return OK;
            });
        },
        this);
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    return Entry(
        "DSP::disconnectAll",
        [&] {
            return WithUnitChange(this, [&](SystemImpl&, DspImpl& unit) {
                // Unlike remove, this joins no neighbours: cutting a unit in the middle of a chain
                // silences what lies below it on that path. A group's head pointer is left as it
                // is.
                DisconnectAll(unit, inputs, outputs);
                return OK;
            });
        },
        this, inputs, outputs);
}

Result DSP::addInput(DSP* input, DSPConnection** connection)
{
    return Entry(
        "DSP::addInput",
        [&] {
            return WithUnitChange(this, [&](SystemImpl& system, DspImpl& unit) {
                DspImpl* source = FindDsp(system, input);
                if (!source)
                    return ERR_INVALID_HANDLE;
                // The output unit ends the network and cannot feed another. A second link between
                // the same two units is refused, and WouldCycle also catches a unit given as its
                // own input.
                if (source->role == DspRole::Output || unit.inputs.Find(source) >= 0 || WouldCycle(unit, *source))
                    return ERR_DSP_CONNECTION;
                // The limit holds for both ends, the inputs of this unit and the outputs of the
                // source. Links made internally through Connect do not pass this check.
                if (unit.inputs.Size() >= kMaxDSPConnections || source->outputs.Size() >= kMaxDSPConnections)
                    return ERR_DSP_TOO_MANY_CONNECTIONS;
                // With no position given the source goes after the existing inputs, so earlier
                // indices for getInput stay valid.
                if (!Connect(unit, *source))
                    return ERR_MEMORY;
                ConnectionOut(connection);
                return OK;
            });
        },
        this, input);
}

Result DSP::getNumInputs(int* numinputs)
{
    return Entry(
        "DSP::getNumInputs",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (!numinputs)
                    return ERR_INVALID_PARAM;
                *numinputs = int(unit.inputs.Size());
                return OK;
            });
        },
        this);
}

Result DSP::getNumOutputs(int* numoutputs)
{
    return Entry(
        "DSP::getNumOutputs",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (!numoutputs)
                    return ERR_INVALID_PARAM;
                *numoutputs = int(unit.outputs.Size());
                return OK;
            });
        },
        this);
}

Result DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    return Entry(
        "DSP::getInput",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (index < 0 || std::uint32_t(index) >= unit.inputs.Size())
                    return ERR_INVALID_PARAM;
                // The handle is optional: a caller may pass null just to test whether the index
                // exists.
                if (input)
                    *input = unit.inputs[std::uint32_t(index)]->handle;
                ConnectionOut(inputconnection);
                return OK;
            });
        },
        this, index);
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    return Entry(
        "DSP::getOutput",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (index < 0 || std::uint32_t(index) >= unit.outputs.Size())
                    return ERR_INVALID_PARAM;
                if (output)
                    *output = unit.outputs[std::uint32_t(index)]->handle;
                ConnectionOut(outputconnection);
                return OK;
            });
        },
        this, index);
}

Result DSP::getInfo(char* name, unsigned int* version, int* channels)
{
    return Entry(
        "DSP::getInfo",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                // The whole name field is copied whatever the name's length, so the caller's
                // buffer must be at least as large as DspImpl's name array. Each of the three
                // results may be skipped with null.
                if (name)
                    std::memcpy(name, unit.name, sizeof unit.name);
                if (version)
                    *version = unit.version;
                if (channels)
                    *channels = unit.channels;
                return OK;
            });
        },
        this);
}

Result DSP::setBypass(bool bypass)
{
    return Entry(
        "DSP::setBypass",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                // Only a flag changes and the links stay, so this is allowed inside the mixer,
                // unlike remove.
                unit.bypass = bypass;
                return OK;
            });
        },
        this, bypass);
}

Result DSP::getBypass(bool* bypass)
{
    return Entry(
        "DSP::getBypass",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (!bypass)
                    return ERR_INVALID_PARAM;
                *bypass = unit.bypass;
                return OK;
            });
        },
        this);
}

Result DSP::reset()
{
    return Entry(
        "DSP::reset",
        [&] {
            return WithUnit(
                this, [&](SystemImpl&, DspImpl& unit, ApiLock&) { return unit.reset ? unit.reset(&unit.state) : OK; });
        },
        this);
}

Result DSP::setParameter(int index, float value)
{
    return Entry(
        "DSP::setParameter",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (index < 0 || index >= unit.parameterCount)
                    return ERR_INVALID_PARAM;
                // As with a group's volume, NaN would slip through the clamp below, so it is
                // refused first.
                if (!std::isfinite(value))
                    return ERR_INVALID_FLOAT;
                const DSPParameterDesc& parameter = unit.parameters[index];
                // Values are brought into the parameter's own range. With a range of 10 to 100, 5
                // becomes 10 and 250 becomes 100.
                value = value < parameter.min ? parameter.min : value > parameter.max ? parameter.max : value;
                // The kit keeps no copy of the value; storing it is up to the callback. Without
                // one the value is dropped and the call still returns OK.
                return unit.setParameter ? unit.setParameter(&unit.state, index, value) : OK;
            });
        },
        this, index, value);
}

Result DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    return Entry(
        "DSP::getParameter",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                // The text length matters only when a text buffer is given, so valuestr may be
                // null with a length of 0.
                if (index < 0 || index >= unit.parameterCount || (valuestr && valuestrlen <= 0))
                    return ERR_INVALID_PARAM;
                if (!unit.getParameter)
                    return ERR_UNSUPPORTED;
                // The callback writes to locals, never to the caller's memory, so it gets valid
                // pointers even when the caller wants only the number or only the text. It must
                // keep its text within these 16 bytes.
                float got = 0.0f;
                char text[16] = {};
                const Result result = unit.getParameter(&unit.state, index, &got, text);
                if (result != OK)
                    return result;
                // Ends the text even if the callback filled all 16 bytes, so that the copy below
                // stops in time.
                text[sizeof text - 1] = '\0';
                if (value)
                    *value = got;
                if (valuestr)
                {
                    // Text too long for the caller is cut and still terminated: with a length of
                    // 4, "440.0" arrives as "440".
                    std::strncpy(valuestr, text, std::size_t(valuestrlen) - 1);
                    valuestr[valuestrlen - 1] = '\0';
                }
                return OK;
            });
        },
        this, index);
}

Result DSP::getNumParameters(int* numparams)
{
    return Entry(
        "DSP::getNumParameters",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (!numparams)
                    return ERR_INVALID_PARAM;
                *numparams = unit.parameterCount;
                return OK;
            });
        },
        this);
}

Result DSP::setUserData(void* userdata)
{
    return Entry(
        "DSP::setUserData",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                // Replaces the pointer that createDSP took from the description; the old one is
                // not freed.
                unit.userData = userdata;
                return OK;
            });
        },
        this);
}

Result DSP::getUserData(void** userdata)
{
    return Entry(
        "DSP::getUserData",
        [&] {
            return WithUnit(this, [&](SystemImpl&, DspImpl& unit, ApiLock&) {
                if (!userdata)
                    return ERR_INVALID_PARAM;
                *userdata = unit.userData;
                return OK;
            });
        },
        this);
}
}  // namespace AudioKit
