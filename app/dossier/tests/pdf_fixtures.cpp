/*
 * Builds small PDF files in memory, so that a test can state exactly which pictures a page holds.
 * RawPdf writes the file object by object through ObjectWriter: a number is reserved first, the
 * body is put later, and Finish adds the cross-reference table from the recorded offsets.
 * JpegImage and RgbImage prepare the image records that RawPdf takes. VectorPdf draws through
 * QPdfWriter instead, and EncryptedPdf passes finished bytes through qpdf.
 */
#include "pdf_fixtures.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <zlib.h>

namespace arv::testing {

namespace {

QByteArray Deflate(const QByteArray& Bytes) {
  // compressBound gives the worst-case length, so the buffer is large enough for any input.
  // compress then overwrites Size with the length really used, and the array is cut to it. The
  // result has the zlib wrapping that /FlateDecode expects.
  uLongf Size = compressBound(static_cast<uLong>(Bytes.size()));
  QByteArray Out(static_cast<qsizetype>(Size), '\0');
  compress(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(Bytes.constData()),
           static_cast<uLong>(Bytes.size()));
  Out.resize(static_cast<qsizetype>(Size));
  return Out;
}

// Object numbers start at 1, so object Id keeps its offset in offsets_[Id - 1]. Reserving apart
// from writing lets objects refer to each other before either is written; each reserved number
// needs its Put before Finish, or its offset stays -1.
class ObjectWriter {
 public:
  int Reserve() { offsets_.push_back(-1); return static_cast<int>(offsets_.size()); }
  void Put(int Id, const QByteArray& Body) {
    // The offset is taken before the object is appended: the first object written starts at 9, the
    // length of the header line.
    offsets_[Id - 1] = out_.size();
    out_ += QByteArray::number(Id) + " 0 obj\n" + Body + "\nendobj\n";
  }
  void Stream(int Id, QByteArray Dict, const QByteArray& Data) {
    // /Length counts the bytes of Data alone; the line break before endstream is not part of it.
    Put(Id, "<< " + Dict + " /Length " + QByteArray::number(Data.size()) + " >>\nstream\n" + Data + "\nendstream");
  }
  QByteArray Finish(int Root) {
    const qsizetype Xref = out_.size();
    // The table has one entry more than there are objects, since entry 0 is the head of the free
    // list. Each entry must be exactly 20 bytes: offset 9 becomes "0000000009 00000 n " and a line
    // break.
    out_ += "xref\n0 " + QByteArray::number(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype Offset : offsets_) out_ += QByteArray::number(Offset).rightJustified(10, '0') + " 00000 n \n";
    out_ += "trailer\n<< /Size " + QByteArray::number(offsets_.size() + 1) + " /Root " + QByteArray::number(Root) +
            " 0 R >>\nstartxref\n" + QByteArray::number(Xref) + "\n%%EOF\n";
    return out_;
  }

 private:
  QByteArray out_ = "%PDF-1.4\n";
  std::vector<qsizetype> offsets_;
};

QByteArray Names(const std::vector<int>& Images, const std::vector<int>& Ids) {
  QByteArray Out;
  // The name carries the index in the image list and the reference the object number: with Ids {3,
  // 4, 5}, image 1 gives "/Im1 4 0 R". Draws can thus name an image without knowing its object
  // number.
  for (int i : Images) Out += "/Im" + QByteArray::number(i) + " " + QByteArray::number(Ids[i]) + " 0 R ";
  return Out;
}

QByteArray Draws(const std::vector<int>& Images) {
  QByteArray Out;
  // An image fills the unit square, so the matrix makes it 50 x 50 points at (10, 10). q and Q
  // keep one image's matrix from multiplying into the next.
  for (int i : Images) Out += "q 50 0 0 50 10 10 cm /Im" + QByteArray::number(i) + " Do Q\n";
  return Out;
}

}  // namespace

QByteArray RawPdf(const std::vector<RawImage>& Images, const std::vector<RawPage>& Pages) {
  ObjectWriter W;
  // The catalogue becomes object 1, the page tree 2, and the images follow from 3. Both are
  // reserved here because pages name the tree as parent, but are written last, when the list of
  // pages is complete.
  const int Catalog = W.Reserve(), Tree = W.Reserve();
  std::vector<int> ImageIds;
  for (const RawImage& I : Images) {
    const int Id = W.Reserve();
    ImageIds.push_back(Id);
    QByteArray Dict = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(I.Width) + " /Height " +
                      QByteArray::number(I.Height) + " /ColorSpace " + I.ColorSpace + " /BitsPerComponent " +
                      QByteArray::number(I.Bits);
    if (!I.Filter.isEmpty()) Dict += " /Filter " + I.Filter;
    W.Stream(Id, Dict, I.Data);
  }
  QByteArray Kids;
  for (const RawPage& P : Pages) {
    const int Page = W.Reserve(), Content = W.Reserve();
    QByteArray XObjects = Names(P.Images, ImageIds);
    QByteArray Body = Draws(P.Images);
    // The form has its own resources, so an image listed only in FormImages does not appear among
    // the page's own.
    if (!P.FormImages.empty()) {
      const int Form = W.Reserve();
      W.Stream(Form,
               "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << " +
                   Names(P.FormImages, ImageIds) + ">> >>",
               Draws(P.FormImages));
      XObjects += "/Fm0 " + QByteArray::number(Form) + " 0 R ";
      Body += "/Fm0 Do\n";
    }
    W.Stream(Content, QByteArray(), Body);
    W.Put(Page, "<< /Type /Page /Parent " + QByteArray::number(Tree) + " 0 R /MediaBox [0 0 200 200] /Resources << /XObject << " +
                    XObjects + ">> >> /Contents " + QByteArray::number(Content) + " 0 R >>");
    Kids += QByteArray::number(Page) + " 0 R ";
  }
  W.Put(Tree, "<< /Type /Pages /Kids [" + Kids + "] /Count " + QByteArray::number(Pages.size()) + " >>");
  W.Put(Catalog, "<< /Type /Catalog /Pages " + QByteArray::number(Tree) + " 0 R >>");
  return W.Finish(Catalog);
}

QByteArray JpegOf(int Width, int Height, QColor Mark) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) Image.setPixel(x, y, qRgb(x * 255 / Width, y * 255 / Height, 128));
  // The painter is a temporary that ends with this statement, so the image is no longer being
  // painted on when it is saved.
  QPainter(&Image).fillRect(QRect(0, 0, Width / 2, Height / 2), Mark);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "JPEG", 90);
  return Bytes;
}

RawImage JpegImage(int Width, int Height, QColor Mark) {
  return RawImage{Width, Height, JpegOf(Width, Height, Mark), "/DCTDecode", "/DeviceRGB", 8};
}

RawImage RgbImage(int Width, int Height, QColor Colour) {
  QByteArray Pixels;
  for (int i = 0; i < Width * Height; ++i)
    Pixels.append(char(Colour.red())).append(char(Colour.green())).append(char(Colour.blue()));
  return RawImage{Width, Height, Deflate(Pixels), "/FlateDecode", "/DeviceRGB", 8};
}

QByteArray VectorPdf(int Pages) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  QPdfWriter Writer(&Buffer);
  Writer.setPageSize(QPageSize(QPageSize::A4));
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  // At 72 dots per inch one painter unit is one point, so the frame measures 400 x 600 points.
  Writer.setResolution(72);
  QPainter Painter(&Writer);
  for (int p = 0; p < Pages; ++p) {
    // The painter has already opened the first page; a call for page 0 would leave a blank page in
    // front.
    if (p > 0) Writer.newPage();
    Painter.setPen(QPen(Qt::blue, 4));
    Painter.drawRect(40, 40, 400, 600);
    Painter.drawLine(40, 40, 440, 640);
  }
  // Ending the painter completes the document in the buffer, so it must come before Bytes is
  // returned.
  Painter.end();
  return Bytes;
}

QByteArray EncryptedPdf(const QByteArray& Content) {
  QPDF Pdf;
  // qpdf reads from Content's memory without copying it, so Content must stay alive until the
  // writer has finished.
  Pdf.processMemoryFile("plain", Content.constData(), static_cast<size_t>(Content.size()));
  QPDFWriter Writer(Pdf);
  Writer.setOutputMemory();
  Writer.setR6EncryptionParameters("segreto", "proprietario", true, true, true, true, true, true, qpdf_r3p_full, true);
  Writer.write();
  std::shared_ptr<Buffer> Out = Writer.getBufferSharedPointer();
  return QByteArray(reinterpret_cast<const char*>(Out->getBuffer()), static_cast<qsizetype>(Out->getSize()));
}

bool WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray ReadFile(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

}  // namespace arv::testing
