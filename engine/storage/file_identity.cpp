/*
 * Compares a table header's version byte and signature digest with what the engine accepts and
 * raises on the first mismatch. EngineAcceptedSignatures builds the pair of digests that
 * CheckFileIdentity takes, and either digest is enough.
 */
#include "engine/storage/file_identity.h"

#include "engine/storage/data_engine.h"

namespace corvane {

void CheckFileIdentity(uint8_t version_num, const TMD5Digest& file_signature,
                       const TAcceptedSignatures& accepted, const TErrorContext& context) {
  // The version is judged before the signature, so a version 5 header raises CORVANE_OLDVERSION
  // whatever digest it carries.
  if (version_num != kCurrentVersionNum)
    RaiseError(TDataEngine::ValidVersion(version_num) ? CORVANE_OLDVERSION : CORVANE_BADSIGNATURE,
               context);
  if (!(file_signature == accepted.EngineDigest) && !(file_signature == accepted.DefaultDigest))
    RaiseError(CORVANE_BADSIGNATURE, context);
}

TAcceptedSignatures EngineAcceptedSignatures(const TDataEngine& engine) {
  return {engine.SignatureDigest(), MD5DigestOfString(kDefaultEngineSignature)};
}

}  // namespace corvane
