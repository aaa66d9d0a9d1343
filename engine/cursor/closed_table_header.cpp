#include "engine/cursor/closed_table_header.h"

#include <array>

#include "engine/cursor/upgrade_state.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_password.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_file.h"
#include "engine/storage/file_identity.h"
#include "engine/storage/os_file.h"

namespace corvane {

namespace {

// The data file under the table's proper name in its errors.
class THeaderFile : public TEngineFile {
 public:
  THeaderFile(TDataEngine& engine, std::string table_name) : TEngineFile(engine), FTableName(std::move(table_name)) {}
  std::string ErrorFileName() const override { return FTableName; }

 private:
  std::string FTableName;
};

// A password the session knows whose proof is Digest, asking the session's
// prompt while it adds passwords.
TDataPassword& FindPassword(TDataSession& session, const TMD5Digest& digest, const TErrorContext& context) {
  for (;;) {
    for (size_t i = 0; i < session.PasswordCount(); ++i)
      if (TDataPassword* p = session.Password(i); p->CompareDigest(digest)) return *p;
    const size_t known = session.PasswordCount();
    if (!session.AskForPassword() || session.PasswordCount() == known)
      RaiseError(CORVANE_NOTSUFFTABLERIGHTS, context);
  }
}

}  // namespace

void RefuseEncryptedOldTable(TDataSession& Session, const TErrorContext& Context) {
  const size_t known = Session.PasswordCount();
  if (!Session.AskForPassword() || Session.PasswordCount() == known)
    RaiseError(CORVANE_NOTSUFFTABLERIGHTS, Context);
  TErrorContext context = Context;
  context.Message = kEncryptedOldTableText;
  RaiseError(CORVANE_OLDVERSION, context);
}

void ReadClosedTableHeader(TDataSession& Session, const std::string& FileName, bool InMemory,
                           const TErrorContext& Context, TDataHeader& Header, std::string& Password) {
  TDataEngine& engine = Session.DataEngine();
  std::array<uint8_t, kDataHeaderSize> image{};
  {
    THeaderFile file(engine, Context.TableName);
    file.SetFileName(FileName);
    file.SetInMemory(InMemory);
    int32_t got = 0;
    try {
      file.OpenFile();  // closed again by the destructor on every path
    } catch (const ECorvaneEngineError& e) {
      // Another process holds the file exclusively: the header is read
      // through a handle of its own that takes no share lock.
      if (InMemory || e.ErrorCode != CORVANE_OSEACCES) throw;
      got = ReadOSFileHead(FileName, image.data(), static_cast<int32_t>(image.size()));
      if (got < 0) throw;
    }
    if (file.IsOpen()) {
      TEngineFileLock section(file);
      file.Seek(0, kSeekFromStart);
      got = file.Read(image.data(), static_cast<int32_t>(image.size()), true);
    }
    // An old file may be shorter than a current header; its own header
    // must be whole.
    if (got < static_cast<int32_t>(kOldDataHeaderBytes)) RaiseError(CORVANE_HEADERCORRUPT, Context);
  }
  TDataHeader header;
  const uint8_t version = image[data_header_offsets::VersionNum];
  Password.clear();
  if (version < kCurrentVersionNum && TDataEngine::ValidVersion(version)) {
    TOldDataHeader old;
    ReadOldDataHeader(image.data(), old);
    if (old.Encrypted) RefuseEncryptedOldTable(Session, Context);
    header = TranslateOldDataHeader(old, engine.AcceptedSignatures().EngineDigest);
    Header = header;
    return;
  }
  ReadDataHeader(image.data(), header);
  CheckFileIdentity(header.VersionNum, header.FileSignature, engine.AcceptedSignatures(), Context);
  if (header.Encrypted) Password = FindPassword(Session, header.Digest, Context).Password();
  header.IsDirty = false;
  Header = header;
}

}  // namespace corvane
