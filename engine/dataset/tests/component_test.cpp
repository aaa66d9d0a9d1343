/*
 * Checks the ownership, notices and naming of TComponent through a subclass that writes what it
 * hears into a log. The order of the log entries is what most of the tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

// Records the notices it hears and its own end.
class Recorder : public TComponent {
 public:
  // The log is kept by reference and written to even by the destructor, so it has to be declared
  // before the recorders that use it.
  Recorder(TComponent* owner, const std::string& name, std::vector<std::string>& log)
      : TComponent(owner), FLog(log) {
    // The name is set after the base constructor has run, so a notice sent during construction
    // cannot carry it. The tests that compare insert notices therefore create without an owner and
    // call InsertComponent.
    SetName(name);
  }
  // Runs before the base destructor, so "free" comes ahead of the notices and the freeing of owned
  // components that follow from it.
  ~Recorder() override { FLog.push_back("free " + Name()); }

 protected:
  void Notification(TComponent* c, TOperation op) override {
    FLog.push_back(Name() + (op == opInsert ? " hears insert " : " hears remove ") + c->Name());
    TComponent::Notification(c, op);
  }

 private:
  std::vector<std::string>& FLog;
};

TEST(Component, OwnedComponentsAreFreedLastFirstWithTheirOwner) {
  std::vector<std::string> log;
  auto* form = new Recorder(nullptr, "Form", log);
  new Recorder(form, "Session", log);
  new Recorder(form, "Table", log);
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent("TABLE")->Name(), "Table");
  log.clear();
  delete form;
  // No "hears remove" entry appears: siblings are not told when the whole tree goes down with its
  // owner.
  EXPECT_EQ(log, (std::vector<std::string>{"free Form", "free Table", "free Session"}));
}

TEST(Component, TheOwnerTreeHearsInsertionsAndRemovals) {
  std::vector<std::string> log;
  Recorder form(nullptr, "Form", log);
  form.InsertComponent(new Recorder(nullptr, "Session", log));
  auto* table = new Recorder(nullptr, "Table", log);
  form.InsertComponent(table);
  // A component does not hear its own insertion, only the owner and the siblings already there do.
  EXPECT_EQ(log, (std::vector<std::string>{"Form hears insert Session", "Form hears insert Table",
                                          "Session hears insert Table"}));
  log.clear();
  delete table;
  EXPECT_EQ(log, (std::vector<std::string>{"free Table", "Form hears remove Table",
                                          "Session hears remove Table"}));
  EXPECT_EQ(form.ComponentCount(), 1);
}

TEST(Component, AFreeNoticeReachesComponentsOutsideTheOwner) {
  std::vector<std::string> log;
  Recorder watcher(nullptr, "Watcher", log);
  auto* other = new Recorder(nullptr, "Database", log);
  other->FreeNotification(&watcher);
  delete other;
  EXPECT_EQ(log, (std::vector<std::string>{"free Database", "Watcher hears remove Database"}));
}

// Names are compared without regard to case, and a refused SetName leaves the old name in place.
TEST(Component, SiblingsCannotShareAName) {
  std::vector<std::string> log;
  Recorder form(nullptr, "Form", log);
  Recorder* first = new Recorder(&form, "Tabella", log);
  Recorder* second = new Recorder(&form, "Altra", log);
  try {
    second->SetName("TABELLA");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "A component named TABELLA already exists");
  }
  EXPECT_EQ(second->Name(), "Altra");
  first->SetName("TABELLA");  // its own name in another case
}

}  // namespace
}  // namespace corvane
