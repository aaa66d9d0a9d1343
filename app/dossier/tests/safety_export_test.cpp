// The hand-off of a dossier's interventions to the site-safety program
// (code 70): the lines each intervention gives, the hand-off file in
// TempPath, and a real stand-in program that records the arguments it was
// started with.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "app/store/message_boxes.h"
#include "import_commands_fixture.h"

namespace arv {
namespace {

struct CodeCase {
  const char* Campo;
  // Decides the result only for the ALTRO rows of this table: ECOBONUS2 still gives "2" and
  // TRAINATI4 still gives nothing although both carry 17.
  int AgencyCode;
  // One entry for each line of the hand-off file. "13-15" is a single line, while TRAINATI1 gives
  // two.
  QStringList Lines;
};

// The number at the end of a field name counts as a whole: TRAINATI10 gives "20", not the "4" and
// "5" of TRAINATI1. A name without a number, an unlisted number or an empty name gives no lines.
// For ALTRO the codes 16 to 18 pass through, with 3 and 19 as values outside that range.
TEST(SafetyCodesOf, ByFieldAndAgencyCode) {
  const CodeCase cases[] = {
      {"ECOBONUS1", 0, {"1"}},
      {"ECOBONUS2", 17, {"2"}},
      {"SISMABONUS", 0, {"13-15"}},
      {"TRAINATI1", 0, {"4", "5"}},
      {"TRAINATICOMUNI1", 0, {"4", "5"}},
      {"TRAINATICOMUNI2", 0, {"8"}},
      {"TRAINATICOMUNI3", 0, {"6", "7"}},
      {"TRAINATI4", 17, {}},
      {"TRAINATI5", 0, {"12"}},
      {"TRAINATI6", 0, {"9"}},
      {"TRAINATI7", 0, {"11"}},
      {"TRAINATI8", 0, {"10"}},
      {"TRAINATI9", 0, {"19"}},
      {"TRAINATI10", 0, {"20"}},
      {"TRAINATICOMUNI11", 0, {"21"}},
      {"TRAINATICOMUNI12", 0, {}},
      {"TRAINATI", 16, {}},
      {"ALTRO", 16, {"16"}},
      {"ALTRO", 17, {"17"}},
      {"ALTRO", 18, {"18"}},
      {"ALTRO", 3, {}},
      {"ALTRO", 19, {}},
      {"", 0, {}},
  };
  for (const CodeCase& c : cases)
    EXPECT_EQ(SafetyCodesOf(QString::fromLatin1(c.Campo), c.AgencyCode), c.Lines) << c.Campo << ' ' << c.AgencyCode;
}

// Services that also start programs for real.
class StartingServices : public FakeAppServices {
 public:
  // The fake runs first so that the call is recorded, and its result is dropped. The qualified
  // call then runs the interface's own implementation, whose result is returned.
  bool StartProgram(const QString& Program, const QStringList& Arguments) override {
    FakeAppServices::StartProgram(Program, Arguments);
    return IAppServices::StartProgram(Program, Arguments);
  }
};

class SafetyExportTest : public ImportCommandsTest {
 protected:
  void SetUp() override {
    ImportCommandsTest::SetUp();
    // Replaces the logic with one over the starting services, so dialogs and calls have to be
    // looked up in starting.
    logic = std::make_unique<ImportCommandsLogic>(Context, starting, window, &importers);
    // Both intervention tables are emptied, so the lines in the hand-off file come only from the
    // records a test adds. Delete works on the current record, hence the loop until nothing is
    // left.
    for (corvane::TDataSet* table : {static_cast<corvane::TDataSet*>(doc->CorvaneTableINTERVENTI),
                                     static_cast<corvane::TDataSet*>(doc->CorvaneTableINTERVENTIUNITA)}) {
      table->First();
      while (!table->IsEmpty()) table->Delete();
    }
    bin = Dir(QStringLiteral("sicurezza/bin"));
  }
  // Records of INTERVENTI (common part) with CAMPO and agency code.
  void AddInterventions(const std::vector<std::pair<const char*, int>>& Rows) {
    corvane::TDataSet& table = *doc->CorvaneTableINTERVENTI;
    for (const auto& [campo, code] : Rows) {
      table.Append();
      table.FieldByName("IDUNITA")->SetAsInteger(0);
      table.FieldByName("CAMPO")->SetAsString(campo);
      table.FieldByName("CODICEINTERVENTOADE")->SetAsInteger(code);
      table.Post();
    }
  }
  // The stand-in: a program that writes its arguments, one per line, beside
  // itself.
  void InstallStandIn() {
    const QString path = QDir(bin).filePath(QString::fromLatin1(kSafetyProgramExe));
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // "$@" in quotes keeps each argument whole, spaces included. The list is written under a
    // temporary name and then renamed, so once the final file exists it is complete and the
    // waiting test cannot read half of it.
    script.write("#!/bin/sh\n"
                 "here=$(dirname \"$0\")\n"
                 "printf '%s\\n' \"$@\" > \"$here/argomenti.part\" && mv \"$here/argomenti.part\" \"$here/argomenti\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }
  QStringList RecordedArguments() {
    const QString path = QDir(bin).filePath(QStringLiteral("argomenti"));
    // The program runs on its own, so its file is awaited for up to ten seconds. On a timeout the
    // marker text makes the comparison fail with a readable reason.
    if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 10000)) return {QStringLiteral("(not started)")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The final newline leaves an empty last piece: "/KQ7\npath\n" splits into three, and the
    // third is dropped.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
  }
  static QByteArray Contents(const QString& Path) {
    QFile file(Path);
    // A file that cannot be opened reads as empty, so a missing hand-off fails the comparison of
    // contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QStringList HandOffFiles() const {
    return QDir(Context.TempPath).entryList({QStringLiteral("*.KQ7PQ4")}, QDir::Files);
  }

  StartingServices starting;
  QString bin;
};

TEST_F(SafetyExportTest, TheStandInReceivesExactlyTheSwitchAndTheHandOffPath) {
  SetKey(QString::fromLatin1(kSafetyProgramKey), QStringLiteral("BinPath"), bin);
  InstallStandIn();
  // The expected lines follow the order of the records and are not sorted: 2, then 4 and 5, then
  // 17, then 13-15. ALTRO with 3 and TRAINATICOMUNI12 add nothing.
  AddInterventions({{"ECOBONUS2", 0}, {"TRAINATI1", 0}, {"ALTRO", 17}, {"ALTRO", 3}, {"SISMABONUS", 0},
                    {"TRAINATICOMUNI12", 0}});
  // The second name holds spaces, quotes and a semicolon, and must still arrive as one unchanged
  // argument.
  for (const char* name : {"Villa Ortensia.KQ7", "Casa \"B\"; echo x.KQ7"}) {
    // The recording of the previous round has to go, or the wait would end at once on the old
    // file.
    QFile::remove(QDir(bin).filePath(QStringLiteral("argomenti")));
    doc->cNomeFilePraticaKQ = Context.DataPath + u'/' + QString::fromUtf8(name);
    // Only the last suffix is replaced: "Villa Ortensia.KQ7" becomes "Villa Ortensia.KQ7PQ4" in
    // TempPath.
    const QString handOff =
        Context.TempPath + u'/' + QFileInfo(QString::fromUtf8(name)).completeBaseName() + QStringLiteral(".KQ7PQ4");
    logic->Run(70);
    EXPECT_EQ(RecordedArguments(), (QStringList{QStringLiteral("/KQ7"), handOff})) << name;
    EXPECT_EQ(Contents(handOff), QByteArray("2\r\n4\r\n5\r\n17\r\n13-15\r\n")) << name;
  }
  EXPECT_EQ(starting.DialogTexts(), QStringList());
  // An existing hand-off file is replaced, not numbered.
  logic->Run(70);
  // Two names gave two files, and the third run used the second name again.
  EXPECT_EQ(HandOffFiles().size(), 2);
}

// Interventions exist here, but none of them gives a line; that case is reported like having
// nothing to export, before any file is written or program started.
TEST_F(SafetyExportTest, NoCodeAtAllStartsNothing) {
  SetKey(QString::fromLatin1(kSafetyProgramKey), QStringLiteral("BinPath"), bin);
  InstallStandIn();
  AddInterventions({{"TRAINATICOMUNI12", 0}, {"ALTRO", 3}});
  logic->Run(70);
  EXPECT_EQ(starting.DialogTexts(), QStringList{WithFinalPeriod(QString::fromUtf8(kNoInterventions))});
  EXPECT_FALSE(starting.CallNames().contains(QStringLiteral("StartProgram")));
  EXPECT_EQ(HandOffFiles(), QStringList());
}

TEST_F(SafetyExportTest, WithoutTheKeyOrTheProgramNothingIsWritten) {
  // This intervention does give a line, so the refusals below can only come from the missing key
  // or program.
  AddInterventions({{"ECOBONUS1", 0}});
  const QString message = WithFinalPeriod(QString::fromUtf8(kSafetyProgramMissing));
  logic->Run(70);  // no key
  SetKey(QString::fromLatin1(kSafetyProgramKey), QStringLiteral("BinPath"), bin);
  logic->Run(70);  // no program in BinPath
  EXPECT_EQ(starting.DialogTexts(), (QStringList{message, message}));
  EXPECT_FALSE(starting.CallNames().contains(QStringLiteral("StartProgram")));
  EXPECT_EQ(HandOffFiles(), QStringList());
}

}  // namespace
}  // namespace arv
