// The check of a downloaded setup: a detached Ed25519 signature (libsodium)
// of the whole file, published beside the setup's address as address +
// ".sig" and kept beside the saved file as path + ".sig". The signature is
// its 64 bytes, or those bytes in base64 text. The public key is
// system.ini's UpdatePublicKey (base64 of its 32 bytes), else the built-in
// one.
//
// Threads: any.
#pragma once

#include <QByteArray>
#include <QString>

namespace arv {

inline constexpr const char* kBuiltInUpdatePublicKey = "U/wnYO6OZ7mxHOruegjzyU4+/Z2e3jtY0+oqNOgcXNs=";

// The 32 bytes of the key in use; empty when the setting is not a key.
QByteArray UpdatePublicKey();
// The 64 bytes of Text (raw or base64); empty when it is neither.
QByteArray DecodeSignature(const QByteArray& Text);
// Whether Signature (raw or base64) signs the contents of File under Key.
bool VerifyFileSignature(const QString& File, const QByteArray& Signature, const QByteArray& Key);
// Whether Setup + ".sig" signs Setup under UpdatePublicKey().
bool SetupSignatureValid(const QString& Setup);

}  // namespace arv
