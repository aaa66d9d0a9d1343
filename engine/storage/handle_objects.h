// Numbered objects in a container of fixed capacity.
//
// Every directory, cursor, filter, BLOB buffer and SQL statement is a
// THandleObject; its handle (1..capacity, 0 when in no container) names it
// to the session and across the remote protocol. THandleObjects hands out
// the lowest free handle and, when lockable, keeps one lock word per slot
// (rules of read_write_lock.h) that any thread may take through
// LockObject / UnlockObject. Everything else takes no lock: the owner
// serialises access.
//
// Ownership: the container frees the objects it still holds in FreeObjects
// and its destructor; RemoveObject, ClearObject and ClearObjects never free.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/data_bitmap.h"
#include "engine/storage/read_write_lock.h"

namespace corvane {

class THandleObjects;

class THandleObject {
 public:
  THandleObject() = default;
  virtual ~THandleObject() = default;
  THandleObject(const THandleObject&) = delete;
  THandleObject& operator=(const THandleObject&) = delete;

  int32_t Handle() const { return FHandle; }

 private:
  friend class THandleObjects;
  int32_t FHandle = 0;
};

class THandleObjects {
 public:
  // REQUIRES: maximum_size >= 16.
  THandleObjects(uint32_t maximum_size, bool objects_are_lockable);
  // FreeObjects.
  ~THandleObjects();
  THandleObjects(const THandleObjects&) = delete;
  THandleObjects& operator=(const THandleObjects&) = delete;

  // Gives value the lowest free handle. Raises std::runtime_error
  // "Handle objects container capacity (<n>) exceeded" when full and, when
  // acquire_lock fails on a lockable container, "Cannot lock new handle
  // object (<h>)" with value left out of the container.
  // REQUIRES: value is not nullptr and in no container.
  void AddObject(THandleObject* value, bool acquire_lock);
  // False for handle 0 or a handle not in use; value's handle becomes 0.
  bool RemoveObject(THandleObject* value, bool release_lock);
  // Stores value under its own handle (1..capacity); nothing is freed.
  void SetObject(THandleObject* value);
  void ClearObject(THandleObject* value);

  bool ObjectExists(int32_t handle) const;
  THandleObject* FindObject(int32_t handle) const;
  // The next used handle after handle (start with 0) and its object; false
  // and object nullptr when there is none.
  bool NextObject(int32_t& handle, THandleObject*& object) const;

  // Empties every used slot without freeing.
  void ClearObjects();
  // Empties and frees every object in handle order.
  void FreeObjects();

  // Takes the slot's lock word as the writer with at most wait_count failed
  // tries; false when not lockable, out of range, or not taken.
  bool LockObject(int32_t handle, uint32_t wait_count, uint32_t wait_time);
  // Releases the writer lock; true when it was held.
  bool UnlockObject(int32_t handle);

  uint32_t NumObjects() const { return FNumObjects; }

 private:
  bool InRange(int32_t handle) const;
  void EnsureSlot(uint32_t index);
  void Store(uint32_t handle, THandleObject* value);
  void Empty(uint32_t handle);

  TDataBitmap FHandles;  // bit h set: handle h in use; bit count = capacity
  bool FLockableObjects;
  bool FFreeing = false;
  std::vector<THandleObject*> FObjects;  // slot h holds handle h; slot 0 unused
  // One word per handle, allocated once so that locking threads never see
  // the words move while the owner adds objects.
  std::unique_ptr<TLockWord[]> FObjectLocks;
  uint32_t FNumObjects = 0;  // highest slot used + 1; never shrinks
  uint32_t FObjectExpandCount;
  uint32_t FObjectCapacity = 0;
};

}  // namespace corvane
