/*
 * Turns picture files into JPEG bytes and puts them into a blob field or a file beside the source.
 * LoadPictureIntoField chooses the route by extension, and the bytes it obtains go through
 * StoreJpegPicture, which either edits and posts the field's dataset or writes the file. In the
 * other direction, IsBitmapField and GraphicFieldToBitmap copy a field's bytes out and leave
 * recognising them to picture_measure.
 */
#include "app/ui/picture_fields.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <stdexcept>

#include "app/ui/picture_measure.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"

namespace arv {

namespace {

// The bytes come back raw, with any graphic header; IsBitmapContent and GraphicContentToImage
// strip it.
QByteArray FieldBytes(corvane::TBlobField& Field) {
  corvane::TMemoryStream Stream;
  Field.SaveToStream(Stream);
  return QByteArray::fromStdString(Stream.Data());
}

QImage LoadPicture(const QString& FileName, const char* Format) {
  QImage Picture;
  if (!Picture.load(FileName, Format))
    throw std::runtime_error("Immagine non leggibile: " + FileName.toStdString());
  return Picture;
}

// The PNG drawn on an opaque bitmap of its size, as JPEG has no alpha.
QImage OnBitmap(const QImage& Png) {
  QImage Bitmap(Png.size(), QImage::Format_RGB32);
  // A new QImage has undefined pixels. Filled white, the transparent parts of the PNG come out
  // white.
  Bitmap.fill(Qt::white);
  // The painter is a temporary, so painting has ended before Bitmap is returned.
  QPainter(&Bitmap).drawImage(0, 0, Png);
  return Bitmap;
}

// Field must belong to a dataset, and the picture goes into that dataset's current record.
void StoreInField(corvane::TBlobField& Field, const QByteArray& Jpeg) {
  corvane::TDataSet* Table = Field.DataSet();
  Table->Edit();
  corvane::TMemoryStream Stream(Jpeg.toStdString());
  Field.LoadFromStream(Stream);
  Table->Post();
}

// Written under a temporary name and renamed, so that a failed write never
// leaves a truncated file under Path.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QSaveFile File(Path);
  // The tests run left to right, so commit, which does the rename, is reached only when all bytes
  // were accepted. Otherwise the QSaveFile destructor discards the temporary file.
  if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit())
    throw std::runtime_error("Impossibile scrivere " + Path.toStdString());
}

// Keeps the folder as given and drops the last extension: "a/b.c.png" gives "a/b.c", and a bare
// "b.png" gives "./b".
QString WithoutExtension(const QString& FileName) {
  const QFileInfo Info(FileName);
  return Info.path() + QLatin1Char('/') + Info.completeBaseName();
}

}  // namespace

QByteArray EncodeJpeg(const QImage& Picture) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  if (!Picture.save(&Buffer, "JPEG")) throw std::runtime_error("Impossibile convertire l'immagine in JPEG");
  return Bytes;
}

FileDialogRequest PictureOpenRequest() {
  FileDialogRequest Request;
  Request.Caption = QStringLiteral("Selezione grafico (oggetto OLE)");
  Request.Filter = QStringLiteral(
      "Tutti i file (*.BMP *.JPG *.JPEG *.DXF);;Formato Bitmap (*.BMP);;Formato JPEG (*.JPG *.JPEG);;"
      "Formato DXF (*.DXF)");
  return Request;
}

bool LoadPictureIntoField(IAppServices& Services, IPraticaWindow& Window, QString FileName,
                          corvane::TBlobField* Field) {
  if (FileName.isEmpty()) {
    const QString Chosen = Services.ChooseOpenFile(PictureOpenRequest());
    if (Chosen.isEmpty() || !QFileInfo(Chosen).isFile()) return false;
    FileName = Chosen;
  }
  // Only the last suffix counts, in any case: "foto.v2.jpeg" gives ".JPEG". A name without one
  // gives ".", which matches no branch and ends in false.
  const QString Extension = QLatin1Char('.') + QFileInfo(FileName).suffix().toUpper();
  if (Extension == QLatin1String(".PDF")) return Window.ExtractPdfImage(Field, FileName);
  if (Extension == QLatin1String(".DXF")) return Window.ImportCadDrawing(Field, FileName);

  QByteArray Jpeg;
  if (Extension == QLatin1String(".BMP")) {
    Jpeg = EncodeJpeg(LoadPicture(FileName, "BMP"));
  } else if (Extension == QLatin1String(".PNG")) {
    Jpeg = EncodeJpeg(OnBitmap(LoadPicture(FileName, "PNG")));
  } else if (Extension == QLatin1String(".JPG") || Extension == QLatin1String(".JPEG")) {
    // Without a field the file is already the wanted result, so it is neither opened nor decoded.
    if (Field == nullptr) {
      if (Extension == QLatin1String(".JPEG")) {
        const QString Target = WithoutExtension(FileName) + QStringLiteral(".JPG");
        // QFile::rename does not overwrite, so an existing ".JPG" has to go first.
        QFile::remove(Target);
        if (!QFile::rename(FileName, Target))
          throw std::runtime_error("Impossibile rinominare " + FileName.toStdString());
      }
      return true;
    }
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) throw std::runtime_error("Immagine non leggibile: " + FileName.toStdString());
    // The original bytes are stored, which avoids the loss of a second JPEG encoding. The decoding
    // below is only a check, and it throws before the field is touched.
    Jpeg = File.readAll();
    LoadPicture(FileName, "JPEG");  // refuses a file that is not a JPEG
  } else {
    return false;
  }

  StoreJpegPicture(Field, Jpeg, FileName);
  return true;
}

void StoreJpegPicture(corvane::TBlobField* Field, const QByteArray& Jpeg, const QString& SourceFileName) {
  if (Field != nullptr)
    StoreInField(*Field, Jpeg);
  else
    WriteFile(WithoutExtension(SourceFileName) + QStringLiteral(".JPG"), Jpeg);
}

bool IsBitmapField(corvane::TBlobField* Field) {
  if (Field == nullptr) return false;
  try {
    return IsBitmapContent(FieldBytes(*Field));
  } catch (...) {
    return false;
  }
}

// Unlike IsBitmapField, this lets an exception from reading the field reach the caller.
bool GraphicFieldToBitmap(corvane::TBlobField* Field, QImage& Bitmap) {
  return Field != nullptr && GraphicContentToImage(FieldBytes(*Field), Bitmap);
}

}  // namespace arv
