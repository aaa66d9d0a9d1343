// The general settings without widgets: the millesimi decimals of a dossier
// (No, Yes, and an alteration refused because another process holds UNITA),
// the decimals without a dossier, the skin, the save folder, the update
// frequency, the check-list models and the logo.
#include <QBuffer>
#include <QImage>

#include "app/shell/settings_logic.h"
#include "app/store/document_services.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/testing/file_holder.h"
#include "app/ui/picture_fields.h"
#include "engine/dataset/stream.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// The case of the table files' names is not fixed, and Linux file names are case sensitive, so the
// folder is searched instead of building the path. Gives an empty string when the table has no
// .dat file there.
QString TableFile(const QString& Folder, const QString& Table) {
  for (const QString& name : QDir(Folder).entryList(QDir::Files))
    if (name.compare(Table + QStringLiteral(".dat"), Qt::CaseInsensitive) == 0) return Folder + u'/' + name;
  return {};
}

// A dossier window that, between closing and reopening its tables, lets
// another process hold UNITA exclusively.
class HeldUnitaWindow : public IDossierWindow {
 public:
  explicit HeldUnitaWindow(IDossierWindow& Inner) : inner_(Inner) {}
  QObject* Object() override { return inner_.Object(); }
  PraticaDocument& Document() override { return inner_.Document(); }
  QString Caption() const override { return inner_.Caption(); }
  void SetCaption(const QString& Value) override { inner_.SetCaption(Value); }
  void InizializzaDocumento() override { inner_.InizializzaDocumento(); }
  // The lock is released before the inner window reopens its tables, otherwise UNITA could not be
  // opened again and the test could not look at the dossier afterwards.
  void ApriTutto() override {
    holder_.reset();
    inner_.ApriTutto();
  }
  // The order matters: the dossier's own tables are closed first, and only then is UNITA's file
  // locked, so the lock falls exactly between closing and reopening, where the alteration takes
  // place. Held keeps whether the lock was obtained; without it the test would prove nothing.
  void ChiudiTutto() override {
    inner_.ChiudiTutto();
    holder_ = std::make_unique<FileHolder>(TableFile(Document().cArchivioPath, QStringLiteral("UNITA")),
                                           FileHolder::Flock);
    Held = holder_->Held();
  }
  void CaricaDatiFromNCD(const QString& File) override { inner_.CaricaDatiFromNCD(File); }
  void SetEnabled(bool Value) override { inner_.SetEnabled(Value); }
  bool RequestClose() override { return inner_.RequestClose(); }
  void Discard() override { inner_.Discard(); }
  bool Held = false;

 private:
  // Not owned: the wrapped window has to outlive this one. Everything except opening and closing
  // is passed straight on to it.
  IDossierWindow& inner_;
  std::unique_ptr<FileHolder> holder_;
};

class SettingsLogicTest : public FrameTest {
 protected:
  // The program is installed and started before each test because OpenDossier() goes through the
  // frame's logic and takes the dossier's window from it.
  void SetUp() override {
    FrameTest::SetUp();
    Install();
    Start();
  }
  // Opens a dossier with two units whose shares are 333.33 and 666.67.
  PraticaDocument& OpenDossier() {
    logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Condominio.KQ7"), 2));
    PraticaDocument& doc = Window(0)->Document();
    corvane::TCorvaneTable& unita = *doc.CorvaneTableUNITA;
    const double shares[] = {333.33, 666.67};
    unita.First();
    for (double share : shares) {
      unita.Edit();
      unita.FieldByName("MILLESIMI")->SetAsFloat(share);
      // Half of 333.33 is 166.665, which needs a third decimal while the field has two. What is
      // stored therefore depends on the field, and the tests compare with the shares read back
      // through Shares() instead of with these numbers.
      unita.FieldByName("MILLESIMIIMPIANTI")->SetAsFloat(share / 2);
      unita.Post();
      unita.Next();
    }
    return doc;
  }
  // Every file of Folder with its bytes.
  static QMap<QString, QByteArray> FolderBytes(const QString& Folder) {
    QMap<QString, QByteArray> out;
    // The map is keyed by file name, so two equal maps mean the same set of files with the same
    // bytes; a file added or removed shows up as well. Subfolders are not looked into.
    for (const QString& name : QDir(Folder).entryList(QDir::Files)) out[name] = Bytes(Folder + u'/' + name);
    return out;
  }
  static int DatiDecimals(PraticaDocument& Doc) { return Doc.CorvaneTableDATI->FieldByName("MILLESIMIDECIMALI")->AsInteger(); }
  static int UnitaScale(PraticaDocument& Doc, const char* Field) {
    // For these fields Size() is the number of decimals of the column as the open table has it, so
    // it shows whether the table itself was altered and not just the setting in DATI.
    return Doc.CorvaneTableUNITA->FieldByName(Field)->Size();
  }
  // Gives two values a row, MILLESIMI and then MILLESIMIIMPIANTI, so four for the dossier with two
  // units. It moves the table's cursor and leaves it at the end.
  static std::vector<double> Shares(PraticaDocument& Doc) {
    std::vector<double> out;
    corvane::TCorvaneTable& unita = *Doc.CorvaneTableUNITA;
    for (unita.First(); !unita.Eof(); unita.Next()) {
      out.push_back(unita.FieldByName("MILLESIMI")->AsFloat());
      out.push_back(unita.FieldByName("MILLESIMIIMPIANTI")->AsFloat());
    }
    return out;
  }
  // Builds the logic the way the dialog uses it, with FormShow already run. The callbacks are
  // attached after that, so nothing FormShow does reaches them. They refer to the fixture, so the
  // object must not outlive the test. A null Window means that no dossier is open.
  std::unique_ptr<ImpostazioniLogic> Settings(IDossierWindow* Window) {
    auto settings = std::make_unique<ImpostazioniLogic>(*context, services, documents, Window);
    settings->FormShow();
    settings->ApplySkin = [this] { ++skinApplied; };
    settings->DataPathChanged = [this](const QString& Path) { logic->OpenDialogMAIN.InitialDir = logic->SaveDialogMAIN.InitialDir = Path; };
    return settings;
  }
  DocumentServicesStandIn documents{services};
  int skinApplied = 0;
};

TEST_F(SettingsLogicTest, DecimalsAnsweredNoPutTheValueBackAndTouchNoFile) {
  PraticaDocument& doc = OpenDossier();
  const auto before = FolderBytes(doc.cArchivioPath);
  auto settings = Settings(Window(0));
  EXPECT_EQ(settings->nMillesimiDec, 2);
  settings->SetDecimals(3);
  // The question is asked inside FormClose, so its answer has to be queued before the call.
  services.QueueAnswer(ModalResult::No);
  settings->FormClose();
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kDecimalsQuestion)});
  EXPECT_EQ(DatiDecimals(doc), 2);
  // Taken before the settings were opened, so neither showing them nor changing the number and
  // then answering No may leave a trace in any file of the dossier.
  EXPECT_EQ(FolderBytes(doc.cArchivioPath), before);
  EXPECT_EQ(UnitaScale(doc, "MILLESIMI"), 2);
}

TEST_F(SettingsLogicTest, DecimalsAnsweredYesAlterUnitaKeepingTheShares) {
  PraticaDocument& doc = OpenDossier();
  const std::vector<double> shares = Shares(doc);
  auto settings = Settings(Window(0));
  settings->SetDecimals(3);
  services.QueueAnswer(ModalResult::Yes);
  settings->FormClose();
  // The alteration closes and reopens the dossier's tables. Both must be open again before their
  // fields are read, hence the assertions that stop the test.
  ASSERT_TRUE(doc.CorvaneTableUNITA->Active());
  ASSERT_TRUE(doc.CorvaneTableDATI->Active());
  EXPECT_EQ(UnitaScale(doc, "MILLESIMI"), 3);
  EXPECT_EQ(UnitaScale(doc, "MILLESIMIIMPIANTI"), 3);
  // Going from two decimals to three loses nothing, so the shares are compared exactly, without a
  // tolerance.
  EXPECT_EQ(Shares(doc), shares);
  EXPECT_EQ(DatiDecimals(doc), 3);
  // Every busy state entered during the alteration has been left again.
  EXPECT_EQ(services.BusyDepth(), 0);
  // Only the question: no error.
  EXPECT_EQ(Messages().size(), 1);
}

// After the Yes the closing of the tables triggers the lock, the alteration of UNITA fails, and
// reopening releases the lock. Two messages are expected: the question and then the error. The
// table must keep its scale, its shares and its bytes, and DATI must agree with it again.
TEST_F(SettingsLogicTest, DecimalsRefusedByAHeldUnitaShowTheErrorAndPutDatiBack) {
  PraticaDocument& doc = OpenDossier();
  const std::vector<double> shares = Shares(doc);
  const QByteArray unitaBefore = Bytes(TableFile(doc.cArchivioPath, QStringLiteral("UNITA")));
  HeldUnitaWindow held(*Window(0));
  auto settings = Settings(&held);
  settings->SetDecimals(3);
  services.QueueAnswer(ModalResult::Yes);
  settings->FormClose();
  // Checked first: if the lock was not obtained, the results below would say nothing about a
  // refusal.
  ASSERT_TRUE(held.Held);
  const QStringList messages = Messages();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(services.Dialogs().back().Type, MsgDlgType::Error);
  ASSERT_TRUE(doc.CorvaneTableUNITA->Active());
  EXPECT_EQ(UnitaScale(doc, "MILLESIMI"), 2);
  EXPECT_EQ(Shares(doc), shares);
  EXPECT_EQ(Bytes(TableFile(doc.cArchivioPath, QStringLiteral("UNITA"))), unitaBefore);
  // DATI says 2 again, and says it on disk.
  EXPECT_EQ(DatiDecimals(doc), 2);
  // Browse state means that no edit is left pending on DATI, so the 2 read above is a posted
  // value.
  EXPECT_EQ(doc.CorvaneTableDATI->State(), corvane::dsBrowse);
  // The document's tables are closed and DATI is read through a table of its own, in the same
  // session, so the value comes from the file and not from the record the document had in memory.
  // The document is then opened again as it was.
  doc.ChiudiTutto();
  corvane::TCorvaneTable dati(nullptr);
  dati.SetSessionName(doc.CorvaneSessionPRATICA->SessionName());
  dati.SetDatabaseName(doc.cArchivioPath.toStdString());
  dati.SetTableName("DATI");
  dati.Open();
  EXPECT_EQ(dati.FieldByName("MILLESIMIDECIMALI")->AsInteger(), 2);
  dati.Close();
  doc.ApriTutto();
}

// With no dossier there is nothing to alter, so no question is asked and the number goes straight
// to IMPOSTAZIONI.
TEST_F(SettingsLogicTest, WithoutADossierOnlyImpostazioniChanges) {
  auto settings = Settings(nullptr);
  settings->SetDecimals(4);
  settings->FormClose();
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(SystemTable("IMPOSTAZIONI")->FieldByName("MILLESIMIDECIMALI")->AsInteger(), 4);
}

TEST_F(SettingsLogicTest, UntickingTheSkinRemovesItAtClosing) {
  ASSERT_TRUE(context->UseSkins);
  auto settings = Settings(nullptr);
  settings->Impostazioni().Edit();
  settings->Impostazioni().FieldByName("USESKIN")->SetAsBoolean(false);
  settings->Impostazioni().Post();
  // Posting the field alone does not touch the running program; the skin is applied once, when the
  // settings close.
  EXPECT_EQ(skinApplied, 0);
  settings->FormClose();
  EXPECT_FALSE(context->UseSkins);
  EXPECT_EQ(skinApplied, 1);
  EXPECT_FALSE(SystemTable("IMPOSTAZIONI")->FieldByName("USESKIN")->AsBoolean());
}

TEST_F(SettingsLogicTest, FolderNeedsAWritableSystemIni) {
  const QString ini = AppContext::SystemIniPath();
  const QByteArray before = Bytes(ini);
  // The permission is taken away before Load, so the context is loaded with the ini already
  // read-only. It is given back before the checks, so that the file is writable again even if one
  // of them fails.
  QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup);
  context->Load();
  auto settings = Settings(nullptr);
  services.QueueFolder(Files());
  settings->BrowseFolder();
  EXPECT_EQ(Messages(), QStringList{WithFinalPeriod(QString::fromUtf8(kAdminFolderMessage))});
  // The text is set directly, past the refused chooser, to show that closing does not store the
  // folder either.
  settings->FolderText = Files();
  settings->btnChiudiClick();
  QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(Bytes(ini), before);
  EXPECT_NE(context->DataPath, Files());
}

TEST_F(SettingsLogicTest, AChosenFolderBecomesDataPathAndTheDialogsStartThere) {
  auto settings = Settings(nullptr);
  services.QueueFolder(Files());
  settings->BrowseFolder();
  EXPECT_EQ(services.Calls().back().Request.Folder, context->DataPath);  // the chooser starts at DataPath
  EXPECT_EQ(settings->FolderText, Files());
  settings->btnChiudiClick();
  EXPECT_EQ(QSettings(AppContext::SystemIniPath(), QSettings::IniFormat)
                .value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/DataPath"))
                .toString(),
            Files());
  EXPECT_EQ(context->DataPath, Files());
  EXPECT_EQ(logic->OpenDialogMAIN.InitialDir, Files());
  EXPECT_EQ(logic->SaveDialogMAIN.InitialDir, Files());
}

// The link has a different path but leads to the same folder, so closing must neither rewrite the
// ini nor report a change. The callback given by Settings() is replaced here by one that counts.
TEST_F(SettingsLogicTest, TheSameFolderThroughALinkWritesNothing) {
  const QString link = Files() + QStringLiteral("/link-to-data");
  ASSERT_TRUE(QFile::link(context->DataPath, link));
  const QByteArray before = Bytes(AppContext::SystemIniPath());
  auto settings = Settings(nullptr);
  settings->FolderText = link;
  int changed = 0;
  settings->DataPathChanged = [&](const QString&) { ++changed; };
  settings->btnChiudiClick();
  EXPECT_EQ(Bytes(AppContext::SystemIniPath()), before);
  EXPECT_EQ(changed, 0);
  // Letter case counts here: another case is another folder.
  EXPECT_FALSE(SameFolder(context->DataPath, context->DataPath.toUpper()));
  EXPECT_TRUE(SameFolder(context->DataPath, context->DataPath + QStringLiteral("/.")));
}

TEST_F(SettingsLogicTest, FrequencyChoicesStoreTheirDays) {
  auto settings = Settings(nullptr);
  EXPECT_EQ(settings->FrequencyIndex(), 2);  // the seed's 30 days: "Mensile"
  // Each choice makes a round trip: the index is stored as a number of days, read back from the
  // table, and turned into the index again. This works only while no two choices have the same
  // number of days.
  for (int i = 0; i < int(std::size(kUpdateFrequencies)); ++i) {
    settings->SetFrequencyIndex(i);
    EXPECT_EQ(SystemTable("AUTOUPDATE")->FieldByName("FREQUENZA")->AsInteger(), kUpdateFrequencies[i].Days)
        << kUpdateFrequencies[i].Caption;
    EXPECT_EQ(settings->FrequencyIndex(), i);
  }
  EXPECT_EQ(kUpdateFrequencies[0].Days, 0);
  EXPECT_EQ(kUpdateFrequencies[3].Days, 90);
}

TEST_F(SettingsLogicTest, CheckListsAreTheModelFilesWithoutExtension) {
  const QString folder = context->SystemPath + QStringLiteral("/CHECKLIST");
  // The files are put in place before Settings() is called, so they are there whenever the list is
  // read. The lower-case .dat counts as a model, the .txt does not.
  QFile extra(folder + QStringLiteral("/extra.dat"));
  ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
  extra.close();
  QDir().mkpath(folder + QStringLiteral("/NESTED.DAT"));  // a folder is no model
  QFile other(folder + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  auto settings = Settings(nullptr);
  EXPECT_TRUE(settings->CheckLists.contains(QStringLiteral("extra")));
  for (const char* model : {"ECOBONUS", "SISMABONUS", "BONUSFACCIATE"})
    EXPECT_TRUE(settings->CheckLists.contains(QLatin1String(model))) << model;
  EXPECT_FALSE(settings->CheckLists.contains(QStringLiteral("NESTED")));
  EXPECT_FALSE(settings->CheckLists.contains(QStringLiteral("notes")));
  settings->SetChecklist("CHECKLISTECOBONUS", QStringLiteral("extra"));
  EXPECT_EQ(SystemTable("IMPOSTAZIONI")->FieldByName("CHECKLISTECOBONUS")->AsString(), "extra");
}

TEST_F(SettingsLogicTest, APngLogoIsStoredAsJpegAndDeletingAskedNoKeepsIt) {
  const QString png = Files() + QStringLiteral("/logo.png");
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x60, 0xA0));
  ASSERT_TRUE(image.save(png, "PNG"));
  auto settings = Settings(nullptr);
  ASSERT_TRUE(settings->InsertPicture(png));
  // SaveToStream belongs to the blob field, hence the cast from the general field; it gives the
  // stored bytes exactly as they are.
  auto* figura = dynamic_cast<corvane::TBlobField*>(settings->Intestazione().FieldByName("FIGURA"));
  corvane::TMemoryStream stream;
  figura->SaveToStream(stream);
  const QByteArray stored = QByteArray::fromStdString(stream.Data());
  // FF D8 are the two bytes every JPEG starts with, so the PNG was converted and not merely
  // copied.
  EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << "not a JPEG";
  QImage back;
  ASSERT_TRUE(GraphicFieldToBitmap(figura, back));
  // JPEG is lossy, so only the 40 by 20 size is compared and not the pixels.
  EXPECT_EQ(back.size(), image.size());

  services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(settings->DeletePicture());
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kDeleteLogoQuestion)});
  EXPECT_FALSE(figura->IsNull());
  settings->ShowPicture();
  ASSERT_EQ(documents.ShownPictures.size(), 1u);
  // The viewer receives the bytes of the field itself, which also shows that the No above left the
  // logo unchanged.
  EXPECT_EQ(documents.ShownPictures[0], stored);
  services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(settings->DeletePicture());
  // The deletion is checked through a second table after closing, so it must have reached the
  // file.
  settings->FormClose();
  auto intestazione = SystemTable("INTESTAZIONE");
  EXPECT_TRUE(intestazione->FieldByName("FIGURA")->IsNull());
}

}  // namespace
}  // namespace arv
