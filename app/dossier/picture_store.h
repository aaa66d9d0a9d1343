// Storing a picture taken from a PDF or a drawing, for the two import
// dialogs.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "app/store/app_services.h"

namespace corvane {
class TBlobField;
}

namespace arv {

// Stores Jpeg in Field or, with no field, as SourceFileName without its
// extension + ".JPG" (written whole or not at all). False when it cannot be
// written or encoded, which is told to the user.
bool StoreTakenPicture(IAppServices& Services, corvane::TBlobField* Field, const QByteArray& Jpeg,
                       const QString& SourceFileName);
// The same for a picture still to be encoded as JPEG.
bool StoreTakenPicture(IAppServices& Services, corvane::TBlobField* Field, const QImage& Picture,
                       const QString& SourceFileName);

}  // namespace arv
