// Random damage of the three files of a small table: verify and repair
// never crash or hang, and after a repair the table verifies as sound, or
// the table cannot be opened and says why with an engine error.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/storage/error_catalogue.h"
#include "table_maintenance_support.h"

namespace corvane {
namespace {

class TableRepairCorruption : public TableMaintenanceTest {
 protected:
  static void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), std::streamsize(Bytes.size()));
  }
  // Runs Body; an engine error must be one of the catalogue's. False when
  // it raised.
  static bool Runs(const std::function<void()>& Body, const std::string& What) {
    try {
      Body();
      return true;
    } catch (const ECorvaneEngineError& e) {
      EXPECT_NE(FindErrorEntry(e.ErrorCode), nullptr) << What << ": " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << What << " raised no engine error: " << e.what();
    }
    return false;
  }
};

TEST_F(TableRepairCorruption, RandomDamageIsVerifiedAndRepairedSafely) {
  MakeDocs(SomeDocs(6));
  {
    auto cursor = OpenDocs();
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetCurrentRecord(4);
    cursor->GetCurrentRecord(record.data(), true);
    cursor->DeleteRecord(record.data());
  }
  const std::vector<std::string> paths = {Folder / "Docs.dat", Folder / "Docs.idx", Folder / "Docs.blb"};
  const std::vector<std::string> originals = DocsFiles();
  std::mt19937 random(20261221);
  // Damage the walk found (not every byte matters, e.g. unused header space).
  int found = 0;
  for (int round = 0; round < 500; ++round) {
    for (size_t i = 0; i < paths.size(); ++i) WriteFile(paths[i], originals[i]);
    const size_t file = random() % paths.size();
    std::string bytes = originals[file];
    std::string what = "round " + std::to_string(round) + " file " + std::to_string(file);
    if (random() % 4 == 0) {
      bytes.resize(random() % bytes.size());
      what += " cut to " + std::to_string(bytes.size());
    } else {
      for (int flips = 1 + int(random() % 8); flips > 0; --flips) {
        const size_t at = random() % bytes.size();
        bytes[at] = char(random() % 2 == 0 ? bytes[at] ^ char(1 << (random() % 8)) : char(random()));
        what += " @" + std::to_string(at);
      }
    }
    WriteFile(paths[file], bytes);
    SCOPED_TRACE(what);
    TRun first;
    if (Runs([&] { first = RunRepair(true); }, "verify") && !first.Valid) ++found;
    if (!Runs([&] { RunRepair(false); }, "repair")) continue;
    TRun again;
    if (Runs([&] { again = RunRepair(true); }, "verify after repair")) {
      EXPECT_TRUE(again.Valid) << testing::PrintToString(again.Lines);
    }
  }
  EXPECT_GT(found, 100);
}

}  // namespace
}  // namespace corvane
