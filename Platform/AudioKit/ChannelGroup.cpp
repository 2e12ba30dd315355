// Channel groups: the tree, their chains of units, volumes and queries.

#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
using namespace Internal;

namespace Internal
{
// Keeps the tree of channel groups in step with the network of DSP units that carries their sound.
// A group has a chain of units running from its head down to its base, and a child's head feeds
// its parent's base, so moving a group means relinking units as well as pointers. Public calls
// pass through Entry and WithGroup, which resolves the handle under the system's lock; calls that
// alter the tree or a chain use WithGroupChange, which refuses them inside the mixer. Chain edits
// must update group.head and the head unit's headOf together, since Detach and DestroyUnit rely on
// both.
Result CreateGroup(SystemImpl& system, const char* name, bool master, GroupImpl** group)
{
    GroupImpl* created = KitNew<GroupImpl>();
    if (!created)
        return ERR_MEMORY;
    const std::size_t length = std::strlen(name);
    created->name = static_cast<char*>(KitAlloc(length + 1, MEMORY_NORMAL));
    std::uint32_t generation = 0;
    // The name is tested first, so when its allocation fails the group was never entered in
    // system.groups and this branch has no entry to remove.
    if (!created->name || !system.groups.Add(created, created->index, generation))
    {
        KitFree(created->name, MEMORY_NORMAL);
        KitDelete(created);
        return ERR_MEMORY;
    }
    std::memcpy(created->name, name, length + 1);
    created->handle = MakeHandle<ChannelGroup>(Kind::Group, system.slot, created->index, generation);
    created->master = master;
    // The base unit comes last because it is given the group and its name; CreateKitUnit cleans up
    // after itself on failure, so only the group's own pieces are undone below.
    const Result result = CreateKitUnit(system, DspRole::GroupBase, created, name, &created->base);
    if (result != OK)
    {
        system.groups.Remove(created->index);
        KitFree(created->name, MEMORY_NORMAL);
        KitDelete(created);
        return result;
    }
    // A new group's chain is one unit long: the base is both its top and its bottom until addDSP
    // puts something above it.
    created->head = created->base;
    created->base->headOf = created;
    *group = created;
    return OK;
}

Result AdoptGroup(SystemImpl& system, GroupImpl& parent, GroupImpl& child)
{
    // Returning early also keeps the child's index among its siblings, which getGroup exposes.
    if (child.parent == &parent)
        return OK;
    // Room is made before the old parent is touched, so a shortage here leaves the child where it
    // was, and the later PushBack already has its space.
    if (!parent.children.Reserve(parent.children.Size() + 1))
        return ERR_MEMORY;
    if (child.parent)
    {
        const int at = child.parent->children.Find(&child);
        if (at >= 0)
            child.parent->children.Erase(std::uint32_t(at));
        // The link between two groups runs from the parent's base to the child's head, not to the
        // child's base, so the units in the child's chain stay in the signal path.
        Disconnect(*child.parent->base, *child.head);
    }
    child.parent = &parent;
    parent.children.PushBack(&child);
    // If the parent's base already lies below the child's head, through links made with
    // DSP::addInput, the units are not joined but the tree link stands and the result is OK.
    if (!WouldCycle(*parent.base, *child.head) && !Connect(*parent.base, *child.head))
        return ERR_MEMORY;
    return OK;
}

// Takes a group apart and frees it. It moves neither children nor channels to another group;
// ChannelGroup::release does that first.
void DestroyGroup(SystemImpl& system, GroupImpl& group)
{
    // The units in its chain stay, disconnected, for whoever made them.
    DspImpl* unit = group.head;
    // Follows the first input from the head, the link addDSP makes to the old head, and stops at
    // the base. With head B above A above the base, B and then A are cut loose.
    while (unit && unit != group.base)
    {
        // The next unit must be read before DisconnectAll, which empties the inputs it is found
        // in.
        DspImpl* below = unit->inputs.Empty() ? nullptr : unit->inputs[0];
        unit->headOf = nullptr;
        DisconnectAll(*unit, true, true);
        unit = below;
    }
    if (group.parent)
    {
        const int at = group.parent->children.Find(&group);
        if (at >= 0)
            group.parent->children.Erase(std::uint32_t(at));
    }
    // Children still listed lose their parent pointer, which would otherwise refer to freed
    // memory.
    for (GroupImpl* child : group.children)
        child->parent = nullptr;
    // The base is destroyed before the group because DestroyUnit may write to the group through
    // headOf.
    if (group.base)
        DestroyUnit(system, *group.base);
    system.groups.Remove(group.index);
    KitFree(group.name, MEMORY_NORMAL);
    KitDelete(&group);
}
}  // namespace Internal

namespace
{
// Runs f on the group behind a handle with the lock held. The system is found before the lock and
// the group after it, so a group released in between gives ERR_INVALID_HANDLE. The lock is passed
// on so that f can ask whether it runs in the mixer.
template <class F>
Result WithGroup(const ChannelGroup* handle, F&& f)
{
    SystemImpl* system = FindSystemOfKind(handle, Kind::Group);
    if (!system)
        return ERR_INVALID_HANDLE;
    ApiLock lock(*system);
    GroupImpl* group = FindGroup(*system, handle);
    if (!group)
        return ERR_INVALID_HANDLE;
    return f(*system, *group, lock);
}

template <class F>
Result WithGroupChange(const ChannelGroup* handle, F&& f)
{
    // The mixer test is made with the lock held, before f can touch the tree or the chain.
    return WithGroup(handle, [&](SystemImpl& system, GroupImpl& group, ApiLock& lock) {
        if (lock.InMixer())
            return ERR_DSP_RUNNING;
        return f(system, group);
    });
}

// Climbs from group to the root looking for candidate. With B inside A, asking about A from B
// visits B, then A, and returns true, so A cannot be added to B. A null group gives false.
bool IsAncestorOrSelf(const GroupImpl& candidate, const GroupImpl* group)
{
    for (; group; group = group->parent)
        if (group == &candidate)
            return true;
    return false;
}
}  // namespace

Result ChannelGroup::release()
{
    return Entry(
        "ChannelGroup::release",
        [&] {
            return WithGroupChange(this, [&](SystemImpl& system, GroupImpl& group) {
                if (group.master)
                    return ERR_BAD_COMMAND;
                GroupImpl* master = system.master;
                // Children and channels go to the master group (while there is one).
                while (!group.children.Empty())
                {
                    // The first child is taken each time because both branches below remove it
                    // from the list. If adoption fails midway the group stays alive, and the
                    // children moved so far remain under the master group.
                    GroupImpl* child = group.children[0];
                    if (master)
                    {
                        if (AdoptGroup(system, *master, *child) != OK)
                            return ERR_MEMORY;
                    }
                    else
                    {
                        Disconnect(*group.base, *child->head);
                        child->parent = nullptr;
                        group.children.Erase(0);
                    }
                }
                // The whole channel array is scanned, not just the playing list, so that no
                // channel keeps a pointer to the group about to be freed. Without a master group
                // the pointer becomes null.
                if (system.channels)
                    for (int i = 0; i < system.maxChannels; ++i)
                        if (system.channels[i].group == &group)
                            system.channels[i].group = master;
                if (group.parent)
                    Disconnect(*group.parent->base, *group.head);
                DestroyGroup(system, group);
                return OK;
            });
        },
        this);
}

Result ChannelGroup::getSystemObject(System** system)
{
    return Entry(
        "ChannelGroup::getSystemObject",
        [&] {
            return WithGroup(this, [&](SystemImpl& owner, GroupImpl&, ApiLock&) {
                if (!system)
                    return ERR_INVALID_PARAM;
                *system = owner.handle;
                return OK;
            });
        },
        this);
}

Result ChannelGroup::addGroup(ChannelGroup* child)
{
    return Entry(
        "ChannelGroup::addGroup",
        [&] {
            return WithGroupChange(this, [&](SystemImpl& system, GroupImpl& group) {
                GroupImpl* adopted = FindGroup(system, child);
                if (!adopted)
                    return ERR_INVALID_HANDLE;
                // The master group stays at the root, and putting a group under itself or one of
                // its descendants would make the parent links circular, so IsAncestorOrSelf would
                // never end.
                if (adopted->master || IsAncestorOrSelf(*adopted, &group))
                    return ERR_INVALID_PARAM;
                return AdoptGroup(system, group, *adopted);
            });
        },
        this, child);
}

Result ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    return Entry(
        "ChannelGroup::getParentGroup",
        [&] {
            // A group with no parent is not an error: the caller gets OK and a null handle.
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                if (!parent)
                    return ERR_INVALID_PARAM;
                *parent = group.parent ? group.parent->handle : nullptr;
                return OK;
            });
        },
        this);
}

Result ChannelGroup::getNumGroups(int* numgroups)
{
    return Entry(
        "ChannelGroup::getNumGroups",
        [&] {
            // Counts direct children only; groups further down are reached through getGroup.
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                if (!numgroups)
                    return ERR_INVALID_PARAM;
                *numgroups = int(group.children.Size());
                return OK;
            });
        },
        this);
}

Result ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    return Entry(
        "ChannelGroup::getGroup",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                // The negative test must precede the cast, which would turn -1 into a huge
                // unsigned index.
                if (!child || index < 0 || std::uint32_t(index) >= group.children.Size())
                    return ERR_INVALID_PARAM;
                *child = group.children[std::uint32_t(index)]->handle;
                return OK;
            });
        },
        this, index);
}

Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    return Entry(
        "ChannelGroup::addDSP",
        [&] {
            return WithGroupChange(this, [&](SystemImpl& system, GroupImpl& group) {
                DspImpl* unit = FindDsp(system, dsp);
                if (!unit)
                    return ERR_INVALID_HANDLE;
                if (unit->role != DspRole::User)
                    return ERR_BAD_COMMAND;
                if (group.head == unit)
                    return OK;
                // The unit may already sit elsewhere, even lower in this same chain. Detach closes
                // the gap it leaves and empties its lists, so the old head becomes its first
                // input, as DestroyGroup's walk expects.
                Detach(system, *unit);
                DspImpl& head = *group.head;
                // Reserving before the links change lets a shortage fail while the old head is
                // still connected.
                if (!unit->inputs.Reserve(1) || !unit->outputs.Reserve(head.outputs.Size()))
                    return ERR_MEMORY;
                // The unit takes the head's place in each of its outputs, and
                // the old head becomes its input.
                while (!head.outputs.Empty())
                {
                    DspImpl& output = *head.outputs[0];
                    // The index is read before Disconnect erases it. If the head was input 2 of
                    // its output, the unit goes in at 2 and the other inputs keep their order.
                    const int position = output.inputs.Find(&head);
                    Disconnect(output, head);
                    if (!Connect(output, *unit, position))
                        return ERR_MEMORY;
                }
                if (!Connect(*unit, head))
                    return ERR_MEMORY;
                // Only the top unit of a chain carries headOf, so the mark moves from the old head
                // to the new one together with group.head.
                head.headOf = nullptr;
                unit->headOf = &group;
                group.head = unit;
                if (connection)
                    *connection = nullptr;
                return OK;
            });
        },
        this, dsp);
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    return Entry(
        "ChannelGroup::getDSPHead",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                if (!dsp)
                    return ERR_INVALID_PARAM;
                *dsp = group.head ? group.head->handle : nullptr;
                return OK;
            });
        },
        this);
}

Result ChannelGroup::setVolume(float volume)
{
    return Entry(
        "ChannelGroup::setVolume",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                // NaN must be refused here because it fails both comparisons of the clamp below
                // and would be stored as the volume.
                if (!std::isfinite(volume))
                    return ERR_INVALID_FLOAT;
                // Out-of-range volumes are clamped, not rejected: -0.5 is stored as 0 and 1.7 as
                // 1, which getVolume then reports.
                group.volume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
                return OK;
            });
        },
        this, volume);
}

Result ChannelGroup::getVolume(float* volume)
{
    return Entry(
        "ChannelGroup::getVolume",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                if (!volume)
                    return ERR_INVALID_PARAM;
                *volume = group.volume;
                return OK;
            });
        },
        this);
}

Result ChannelGroup::getName(char* name, int namelen)
{
    return Entry(
        "ChannelGroup::getName",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                if (!name || namelen <= 0)
                    return ERR_INVALID_PARAM;
                // A long name is cut to fit, and the last byte is set separately because strncpy
                // adds no terminator when it cuts. With namelen 4, "music" comes back as "mus".
                std::strncpy(name, group.name, std::size_t(namelen) - 1);
                name[namelen - 1] = '\0';
                return OK;
            });
        },
        this, namelen);
}

Result ChannelGroup::getNumChannels(int* numchannels)
{
    return Entry(
        "ChannelGroup::getNumChannels",
        [&] {
            return WithGroup(this, [&](SystemImpl& system, GroupImpl& group, ApiLock&) {
                if (!numchannels)
                    return ERR_INVALID_PARAM;
                int count = 0;
                // Only playing channels placed directly in this group count; those in child groups
                // do not.
                for (ChannelImpl* channel = system.firstPlaying; channel; channel = channel->next)
                    count += channel->group == &group;
                *numchannels = count;
                return OK;
            });
        },
        this);
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    return Entry(
        "ChannelGroup::getChannel",
        [&] {
            return WithGroup(this, [&](SystemImpl& system, GroupImpl& group, ApiLock&) {
                if (!channel || index < 0)
                    return ERR_INVALID_PARAM;
                int seen = 0;
                for (ChannelImpl* playing = system.firstPlaying; playing; playing = playing->next)
                {
                    if (playing->group != &group)
                        continue;
                    // The index counts matching channels only. If the playing list belongs to
                    // groups G, H, G, index 1 of G is the third entry. Indices can shift as
                    // channels start and end, so they are no lasting identity.
                    if (seen++ == index)
                    {
                        *channel = ChannelHandle(system, *playing);
                        return OK;
                    }
                }
                return ERR_INVALID_PARAM;
            });
        },
        this, index);
}

Result ChannelGroup::setUserData(void* userdata)
{
    return Entry(
        "ChannelGroup::setUserData",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                // The pointer is only kept for getUserData; nothing here reads or frees what it
                // points to.
                group.userData = userdata;
                return OK;
            });
        },
        this);
}

Result ChannelGroup::getUserData(void** userdata)
{
    return Entry(
        "ChannelGroup::getUserData",
        [&] {
            return WithGroup(this, [&](SystemImpl&, GroupImpl& group, ApiLock&) {
                if (!userdata)
                    return ERR_INVALID_PARAM;
                *userdata = group.userData;
                return OK;
            });
        },
        this);
}
}  // namespace AudioKit
