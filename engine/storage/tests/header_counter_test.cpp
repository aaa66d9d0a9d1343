// Header counters of a damaged table at the bottom of their range: the
// open raises the corrupt code instead of computing with them.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <ostream>
#include <string>

#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_party.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

// One damaged counter: the file of the table it lies in, its byte offset there and the value
// written over it.
struct TCounterCase {
  const char* Name;
  const char* File;
  int64_t Offset;
  int32_t Value;
};

void PrintTo(const TCounterCase& c, std::ostream* os) { *os << c.Name; }

void PutInt32At(const std::string& path, int64_t offset, int32_t value) {
  // Opening for both reading and writing keeps the other bytes; output alone would empty the file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  uint8_t bytes[4];
  PutLEInt32(bytes, value);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes), 4);
}

class HeaderCounterTest : public testing::TestWithParam<TCounterCase> {
 protected:
  TTestFolder Folder;
  TLockEngine Engine;
  // Built from Engine and Folder, so it has to be declared after them.
  TTableParty Party{Engine, Folder.Path()};
};

TEST_P(HeaderCounterTest, OpenRaisesHeaderCorrupt) {
  // The blob fields give the table its .blb file, which the block counter cases overwrite. The
  // table must be made before the damage and opened after it.
  Party.Make("DATI", BlobFields());
  PutInt32At(Folder / GetParam().File, GetParam().Offset, GetParam().Value);
  EXPECT_EQ(RaisedCode([&] { Party.Open("DATI"); }), CORVANE_HEADERCORRUPT);
}

// The values lie just outside what a new table can hold: a count of 1 is already too high when
// there are no record slots, and a next page or block of 0 is too low.
const TCounterCase kCounters[] = {
    {"RecordCountIntMin", "DATI.dat", 41, INT32_MIN},
    {"RecordCountNegative", "DATI.dat", 41, -1},
    // The new table has no record slot.
    {"RecordCountAboveTheSlots", "DATI.dat", 41, 1},
    {"NextEndingRecordIntMin", "DATI.dat", 29, INT32_MIN},
    {"NextEndingPageIntMin", "DATI.idx", 29, INT32_MIN},
    {"NextEndingPageZero", "DATI.idx", 29, 0},
    {"NextEndingBlockIntMin", "DATI.blb", 29, INT32_MIN},
    {"NextEndingBlockZero", "DATI.blb", 29, 0},
};

INSTANTIATE_TEST_SUITE_P(Counters, HeaderCounterTest, testing::ValuesIn(kCounters),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
