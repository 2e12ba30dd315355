#pragma once
// The stored form of an object reference ("PPtr<" + class name + ">"):
// "m_FileID" ("int", 4 bytes) and "m_PathID" ("SInt64", 8 bytes), both with
// meta flag 1. In memory a reference is one 32-bit instance id.
//
// Each backend converts between the two (TransferObjectReference): under
// kReadWriteFromSerializedFile the id travels as the stored (file id, path id)
// pair; otherwise the id itself is "m_FileID" and "m_PathID" is 0. The
// reference class of the object model calls this from its Transfer:
//
//     template<class TransferFunction>
//     void PPtr<T>::Transfer(TransferFunction& transfer) { TransferObjectReference(m_InstanceID, transfer); }

#include <cstdint>

template <class TransferFunction>
inline void TransferObjectReference(int32_t& instanceID, TransferFunction& transfer)
{
    transfer.TransferObjectReference(instanceID);
}
