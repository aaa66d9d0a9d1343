// The cursor's table-name rule, its callbacks, the record prefix and BLOB
// slots, and the header of a closed table read from its file.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "cursor_fields_support.h"
#include "engine/cursor/closed_table_header.h"
#include "engine/cursor/cursor_callbacks.h"
#include "engine/cursor/cursor_table_name.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_password.h"
#include "engine/storage/data_session.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

// Both slash kinds end the directory part, and the extension passed in is cut in either case, so
// "Orders.DAT" loses it while "Orders.idx" keeps its own. Seventy letters come back as sixty, and
// a path ending in a slash gives an empty name.
TEST(CursorTableName, DropsDirectoryAndDataExtensionAndKeepsSixtyCharacters) {
  struct {
    std::string In, Out;
  } cases[] = {{"/x/y/Orders.dat", "Orders"}, {"Orders.DAT", "Orders"},   {"x\\Orders", "Orders"},
               {"Orders.idx", "Orders.idx"},  {"Orders", "Orders"},      {std::string(70, 'a'), std::string(60, 'a')},
               {"dir/", ""}};
  for (const auto& c : cases) EXPECT_EQ(CursorTableName(c.In, ".dat"), c.Out) << c.In;
}

// Client data for the routines below. Each routine writes into the TCalls it is handed, so the
// vector that grows shows which pointer the callbacks object passed on.
struct TCalls {
  std::vector<std::string> Lines;
  void* Seen = nullptr;
};

TEST(CursorCallbacks, CallOnlySetRoutinesAndTakeNewClientData) {
  TCursorCallbacks callbacks;
  bool go = true, stop = false;
  callbacks.DoLog("nothing");
  // With no routine set, the two flags passed by reference must come back as they went in.
  callbacks.DoDataLost(dlKeyViolation, "ByName", go, stop);
  EXPECT_TRUE(go);
  TCalls first, second;
  // The lambda captures nothing because it has to convert to a plain function pointer, so its
  // state comes in through the void pointer.
  callbacks.SetLogCallback(&first, [](void* c, const std::string& m) {
    static_cast<TCalls*>(c)->Lines.push_back("log " + m);
  });
  callbacks.SetDataLostCallback(&first, [](void* c, TDataLossCause cause, const std::string& info, bool& go,
                                           bool& stop) {
    static_cast<TCalls*>(c)->Lines.push_back("lost " + std::to_string(cause) + " " + info);
    // The flags are references, so these answers reach the caller of DoDataLost.
    go = false;
    stop = true;
  });
  callbacks.DoLog("a");
  callbacks.DoDataLost(dlFieldDeletion, "Name", go, stop);
  EXPECT_FALSE(go);
  EXPECT_TRUE(stop);
  // This swaps the client data and keeps the routines: "log b" lands in second, while first stays
  // at its two lines.
  callbacks.CheckCallbacks(&second);
  callbacks.DoLog("b");
  callbacks.DoProgress(50);  // not set
  // The 3 is the numeric value of dlFieldDeletion, written by std::to_string.
  EXPECT_EQ(first.Lines, (std::vector<std::string>{"log a", "lost 3 Name"}));
  EXPECT_EQ(second.Lines, (std::vector<std::string>{"log b"}));
  callbacks.ClearCallbacks();
  callbacks.DoLog("c");
  EXPECT_EQ(second.Lines.size(), 1u);
}

TEST(CursorRecordPrefix, RoundTripsAndBlobSlots) {
  TTestCursorFields c({Field(1, "N", dtInteger), Field(2, "Memo", dtBlob, 0, stMemo)});
  std::vector<uint8_t> r = c.NewRecord();
  TMD5Digest hash{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
  // All four prefix values are written before one is read back, so a setter that ran into its
  // neighbour would show.
  TCursorFields::PutRecordStatus(r.data(), rsFree);
  TCursorFields::PutRecordNo(r.data(), 17);
  TCursorFields::PutRecordID(r.data(), -5);
  TCursorFields::PutRecordHash(r.data(), hash);
  EXPECT_EQ(TCursorFields::GetRecordStatus(r.data()), rsFree);
  EXPECT_EQ(TCursorFields::GetRecordNo(r.data()), 17u);
  EXPECT_EQ(TCursorFields::GetRecordID(r.data()), -5);
  EXPECT_EQ(TCursorFields::GetRecordHash(r.data()), hash);
  // The hash starts at byte 9. Its first word is 0x01020304, so the low byte 0x04 comes first;
  // big-endian order would put 0x01 here.
  EXPECT_EQ(r[9], 0x04);  // words little-endian
  c.PutBlobSignature(2, r.data(), 0x11223344, true);
  EXPECT_EQ(c.GetBlobSignature(2, r.data(), false), 0x11223344);
  const TFieldDefinition& blob = *c.GetFieldDefinitionByPos(2);
  // The signature sits five bytes into the BLOB's slot, in little-endian order.
  EXPECT_EQ(GetLE32(r.data() + blob.Offset + 5), 0x11223344u);
  // Storing a signature does not make the BLOB non-null. That state is kept apart, and
  // ResetBlobNull changes it.
  EXPECT_TRUE(c.IsNull(2, r));
  c.ResetBlobNull(2, r.data(), false);
  EXPECT_FALSE(c.IsNull(2, r));
  // The layout has two fields, so position 9 must raise instead of reading past the record.
  EXPECT_EQ(RaisedCode([&] { c.GetBlobSignature(9, r.data(), true); }), CORVANE_OUTOFRANGE);
}

class ClosedTableHeader : public testing::Test {
 protected:
  ClosedTableHeader() : session(engine) {}

  // A data file holding only its header.
  std::string WriteHeader(const TDataHeader& h) {
    uint8_t image[kDataHeaderSize];
    WriteDataHeader(h, image);
    const std::string name = folder / "orders.dat";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // caller opens the file by name.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(image), sizeof image);
    return name;
  }
  // A header the reader accepts, as it carries this engine's own signature. Tests that expect a
  // refusal spoil one value of it.
  TDataHeader Current() {
    TDataHeader h = NewDataHeader(engine.SignatureDigest());
    h.RecordLength = 30;
    h.IndexPageSize = 4096;
    h.BlobBlockSize = 512;
    h.UserMinorVersion = 7;
    h.LastUpdated = 45000.5;
    h.Description = "Ordini";
    return h;
  }
  // Gives the code of the error raised, or 0 when the read succeeds; h and password are filled
  // through the references.
  uint16_t Read(const std::string& name, TDataHeader& h, std::string& password) {
    return RaisedCode([&] {
      ReadClosedTableHeader(session, name, false, {.DatabaseName = "db", .TableName = "Orders"}, h, password);
    });
  }

  TTestFolder folder;
  // Must stay above session, which is built from it: members are constructed in the order of
  // declaration and destroyed in reverse.
  TDataEngine engine;
  TDataSession session;
};

TEST_F(ClosedTableHeader, AnswersFromTheFile) {
  const std::string name = WriteHeader(Current());
  TDataHeader h;
  // Starts non-empty so that the check below proves the read clears it for an unencrypted table.
  std::string password = "x";
  ASSERT_EQ(Read(name, h, password), 0);
  EXPECT_EQ(h.UserMinorVersion, 7);
  EXPECT_EQ(h.Description, "Ordini");
  // The stored 45000.5 is shifted by 693594 and comes out as 738594.5.
  EXPECT_DOUBLE_EQ(LastUpdatedDateTime(h), 45000.5 + 693594);
  EXPECT_TRUE(password.empty());
  EXPECT_FALSE(h.IsDirty);
}

TEST_F(ClosedTableHeader, RefusesMissingFilesBadVersionsAndSignatures) {
  TDataHeader h;
  std::string password;
  EXPECT_EQ(Read(folder / "none.dat", h, password), CORVANE_OSENOENT);
  TDataHeader bad = Current();
  bad.VersionNum = 9;
  EXPECT_EQ(Read(WriteHeader(bad), h, password), CORVANE_BADSIGNATURE);
  bad = Current();
  bad.FileSignature = MD5DigestOfString("another engine");
  try {
    // Called directly, because Read keeps only the code and this case checks the message. The text
    // names the table passed in, not the file orders.dat.
    ReadClosedTableHeader(session, WriteHeader(bad), false, {.DatabaseName = "db", .TableName = "Orders"}, h,
                          password);
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_STREQ(e.what(), "Corvane Engine Error # 12036 The table or backup file 'Orders' is not valid");
  }
}

// Client data of the password callback. A null Adds makes the callback decline; otherwise it adds
// that password to the session and asks for another try.
struct TPrompt {
  TDataSession* Session;
  int Calls = 0;
  const char* Adds;
};

TEST_F(ClosedTableHeader, EncryptedTableNeedsAKnownPassword) {
  TDataPassword proof(&session);
  proof.Initialize("segreto");
  TDataHeader h = Current();
  h.Encrypted = true;
  // The header holds the digest of the password, which is what a session password has to match.
  h.Digest = proof.EncryptedDigest();
  const std::string name = WriteHeader(h);
  TDataHeader read;
  std::string password;
  TPrompt prompt{&session, 0, nullptr};
  session.SetPasswordCallback(&prompt, [](void* c) {
    TPrompt& p = *static_cast<TPrompt*>(c);
    ++p.Calls;
    if (p.Adds) p.Session->AddPassword(p.Adds);
    return p.Adds != nullptr;
  });
  EXPECT_EQ(Read(name, read, password), CORVANE_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(prompt.Calls, 1);
  prompt.Adds = "sbagliata";  // a wrong one, then nothing new: no endless asking
  EXPECT_EQ(Read(name, read, password), CORVANE_NOTSUFFTABLERIGHTS);
  // One call came from the first read. The second read made two: the first added a password that
  // did not fit, the next added the same one again, and the read gave up.
  EXPECT_EQ(prompt.Calls, 3);
  prompt.Adds = "segreto";
  ASSERT_EQ(Read(name, read, password), 0);
  // The caller gets back the password that opened the table.
  EXPECT_EQ(password, "segreto");
  EXPECT_TRUE(read.Encrypted);
}

}  // namespace
}  // namespace corvane
