// An allocation that fails inside a cursor entry point reaches the caller
// as the engine's memory error, and the cursor goes on working.
#include <gtest/gtest.h>

#include <functional>

#include "blob_table_support.h"
#include "tests/fixtures/address_space_limit.h"

namespace corvane {
namespace {

// The limit is 1 GiB and the size asked for 1.5 GiB, so a buffer of that size cannot be had. The
// size still lies below 2 GiB and fits a signed 32-bit integer.
constexpr size_t kLimit = size_t(1) << 30;
constexpr uint32_t kHugeSize = 1536u << 20;

struct TMemoryCase {
  const char* Name;
  std::function<void(TDataCursor&, std::vector<uint8_t>&, uint16_t)> Grow;
  // GoogleTest prints a parameter through this function, so a failure shows the case by name.
  friend void PrintTo(const TMemoryCase& c, std::ostream* os) { *os << c.Name; }
};

const TMemoryCase kMemoryCases[] = {
    {"PutBlobFarBeyondTheEnd",
     [](TDataCursor& c, std::vector<uint8_t>& r, uint16_t f) { c.PutBlob(f, r.data(), kHugeSize, "x", 1, false); }},
    {"TruncateBlobToAHugeSize",
     [](TDataCursor& c, std::vector<uint8_t>& r, uint16_t f) { c.TruncateBlob(f, r.data(), kHugeSize, false); }},
};

class CursorMemoryErrors : public BlobTableTest, public testing::WithParamInterface<TMemoryCase> {};

// The body reports through its result instead of assertions: 10 means nothing was raised, 11 a
// wrong code, 12 a wrong text, 13 a changed size, 14 wrong content at the end, and 0 success.
TEST_P(CursorMemoryErrors, AFailedAllocationRaises11016AndTheCursorGoesOn) {
  if (kAddressSanitizerActive) GTEST_SKIP() << "an address-space limit does not combine with the address sanitizer";
  const int status = RunUnderAddressSpaceLimit(kLimit, [&] {
    auto record = NewRecord(*A);
    SetBlob(*A, record, kNotes, "kept");
    try {
      GetParam().Grow(*A, record, kNotes);
      return 10;
    } catch (const ECorvaneEngineError& e) {
      if (e.ErrorCode != CORVANE_OSENOMEM) return 11;
      if (std::string(e.what()).find("There is insufficient operating system memory available for the current "
                                     "operation") == std::string::npos)
        return 12;
    }
    // The open value is as it was before the failed call.
    uint32_t size = 0;
    A->GetBlobSize(kNotes, record.data(), size, false);
    if (size != 4) return 13;
    // Offset 4 is the old end of "kept", so the stored text reads "kept too" only if the failed
    // call changed neither length nor content.
    A->PutBlob(kNotes, record.data(), 4, " too", 4, false);
    const int32_t number = Post(*A, record);
    return ReadBlob(*A, Stored(*A, number), kNotes) == "kept too" ? 0 : 14;
  });
  EXPECT_EQ(status, 0);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which
// binds the Name of a new case.
INSTANTIATE_TEST_SUITE_P(Cases, CursorMemoryErrors, testing::ValuesIn(kMemoryCases),
                         [](const testing::TestParamInfo<TMemoryCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace corvane
