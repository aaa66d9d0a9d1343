// Every test starts from a fresh engine instance with its defaults and
// frees the engine component, the default session and the instance in
// their order when it ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/storage/corvane_engine_instance.h"

namespace corvane {

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    FreeEngine();
    GetEngineInstance().ResetDefaults();
  }
  void TearDown() override {
    FreeEngine();
    FreeEngineInstance();
  }

  // The message of the EDatabaseError (or subclass) that run raises; "" when none.
  template <class TRun>
  static std::string RaisedMessage(TRun run) {
    try {
      run();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace corvane
