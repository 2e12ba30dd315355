#pragma once
// LinkRouter: chooses the slots and lanes of a link's two ends (the link's
// TryRoute asks it); one shared object, made on first use.
//
// Route accepts at once a link with an end that has no position, or whose
// ends coincide. Until the configuration search is in place, every other
// link is accepted with the slots and lanes its ends hold.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Link;

class LinkRouter final : public quarn::Object
{
public:
    static inline quarn::Ref<LinkRouter> instance;

    static quarn::Ref<LinkRouter> GetInstance();

    // Whether the link can be laid with its ends where they are.
    bool Route(quarn::Ref<Link> link);

    QUARN_CLASS("Game", LinkRouter, quarn::Object)
    {
        QUARN_STATIC_FIELD(instance, quarn::FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(Route);
    }
};

}  // namespace Game
