/*
 * Exercises the loading of picture files into a blob field and the recognition of what such a
 * field holds. The fixture opens an in-memory dataset with one graphic column and one posted row;
 * tests put raw bytes there with SetContent, run the function on files of a temporary folder, and
 * read the bytes back with FieldContent. The fake services answer the file chooser and log its
 * call, while the recording window logs the PDF and DXF requests handed to it. Stored JPEG data is
 * recognised by its first two bytes, FF D8.
 */
#include "app/ui/picture_fields.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"
#include "app/testing/recording_pratica_window.h"
#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

QImage Sample() {
  QImage Image(8, 6, QImage::Format_RGB32);
  Image.fill(Qt::yellow);
  return Image;
}

class PictureFieldsTest : public ::testing::Test {
 protected:
  // A row has to exist before a blob can be loaded, so one is appended and posted with FOTO still
  // empty. Foto is a borrowed pointer that the fixture does not delete.
  void SetUp() override {
    T.AddColumn("FOTO", corvane::ftGraphic);
    T.Open();
    T.Append();
    T.Post();
    Foto = static_cast<corvane::TBlobField*>(T.FieldByName("FOTO"));
  }
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  // The format is given apart from the name, so a file's extension and its content can disagree.
  QString Save(const QString& Name, const char* Format) const {
    EXPECT_TRUE(Sample().save(Path(Name), Format));
    return Path(Name);
  }
  QByteArray FieldContent() {
    corvane::TMemoryStream Stream;
    Foto->SaveToStream(Stream);
    return QByteArray::fromStdString(Stream.Data());
  }
  void SetContent(const QByteArray& Bytes) {
    // The blob is loaded between Edit and Post, which leaves the dataset in browse state for the
    // function under test.
    T.Edit();
    corvane::TMemoryStream Stream(Bytes.toStdString());
    Foto->LoadFromStream(Stream);
    T.Post();
  }
  QStringList Entries() const {
    QStringList Names = QDir(dir_.path()).entryList(QDir::Files);
    Names.sort();
    return Names;
  }

  QTemporaryDir dir_;
  corvane::TMemoryDataSet T;
  corvane::TBlobField* Foto = nullptr;
  FakeAppServices services_;
  RecordingPraticaWindow window_;
};

TEST_F(PictureFieldsTest, PicturesAreStoredInTheFieldAsJpeg) {
  // The last row is a valid BMP named d.GIF, so its refusal comes from the extension and not from
  // unreadable content.
  const struct {
    const char* Name;
    const char* Format;
    bool Stored;
  } cases[] = {{"a.BMP", "BMP", true}, {"b.png", "PNG", true}, {"c.JPG", "JPEG", true}, {"d.GIF", "BMP", false}};
  for (const auto& c : cases) {
    // The field is emptied first, so the JPEG of the previous row cannot pass for the result of
    // this one.
    SetContent(QByteArray());
    const QString File = Save(QString::fromLatin1(c.Name), c.Format);
    EXPECT_EQ(LoadPictureIntoField(services_, window_, File, Foto), c.Stored) << c.Name;
    const QByteArray Content = FieldContent();
    if (c.Stored) {
      EXPECT_TRUE(Content.startsWith("\xFF\xD8")) << c.Name;
      QImage Read;
      ASSERT_TRUE(GraphicFieldToBitmap(Foto, Read)) << c.Name;
      EXPECT_EQ(Read.size(), QSize(8, 6)) << c.Name;
    } else {
      EXPECT_TRUE(Content.isEmpty()) << c.Name;
    }
  }
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

TEST_F(PictureFieldsTest, WithoutAFieldTheFileBecomesAJpegBesideIt) {
  Save("foto.JPEG", "JPEG");
  Save("pianta.PNG", "PNG");
  EXPECT_TRUE(LoadPictureIntoField(services_, window_, Path("foto.JPEG"), nullptr));
  EXPECT_TRUE(LoadPictureIntoField(services_, window_, Path("pianta.PNG"), nullptr));
  // foto.JPEG has given way to foto.JPG, while pianta.PNG stays beside the JPEG made from it.
  EXPECT_EQ(Entries(), (QStringList{"foto.JPG", "pianta.JPG", "pianta.PNG"}));
  QFile Jpg(Path("pianta.JPG"));
  ASSERT_TRUE(Jpg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Jpg.readAll().startsWith("\xFF\xD8"));
}

TEST_F(PictureFieldsTest, CancelledChooserChangesNothing) {
  SetContent("BM-old");
  // An empty file name makes the function ask through the chooser, and with no file queued the
  // chooser counts as cancelled.
  EXPECT_FALSE(LoadPictureIntoField(services_, window_, QString(), Foto));
  EXPECT_EQ(FieldContent(), QByteArray("BM-old"));
  ASSERT_EQ(services_.CallNames(), QStringList{"ChooseOpenFile"});
  EXPECT_EQ(services_.Calls()[0].Request.Caption, QStringLiteral("Selezione grafico (oggetto OLE)"));
  // A chosen name that does not exist is no choice either.
  services_.QueueFile(Path("manca.BMP"));
  EXPECT_FALSE(LoadPictureIntoField(services_, window_, QString(), Foto));
  EXPECT_EQ(FieldContent(), QByteArray("BM-old"));
}

TEST_F(PictureFieldsTest, ChosenFileIsLoaded) {
  services_.QueueFile(Save("scelta.bmp", "BMP"));
  EXPECT_TRUE(LoadPictureIntoField(services_, window_, QString(), Foto));
  EXPECT_TRUE(FieldContent().startsWith("\xFF\xD8"));
}

TEST_F(PictureFieldsTest, PdfAndDxfGoToTheWindowsPictureServices) {
  // Neither file below exists on disk. The result is the window's own answer, true and then false,
  // and the extension is matched in upper and lower case.
  window_.PictureStored = true;
  EXPECT_TRUE(LoadPictureIntoField(services_, window_, Path("tavola.PDF"), Foto));
  window_.PictureStored = false;
  EXPECT_FALSE(LoadPictureIntoField(services_, window_, Path("pianta.dxf"), Foto));
  EXPECT_EQ(window_.Log, (QStringList{"ExtractPdfImage " + Path("tavola.PDF"), "ImportCadDrawing " + Path("pianta.dxf")}));
}

TEST_F(PictureFieldsTest, UnreadablePictureRaisesAndKeepsTheField) {
  SetContent("BM-old");
  QFile Bad(Path("rotto.BMP"));
  ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
  Bad.write("not a bitmap");
  Bad.close();
  EXPECT_THROW(LoadPictureIntoField(services_, window_, Path("rotto.BMP"), Foto), std::runtime_error);
  // The error has to come before the field is touched, so the old bytes are still complete.
  EXPECT_EQ(FieldContent(), QByteArray("BM-old"));
}

TEST_F(PictureFieldsTest, OnlyBitmapsCountAsBitmapFields) {
  QByteArray Bmp, Jpeg;
  {
    // The inner block ends both buffers before their byte arrays are copied into the cases.
    QBuffer B(&Bmp);
    B.open(QIODevice::WriteOnly);
    Sample().save(&B, "BMP");
    QBuffer J(&Jpeg);
    J.open(QIODevice::WriteOnly);
    Sample().save(&J, "JPEG");
  }
  const struct {
    const char* Name;
    QByteArray Content;
    bool Bitmap;
  } cases[] = {{"bmp", Bmp, true}, {"jpeg", Jpeg, false}, {"garbage", "\x00\x13garbage", false}, {"empty", {}, false}};
  for (const auto& c : cases) {
    SetContent(c.Content);
    EXPECT_EQ(IsBitmapField(Foto), c.Bitmap) << c.Name;
  }
  // A null field is allowed and simply is no bitmap.
  EXPECT_FALSE(IsBitmapField(nullptr));
}

}  // namespace
}  // namespace arv
