#include "engine/storage/file_identity.h"

namespace corvane {

void CheckFileIdentity(uint8_t version_num, const TMD5Digest& file_signature,
                       const TAcceptedSignatures& accepted, const TErrorContext& context) {
  if (version_num != kCurrentVersionNum)
    RaiseError(version_num < kCurrentVersionNum ? CORVANE_OLDVERSION : CORVANE_BADSIGNATURE,
               context);
  if (!(file_signature == accepted.EngineDigest) && !(file_signature == accepted.DefaultDigest))
    RaiseError(CORVANE_BADSIGNATURE, context);
}

}  // namespace corvane
