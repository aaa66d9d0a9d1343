// Moving pictures between files and the graphic fields of dossier tables.
// Pictures loaded here are stored as JPEG; a field may also hold a BMP, with
// or without the platform's graphic header (see picture_measure.h).
//
// Threads: the user-interface thread.
#pragma once

#include <QImage>
#include <QString>

#include "app/store/app_services.h"
#include "app/store/pratica_window.h"

namespace corvane {
class TBlobField;
}

namespace arv {

// The picture chooser of the main window.
FileDialogRequest PictureOpenRequest();

// Loads the picture FileName into Field (its dataset put into edit state and
// posted), or without a Field writes it as a JPEG beside the file: ".BMP"
// and ".PNG" become JPEG, ".JPG" and ".JPEG" are taken as they are (without
// a field a ".JPEG" file is renamed to ".JPG"); ".PDF" and ".DXF" go to the
// window's picture extraction and drawing import. An empty FileName asks
// the user through PictureOpenRequest. True when a picture was stored;
// false for other extensions and a cancelled or missing choice. An
// unreadable picture file raises std::runtime_error.
bool LoadPictureIntoField(IAppServices& Services, IPraticaWindow& Window, QString FileName,
                          corvane::TBlobField* Field);

// The picture encoded as JPEG; raises std::runtime_error when it cannot be.
QByteArray EncodeJpeg(const QImage& Picture);

// Stores Jpeg in Field (its dataset put into edit state and posted) or,
// without a Field, writes it beside SourceFileName under its name with the
// extension ".JPG", through a temporary file that is renamed once written
// whole. Raises std::runtime_error when the file cannot be written.
void StoreJpegPicture(corvane::TBlobField* Field, const QByteArray& Jpeg, const QString& SourceFileName);

// True when the field holds a bitmap that decodes; false on any error.
bool IsBitmapField(corvane::TBlobField* Field);
// Decodes the field's bitmap or JPEG into Bitmap; false when it holds
// neither.
bool GraphicFieldToBitmap(corvane::TBlobField* Field, QImage& Bitmap);

}  // namespace arv
