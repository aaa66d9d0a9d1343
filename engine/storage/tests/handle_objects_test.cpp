/*
 * Exercises a container that gives objects handles from 1 upwards, finds and walks them by handle,
 * and can lock its slots. Adding sets the object's handle and removing resets it to 0, without
 * freeing the object. FreeObjects and the container's destructor do free what is held, so tests
 * with objects on the stack must remove or clear them before the container goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/storage/handle_objects.h"

namespace corvane {
namespace {

// Logs its handle when freed and, like a directory, removes itself from
// its container on the way out.
class TLoggedObject : public THandleObject {
 public:
  TLoggedObject(std::vector<int32_t>* log, THandleObjects* owner, int32_t tag)
      : FLog(log), FOwner(owner), FTag(tag) {}
  ~TLoggedObject() override {
    // Taken out first, so the container no longer points to an object being destroyed. If it was
    // removed before, its handle is 0 and the call changes nothing.
    if (FOwner) FOwner->RemoveObject(this, true);
    if (FLog) FLog->push_back(FTag);
  }

 private:
  std::vector<int32_t>* FLog;
  THandleObjects* FOwner;
  int32_t FTag;
};

TEST(HandleObjects, CapacityIsEnforcedWithItsMessage) {
  THandleObjects objects(64, false);
  for (int32_t i = 1; i <= 64; ++i) {
    // Owned by the container from the add on and freed by its destructor.
    auto* object = new THandleObject;
    objects.AddObject(object, false);
    EXPECT_EQ(object->Handle(), i);
  }
  // This one is refused and never owned by the container, so the test has to free it itself.
  auto extra = std::make_unique<THandleObject>();
  try {
    objects.AddObject(extra.get(), false);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Handle objects container capacity (64) exceeded");
  }
  EXPECT_EQ(extra->Handle(), 0);
  // 65 with 64 objects held: the number is one above the highest handle, not a count of the
  // objects.
  EXPECT_EQ(objects.NumObjects(), 65u);
}

TEST(HandleObjects, RemoveReusesLowestHandleAndNeverFrees) {
  THandleObjects objects(16, false);
  THandleObject a, b, c, d;
  objects.AddObject(&a, false);
  objects.AddObject(&b, false);
  objects.AddObject(&c, false);
  EXPECT_TRUE(objects.RemoveObject(&b, false));
  EXPECT_EQ(b.Handle(), 0);
  EXPECT_FALSE(objects.RemoveObject(&b, false));  // handle 0: nothing changes
  EXPECT_TRUE(objects.ObjectExists(1));
  EXPECT_TRUE(objects.ObjectExists(3));
  EXPECT_EQ(objects.FindObject(2), nullptr);
  objects.AddObject(&d, false);
  // The freed slot 2 is used again before a new slot 4 is opened.
  EXPECT_EQ(d.Handle(), 2);
  EXPECT_EQ(objects.FindObject(2), &d);
  EXPECT_EQ(objects.FindObject(0), nullptr);
  EXPECT_EQ(objects.FindObject(17), nullptr);
  objects.ClearObjects();  // stack objects: must not be freed
  EXPECT_FALSE(objects.ObjectExists(1));
  int32_t handle = 0;
  THandleObject* object = &a;
  // On an empty container the walk ends at once and also sets the passed pointer to null.
  EXPECT_FALSE(objects.NextObject(handle, object));
  EXPECT_EQ(object, nullptr);
}

TEST(HandleObjects, NextObjectWalksInHandleOrder) {
  THandleObjects objects(32, false);
  THandleObject o[4];
  for (auto& x : o) objects.AddObject(&x, false);
  objects.RemoveObject(&o[1], false);
  std::vector<int32_t> handles;
  // A walk starts from handle 0 and passes the last handle back in. Slot 2 is empty and is
  // skipped, leaving 1, 3 and 4.
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (objects.NextObject(handle, object)) {
    EXPECT_EQ(object->Handle(), handle);
    handles.push_back(handle);
  }
  EXPECT_EQ(handles, (std::vector<int32_t>{1, 3, 4}));
  objects.ClearObjects();
}

TEST(HandleObjects, SetAndClearObjectUseTheObjectsHandle) {
  THandleObjects objects(16, false);
  THandleObject a;
  objects.AddObject(&a, false);
  objects.ClearObject(&a);
  EXPECT_FALSE(objects.ObjectExists(1));
  // Unlike RemoveObject, ClearObject empties the slot but leaves the handle in the object, and
  // SetObject needs it to find the slot again.
  EXPECT_EQ(a.Handle(), 1);
  objects.SetObject(&a);
  EXPECT_EQ(objects.FindObject(1), &a);
  objects.ClearObjects();
}

TEST(HandleObjects, FreeObjectsFreesInHandleOrder) {
  // Declared outside the block because the container's destructor still makes an object write to
  // it.
  std::vector<int32_t> log;
  {
    THandleObjects objects(16, true);
    for (int32_t tag = 1; tag <= 3; ++tag)
      objects.AddObject(new TLoggedObject(&log, &objects, tag * 10), true);
    THandleObject* removed = objects.FindObject(2);
    EXPECT_TRUE(objects.RemoveObject(removed, true));  // removed, not freed
    EXPECT_TRUE(log.empty());
    delete removed;
    objects.FreeObjects();
    // 20 comes first from the delete above; FreeObjects then frees handles 1 and 3. Each object
    // removes itself from the container while this runs.
    EXPECT_EQ(log, (std::vector<int32_t>{20, 10, 30}));
    EXPECT_FALSE(objects.ObjectExists(1));
    objects.AddObject(new TLoggedObject(&log, &objects, 40), false);
  }  // the destructor frees what is left
  EXPECT_EQ(log, (std::vector<int32_t>{20, 10, 30, 40}));
}

TEST(HandleObjects, ObjectLocks) {
  THandleObjects objects(16, true);
  THandleObject a, b;
  objects.AddObject(&a, true);
  // The lock is not re-entrant: the same thread holds it and is still refused.
  EXPECT_FALSE(objects.LockObject(1, 2, 0));  // held since the add
  EXPECT_TRUE(objects.UnlockObject(1));
  EXPECT_FALSE(objects.UnlockObject(1));
  EXPECT_TRUE(objects.LockObject(1, 1, 0));
  EXPECT_FALSE(objects.LockObject(0, 1, 0));
  EXPECT_FALSE(objects.LockObject(17, 1, 0));
  EXPECT_FALSE(objects.UnlockObject(5));  // beyond the slots in use

  // Removed without releasing: a new object in that slot cannot be locked
  // and is left out of the container.
  EXPECT_TRUE(objects.RemoveObject(&a, false));
  try {
    objects.AddObject(&b, true);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot lock new handle object (1)");
  }
  EXPECT_EQ(b.Handle(), 0);
  EXPECT_FALSE(objects.ObjectExists(1));
  // The lock belongs to the slot, not to the object, so it can be released by handle although slot
  // 1 is empty.
  EXPECT_TRUE(objects.UnlockObject(1));
  objects.AddObject(&b, true);
  EXPECT_TRUE(objects.RemoveObject(&b, true));
  // Passing true to the removal released the lock, and even the empty slot can be locked again.
  EXPECT_TRUE(objects.LockObject(1, 1, 0));
  EXPECT_TRUE(objects.UnlockObject(1));
}

TEST(HandleObjects, NotLockableAnswersFalse) {
  THandleObjects objects(16, false);
  THandleObject a;
  // Asking for a lock on the add is accepted here and has no effect.
  objects.AddObject(&a, true);
  EXPECT_FALSE(objects.LockObject(1, 1, 0));
  EXPECT_FALSE(objects.UnlockObject(1));
  objects.ClearObjects();
}

}  // namespace
}  // namespace corvane
