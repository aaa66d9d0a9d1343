/*
 * Stores a taken picture as JPEG through one shared template, which turns a thrown error into a
 * message to the user and a false result.
 */
#include "app/dossier/picture_store.h"

#include <exception>
#include <type_traits>

#include "app/ui/picture_fields.h"

namespace arv {

namespace {

template <typename Picture>
bool Store(IAppServices& Services, corvane::TBlobField* Field, const Picture& Taken, const QString& SourceFileName) {
  try {
    // Chosen at compile time: a QImage is encoded first, JPEG bytes pass through unchanged. The
    // encoding stays inside the try, so its exceptions are reported like those of the store.
    if constexpr (std::is_same_v<Picture, QImage>)
      StoreJpegPicture(Field, EncodeJpeg(Taken), SourceFileName);
    else
      StoreJpegPicture(Field, Taken, SourceFileName);
    return true;
  } catch (const std::exception& Error) {
    Services.MessageDialog(QString::fromUtf8(Error.what()), MsgDlgType::Error, MsgDlgButton::Ok, MsgDlgBtn::Ok);
    return false;
  }
}

}  // namespace

bool StoreTakenPicture(IAppServices& Services, corvane::TBlobField* Field, const QByteArray& Jpeg,
                       const QString& SourceFileName) {
  return Store(Services, Field, Jpeg, SourceFileName);
}

bool StoreTakenPicture(IAppServices& Services, corvane::TBlobField* Field, const QImage& Picture,
                       const QString& SourceFileName) {
  return Store(Services, Field, Picture, SourceFileName);
}

}  // namespace arv
