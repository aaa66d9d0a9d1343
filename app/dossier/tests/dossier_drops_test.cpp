// What the window takes from drops: the local files of a file drop, and
// the subjects of the companion's "ZelcorDrag" appended to SOGGETTI from a
// fixture folder's KEVO_COPY_SOGGETTI.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "app/dossier/dossier_drops.h"
#include "app/store/dossier_layout.h"
#include "import_commands_fixture.h"

// Tests the two ways a drop is read: file URLs become local paths, and the companion's text names
// a folder whose subjects are copied into the dossier. CompanionDragFolder accepts or rejects the
// text, then AppendCompanionSubjects reads the folder's table and returns how many records it
// added, 0 on the failures tried here. The fixture writes that table through a session of its own.
// PrintTo is in the global namespace, like QString, so that the test library finds it and prints
// readable text.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace arv {
namespace {

TEST(LocalDroppedFiles, TakesOnlyLocalFiles) {
  QMimeData data;
  // Web and FTP addresses stand between the two local files, so the result also shows that order
  // is kept and a space in a path survives.
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b/pianta.png")), QUrl(QStringLiteral("http://x.test/f.pdf")),
                QUrl(QStringLiteral("ftp://x.test/g.pdf")), QUrl::fromLocalFile(QStringLiteral("/tmp/offerta.docx"))});
  EXPECT_EQ(LocalDroppedFiles(data),
            (QStringList{QStringLiteral("/tmp/a b/pianta.png"), QStringLiteral("/tmp/offerta.docx")}));
  QMimeData text;
  text.setText(QStringLiteral("/tmp/offerta.docx"));
  EXPECT_EQ(LocalDroppedFiles(text), QStringList());
}

struct DragCase {
  const char* Name;
  // Process id and folder, parted by CR LF.
  const char* Text;
  const char* Folder;  // "" when the drag is ignored
};

class CompanionDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(CompanionDrag, NamesAFolderOnlyWhenWellFormedAndForeign) {
  // 4242 plays the receiver's own process id: the two-line text starting 1234 yields /dati/kevo,
  // while the one starting 4242 is the window's own drag and yields an empty string.
  EXPECT_EQ(CompanionDragFolder(QString::fromUtf8(GetParam().Text), 4242), QString::fromUtf8(GetParam().Folder));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompanionDrag,
    ::testing::Values(DragCase{"Foreign", "1234\r\n/dati/kevo", "/dati/kevo"},
                      DragCase{"OwnPid", "4242\r\n/dati/kevo", ""},
                      DragCase{"ThreeLines", "1234\r\n/dati/kevo\r\nx", ""},
                      DragCase{"OneLine", "1234", ""},
                      DragCase{"NotANumber", "abc\r\n/dati/kevo", ""},
                      DragCase{"BareLineFeed", "1234\n/dati/kevo", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

class CompanionSubjectsTest : public ImportCommandsTest {
 protected:
  // KEVO_COPY_SOGGETTI in Folder with one subject per nation.
  void WriteCompanion(const QString& Folder, const std::vector<std::string>& Nations) {
    ASSERT_TRUE(QDir().mkpath(Folder));
    corvane::TCorvaneSession session(nullptr);
    session.SetSessionName("Session_Companion");
    session.SetPrivateDir(Folder.toStdString());
    session.Open();
    auto table = layout::NewDossierTable(Folder.toStdString(), session, kCompanionSubjectsTable);
    layout::FieldWriter fields(table->FieldDefs());
    fields.Integer("IDUNICO");
    fields.String("COGNOME-RAGSOC", 60);
    fields.String("NAZIONEDIRES", 40);
    layout::CreateDossierTable(*table);
    table->Open();
    int k = 0;
    for (const std::string& nation : Nations) {
      table->Append();
      // k is raised between the two numbers: the first record gets 100 and Soggetto 1, the third
      // 102 and Soggetto 3.
      table->FieldByName("IDUNICO")->SetAsInteger(100 + k);
      table->FieldByName("COGNOME-RAGSOC")->SetAsString("Soggetto " + std::to_string(++k));
      table->FieldByName("NAZIONEDIRES")->SetAsString(nation);
      table->Post();
    }
    table->Close();
  }
  // Walks the dossier's own table, so its cursor is left past the last record.
  QStringList Nations() {
    QStringList nations;
    auto& subjects = *doc->CorvaneTableSOGGETTI;
    for (subjects.First(); !subjects.Eof(); subjects.Next())
      nations << QString::fromStdString(subjects.FieldByName("NAZIONEDIRES")->AsString());
    return nations;
  }
};

TEST_F(CompanionSubjectsTest, AppendsEverySubjectEachTimeWithTheNationSettled) {
  const QString folder = Dir(QStringLiteral("kevo"));
  WriteCompanion(folder, {"Italia", "", "FRANCIA"});
  auto& subjects = *doc->CorvaneTableSOGGETTI;
  EXPECT_EQ(AppendCompanionSubjects(subjects, folder, Services), 3);
  // Italia and an empty nation both become italiana; another country's text is kept as it is.
  EXPECT_EQ(Nations(), (QStringList{QStringLiteral("italiana"), QStringLiteral("italiana"), QStringLiteral("FRANCIA")}));
  // A second import is not matched against the first: 3 and 3 make 6.
  EXPECT_EQ(AppendCompanionSubjects(subjects, folder, Services), 3);
  EXPECT_EQ(subjects.RecordCount(), 6);
  // New records of ours: the source's IDUNICO is not kept.
  subjects.Last();
  EXPECT_EQ(subjects.FieldByName("COGNOME-RAGSOC")->AsString(), "Soggetto 3");
  EXPECT_NE(subjects.FieldByName("IDUNICO")->AsInteger(), 102);
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(CompanionSubjectsTest, MissingFolderOrTableAddsNothing) {
  auto& subjects = *doc->CorvaneTableSOGGETTI;
  // A missing source counts as nothing to do: 0 and no message, unlike the damaged table below.
  EXPECT_EQ(AppendCompanionSubjects(subjects, QString::fromStdString(Root / "nessuna"), Services), 0);
  EXPECT_EQ(AppendCompanionSubjects(subjects, Dir(QStringLiteral("vuota")), Services), 0);
  EXPECT_EQ(AppendCompanionSubjects(subjects, QString(), Services), 0);
  EXPECT_EQ(subjects.RecordCount(), 0);
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(CompanionSubjectsTest, ADamagedTableIsShownAndLeavesTheSubjectsAlone) {
  const QString folder = Dir(QStringLiteral("rotta"));
  WriteCompanion(folder, {"Italia", "", "FRANCIA"});
  const QStringList data = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files);
  ASSERT_EQ(data.size(), 1);
  QFile file(folder + u'/' + data.front());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 size = file.size();
  // ReadWrite does not truncate, so this overwrites every byte from the start and leaves the
  // length unchanged.
  file.write(QByteArray(int(size), '\x5A'));
  file.close();
  auto& subjects = *doc->CorvaneTableSOGGETTI;
  EXPECT_EQ(AppendCompanionSubjects(subjects, folder, Services), 0);
  EXPECT_EQ(subjects.RecordCount(), 0);
  // Browse state shows that no half-made append is left open on the subjects.
  EXPECT_EQ(subjects.State(), corvane::dsBrowse);
  ASSERT_EQ(Messages().size(), 1);
  // The damaged bytes stay as they were.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray(int(size), '\x5A'));
}

}  // namespace
}  // namespace arv
