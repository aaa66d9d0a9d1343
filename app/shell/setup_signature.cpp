/*
 * Checks a file against its detached signature in stages, each of which reports failure as an
 * empty array or false. SetupSignatureValid reads the signature file and the key, then hands both
 * to VerifyFileSignature. That function decodes the signature and maps the file for libsodium.
 */
#include "app/shell/setup_signature.h"

#include <sodium.h>

#include <QFile>

#include "app/shell/maker_contacts.h"

namespace arv {

QByteArray UpdatePublicKey() {
  const QByteArray key = QByteArray::fromBase64(
      ProgramSetting(QStringLiteral("UpdatePublicKey"), QString::fromLatin1(kBuiltInUpdatePublicKey)).toLatin1(),
      QByteArray::AbortOnBase64DecodingErrors);
  return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

QByteArray DecodeSignature(const QByteArray& Text) {
  if (Text.size() == crypto_sign_BYTES) return Text;
  // Trimming matters because strict decoding rejects a trailing newline.
  const QByteArray decoded = QByteArray::fromBase64(Text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded.size() == crypto_sign_BYTES ? decoded : QByteArray();
}

bool VerifyFileSignature(const QString& File, const QByteArray& Signature, const QByteArray& Key) {
  const QByteArray signature = DecodeSignature(Signature);
  if (signature.isEmpty() || Key.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0) return false;
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  // Mapping avoids reading the whole setup into memory. An empty file cannot be mapped, so it is
  // verified as zero bytes at kEmpty.
  const uchar* data = size > 0 ? file.map(0, size) : nullptr;
  if (size > 0 && data == nullptr) return false;
  static const unsigned char kEmpty = 0;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                     data ? data : &kEmpty, static_cast<unsigned long long>(size),
                                     reinterpret_cast<const unsigned char*>(Key.constData())) == 0;
}

bool SetupSignatureValid(const QString& Setup) {
  QFile sig(Setup + QStringLiteral(".sig"));
  // The size limit is tested before readAll loads the content.
  if (!sig.open(QIODevice::ReadOnly) || sig.size() > 4096) return false;
  return VerifyFileSignature(Setup, sig.readAll(), UpdatePublicKey());
}

}  // namespace arv
