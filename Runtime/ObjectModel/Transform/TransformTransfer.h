#pragma once
// The stored form of Transform: its Transfer, for the units that instantiate
// it against the transfer backends (Runtime/Persistence/ObjectModelTransfers/).
//
// Fields after those of Ombra::Component, in order:
//   "m_LocalRotation"  Quaternionf  x, y, z, w
//   "m_LocalPosition"  Vector3f     x, y, z
//   "m_LocalScale"     Vector3f     x, y, z
//   "m_Children"       vector of PPtr<Transform>  meta flags 0x41
//   "m_Father"         PPtr<Transform>            meta flag 0x1
// The binary image has no padding: ten floats, the child count, one
// (file id, path id) pair per child, the father's pair.
//
// Contract:
// - Writing first copies the hierarchy entry (when there is one) into the
//   stored copies, so the image always holds the live local values.
// - Reading fills only the stored copies and the links; the hierarchy is
//   built from them at the wake-up that follows, after CheckConsistency.
// - When copying objects (kIsCopyingObject) the links are left out of every
//   backend: a clone keeps the father and children the cloner gave it.

#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsWriting())
        RefreshStoredCopiesFromEntry();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");
    if (transfer.GetFlags() & kIsCopyingObject)
        return;

    // The links as references; starting from the current links keeps them
    // when a checked read finds no stored field.
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    children.resize_initialized(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children[i] = PPtr<Transform>(m_Children[i]);
    PPtr<Transform> father(m_Father);

    transfer.Transfer(children, "m_Children", kHideInEditorMask | kStrongPPtrMask);
    transfer.Transfer(father, "m_Father", kHideInEditorMask);

    if (transfer.IsReading())
    {
        SerializeContainerResize(m_Children, children.size(), transfer.GetMemoryLabel());
        for (size_t i = 0; i < children.size(); ++i)
            m_Children[i] = children[i].ResolveForTransfer(transfer);
        m_Father = father.ResolveForTransfer(transfer);
    }
    else if (transfer.IsRemapPPtrTransfer())
    {
        // Only references the remapping changed are looked up again.
        for (size_t i = 0; i < children.size(); ++i)
        {
            if (children[i] != PPtr<Transform>(m_Children[i]))
                m_Children[i] = children[i].Resolve();
        }
        if (father != PPtr<Transform>(m_Father))
            m_Father = father.Resolve();
    }
}
