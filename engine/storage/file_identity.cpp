#include "engine/storage/file_identity.h"

#include "engine/storage/le_bytes.h"

namespace corvane {

TMD5Digest GetDigest(const uint8_t* p) {
  TMD5Digest d;
  d.A = GetLE32(p);
  d.B = GetLE32(p + 4);
  d.C = GetLE32(p + 8);
  d.D = GetLE32(p + 12);
  return d;
}

void PutDigest(uint8_t* p, const TMD5Digest& d) {
  PutLE32(p, d.A);
  PutLE32(p + 4, d.B);
  PutLE32(p + 8, d.C);
  PutLE32(p + 12, d.D);
}

void CheckFileIdentity(uint8_t version_num, const TMD5Digest& file_signature,
                       const TAcceptedSignatures& accepted, const TErrorContext& context) {
  if (version_num != kCurrentVersionNum)
    RaiseError(version_num < kCurrentVersionNum ? CORVANE_OLDVERSION : CORVANE_BADSIGNATURE,
               context);
  if (!(file_signature == accepted.EngineDigest) && !(file_signature == accepted.DefaultDigest))
    RaiseError(CORVANE_BADSIGNATURE, context);
}

}  // namespace corvane
