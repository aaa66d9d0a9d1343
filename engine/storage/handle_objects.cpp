/*
 * Hands out numbered handles for objects and finds the objects by them. A bit set records which
 * handles are in use, a growing array holds the pointers, and each object carries its own handle,
 * so adding and removing change all three together. With lockable objects there is also one lock
 * word per handle. Objects still present at destruction are deleted.
 */
#include "engine/storage/handle_objects.h"

#include <stdexcept>
#include <string>

namespace corvane {

// The pointer array grows in steps of a sixteenth of the maximum, at least 1: a maximum of 1000
// gives 62, a maximum of 10 gives 1.
THandleObjects::THandleObjects(uint32_t maximum_size, bool objects_are_lockable)
    : FLockableObjects(objects_are_lockable),
      FObjectExpandCount(maximum_size / 16 > 0 ? maximum_size / 16 : 1) {
  FHandles.SetBitCount(maximum_size);
  // One more than the maximum, because handles start at 1 and index the array directly.
  if (FLockableObjects) FObjectLocks = std::make_unique<TLockWord[]>(size_t(maximum_size) + 1);
}

THandleObjects::~THandleObjects() { FreeObjects(); }

bool THandleObjects::InRange(int32_t handle) const {
  return handle > 0 && uint32_t(handle) <= FHandles.BitCount();
}

void THandleObjects::EnsureSlot(uint32_t index) {
  if (index >= FObjectCapacity) {
    uint64_t wanted = uint64_t(index) + 1;
    // Rounds up to a whole step: with steps of 62, index 70 needs 71 slots and gets 124.
    wanted = (wanted + FObjectExpandCount - 1) / FObjectExpandCount * FObjectExpandCount;
    FObjects.resize(wanted, nullptr);
    FObjectCapacity = static_cast<uint32_t>(wanted);
  }
  if (index + 1 > FNumObjects) FNumObjects = index + 1;
}

void THandleObjects::Store(uint32_t handle, THandleObject* value) {
  EnsureSlot(handle);
  FHandles.SetBit(handle);
  FObjects[handle] = value;
}

void THandleObjects::Empty(uint32_t handle) {
  FHandles.ClearBit(handle);
  if (handle < FObjectCapacity) FObjects[handle] = nullptr;
}

void THandleObjects::AddObject(THandleObject* value, bool acquire_lock) {
  uint32_t handle = 0;
  if (!FHandles.NextBitClear(handle))
    throw std::runtime_error("Handle objects container capacity (" +
                             std::to_string(FHandles.BitCount()) + ") exceeded");
  Store(handle, value);
  value->FHandle = static_cast<int32_t>(handle);
  // One try without waiting. If it fails, the slot and the object's handle are undone before the
  // throw, so the object is left unregistered.
  if (acquire_lock && FLockableObjects && !TryWriteLockCounter(FObjectLocks[handle], 1, 0)) {
    Empty(handle);
    value->FHandle = 0;
    throw std::runtime_error("Cannot lock new handle object (" + std::to_string(handle) + ")");
  }
}

bool THandleObjects::RemoveObject(THandleObject* value, bool release_lock) {
  int32_t handle = value->FHandle;
  if (handle == 0) return false;
  bool used = InRange(handle) && FHandles.BitSet(uint32_t(handle));
  if (used) {
    Empty(uint32_t(handle));
    // While FreeObjects runs, a destructor may remove further objects; their lock words are then
    // left alone.
    if (release_lock && FLockableObjects && !FFreeing) WriteUnlockCounter(FObjectLocks[handle]);
  }
  value->FHandle = 0;
  return used;
}

// Puts the object in the slot of the handle it already carries. ClearObject leaves that handle in
// the object, so the two can take an object out and put it back under the same number; neither
// touches the lock.
void THandleObjects::SetObject(THandleObject* value) {
  if (InRange(value->FHandle)) Store(uint32_t(value->FHandle), value);
}

void THandleObjects::ClearObject(THandleObject* value) {
  if (InRange(value->FHandle)) Empty(uint32_t(value->FHandle));
}

bool THandleObjects::ObjectExists(int32_t handle) const {
  return InRange(handle) && FHandles.BitSet(uint32_t(handle));
}

THandleObject* THandleObjects::FindObject(int32_t handle) const {
  return ObjectExists(handle) ? FObjects[handle] : nullptr;
}

bool THandleObjects::NextObject(int32_t& handle, THandleObject*& object) const {
  uint32_t next = handle < 0 ? 0u : uint32_t(handle);
  if (!FHandles.NextBitSet(next)) {
    object = nullptr;
    return false;
  }
  handle = static_cast<int32_t>(next);
  object = FObjects[next];
  return true;
}

// Only forgets the objects: they are not deleted and keep their handle numbers, unlike in
// FreeObjects.
void THandleObjects::ClearObjects() {
  uint32_t handle = 0;
  while (FHandles.NextBitSet(handle)) Empty(handle);
}

void THandleObjects::FreeObjects() {
  struct TFreeingFlag {
    bool& Flag;
    explicit TFreeingFlag(bool& flag) : Flag(flag) { Flag = true; }
    ~TFreeingFlag() { Flag = false; }
  } freeing(FFreeing);
  uint32_t handle = 0;
  while (FHandles.NextBitSet(handle)) {
    THandleObject* object = FObjects[handle];
    Empty(handle);
    if (object) {
      // With handle 0, a RemoveObject call from the destructor returns at once.
      object->FHandle = 0;
      delete object;  // its destructor may call RemoveObject: the slot is empty by then
    }
  }
}

// Locks go by handle number, not by object, so a handle in range can be locked while its slot is
// empty.
bool THandleObjects::LockObject(int32_t handle, uint32_t wait_count, uint32_t wait_time) {
  if (!FLockableObjects || !InRange(handle)) return false;
  return TryWriteLockCounter(FObjectLocks[handle], wait_count, wait_time);
}

bool THandleObjects::UnlockObject(int32_t handle) {
  if (!FLockableObjects || !InRange(handle) || uint32_t(handle) >= FNumObjects) return false;
  return WriteUnlockCounter(FObjectLocks[handle]);
}

}  // namespace corvane
