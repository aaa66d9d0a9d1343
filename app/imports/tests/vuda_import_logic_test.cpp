// ImportVudaFile and VudaImportLogic over files on disk and the dossier made
// from the seed: the readers chosen by extension, the "no data" message,
// read errors, the pages, the single-family rule and the insertion.
#include "app/imports/vuda_import_logic.h"

#include <gtest/gtest.h>

#include "app/imports/survey_import_logic.h"
#include "vuda_fixture.h"
#include "zip_test_files.h"

namespace arv {
namespace {

using namespace testing_vuda;
namespace s = testing_vuda::subject;
namespace p = testing_vuda::property;

// Fills every slot the import tests look at, with status "1" so that a type "1" subject is kept.
// The date is day, month and year without separators: "01021960" comes out as 01/02/1960. The
// fiscal code is the same for each subject, so tests tell rows apart by surname.
VudaLine Subject(const QString& Surname, const QString& Name) {
  VudaLine line("04");
  line.Put(s::Type, "1")
      .Put(s::Surname, Surname)
      .Put(s::Name, Name)
      .Put(s::BirthPlace, "RAVENNA")
      .Put(s::BirthProvince, "RA")
      .Put(s::BirthDate, "01021960")
      .Put(s::Sex, "2")
      .Put(s::CalcCode, "1")
      .Put(s::FiscalCode, "BNCNNA60B41H199Z")
      .Put(s::Town, "LUGO")
      .Put(s::Province, "RA")
      .Put(s::Address, "VIA MAZZINI")
      .Put(s::StreetNumber, "4")
      .Put(s::Postcode, "48022")
      .Put(s::Status, "1");
  return line;
}

// Just the parcel varies, so tests find a row by MAPPALE. The income is eleven digits in
// hundredths: "00000045000" stands for 450,00.
VudaLine Property(const QString& Parcel) {
  VudaLine line("05");
  line.Put(p::Municipality, "LUGO")
      .Put(p::Province, "RA")
      .Put(p::Register, "CF")
      .Put(p::Sheet, "21")
      .Put(p::Parcel, Parcel)
      .Put(p::Sub, "2")
      .Put(p::Category, "A/2")
      .Put(p::Rooms, "5")
      .Put(p::Income, "00000045000");
  return line;
}

class VudaImportLogicTest : public VudaTest {
 protected:
  // ImportVudaFile over Bytes written as Name; counts the dialogs opened
  // and runs Action in them.
  bool Import(const QString& Name, const QByteArray& Bytes, int Tipologia = 1,
              const std::function<void(VudaImportLogic&)>& Action = {}) {
    // The extension in Name is part of the test, since the import picks its reader by it.
    const QString path = WriteVudaFile(Name, Bytes);
    return ImportVudaFile(Context, Services, Dossier("SOGGETTI"), Dossier("UNITA"), path, Tipologia,
                          [&](VudaImportLogic& Logic) {
                            // Counted before Action runs, so tests that pass no Action can still
                            // assert on the number of dialogs. The emptiness check is needed
                            // because calling an empty std::function throws.
                            ++dialogs;
                            if (Action) Action(Logic);
                          });
  }
  // Tick (or untick) the row of Table whose Field is Value.
  static void Tick(corvane::TDataSet& Table, const char* Field, const QString& Value, bool Checked = true) {
    // Stops at the first match, so a test that ticks needs values that are unique in Field.
    for (Table.First(); !Table.Eof(); Table.Next())
      if (QString::fromStdString(Table.FieldByName(Field)->AsString()) == Value) {
        Table.Edit();
        Table.FieldByName("IMPORT")->SetAsBoolean(Checked);
        Table.Post();
        return;
      }
    // A mistyped value must fail the test here. Otherwise nothing would be ticked and a test
    // expecting few rows could pass for the wrong reason.
    ADD_FAILURE() << "no row " << Value.toStdString();
  }
  // Stands for units already in the dossier. MAPPALE is left unset, which lets a test tell them
  // from imported rows.
  void AddUnits(int Count) {
    corvane::TCorvaneTable& units = Dossier("UNITA");
    for (int i = 0; i < Count; ++i) {
      units.Append();
      units.FieldByName("DESCRIZIONE")->SetAsString("esistente " + std::to_string(i + 1));
      units.Post();
    }
  }

  // Starts at zero for each test, because googletest builds a new fixture object every time.
  int dialogs = 0;
};

TEST_F(VudaImportLogicTest, AFileOfPropertiesOnlyOpensTheDialogOnAnEmptySubjectsPage) {
  // The expectations inside the callback run only if the dialog opens; this flag makes a dialog
  // that never opens a failure.
  bool checked = false;
  // The answer is true though no row is ticked and Next is never called, so true does not mean
  // that anything was inserted.
  EXPECT_TRUE(Import("immobili.VUDA", VudaFileBytes({Property("10"), Property("11")}), 1,
                     [&](VudaImportLogic& Logic) {
                       checked = true;
                       EXPECT_EQ(Logic.Page(), 0);
                       EXPECT_FALSE(Logic.BackEnabled());
                       EXPECT_TRUE(Logic.Subjects().IsEmpty());
                       EXPECT_EQ(Rows(Logic.Properties(), {"MAPPALE", "IMPORT"}),
                                 (QStringList{"10|False", "11|False"}));
                     }));
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(VudaImportLogicTest, SubjectsArriveTickedAndPropertiesUnticked) {
  Import("misto.vuda", VudaFileBytes({Subject("BIANCHI", "ANNA"), Property("10")}), 1, [&](VudaImportLogic& Logic) {
    EXPECT_EQ(Rows(Logic.Subjects(), {"COGNOME-RAGSOC", "IMPORT"}), QStringList{"BIANCHI|True"});
    EXPECT_EQ(Rows(Logic.Properties(), {"MAPPALE", "IMPORT"}), QStringList{"10|False"});
  });
  // Also proves that the callback ran, and with it the two expectations inside.
  EXPECT_EQ(dialogs, 1);
}

struct NoDataCase {
  const char* Name;
  bool Archive;  // the bytes are a zip with one unrelated entry
};

class VudaNoDataTest : public VudaImportLogicTest, public ::testing::WithParamInterface<NoDataCase> {};

TEST_P(VudaNoDataTest, ShowsTheNoDataMessageAndNoDialog) {
  // Records "01" and "99" give neither subjects nor properties, so the text is well formed but
  // yields no rows.
  QByteArray bytes = VudaFileBytes({VudaLine("01"), VudaLine("99")});
  // The archive has to be a real zip, so it is built on disk and its bytes replace the text. Its
  // one entry is no succession document.
  if (GetParam().Archive) {
    const QString zip = QString::fromStdString(Root / "nota.zip");
    testing_zip::BuildZip(zip, {{"NOTE.TXT", QByteArray("nulla")}});
    bytes = testing_zip::ReadBytes(zip);
  }
  EXPECT_FALSE(Import(GetParam().Name, bytes));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kVudaNoData) + u'.'});
}

// Four ways to the same message: a text without usable records, an archive without a document, an
// extension that is not read, and no extension at all.
INSTANTIATE_TEST_SUITE_P(Cases, VudaNoDataTest,
                         ::testing::Values(NoDataCase{"vuoto.VUDA", false}, NoDataCase{"vuoto.VUDAX", true},
                                           NoDataCase{"soggetti.TXT", false}, NoDataCase{"senza", false}));

TEST_F(VudaImportLogicTest, AnOtherExtensionIsNotReadEvenWithRecords) {
  // The content would give a subject under ".VUDA", so the name alone decides; the bytes are not
  // probed for records.
  EXPECT_FALSE(Import("successione.TXT", VudaFileBytes({Subject("BIANCHI", "ANNA")})));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kVudaNoData) + u'.'});
}

TEST_F(VudaImportLogicTest, ALowerCaseArchiveExtensionIsReadAsAnArchive) {
  // A ".VUDA" text named ".vudax" is no zip: the archive reader's error shows.
  EXPECT_FALSE(Import("testo.vudax", VudaFileBytes({Subject("BIANCHI", "ANNA")})));
  EXPECT_EQ(dialogs, 0);
  // Fatal on purpose, since first() on an empty list is not allowed. The file name in the text
  // sets this error apart from the fixed "no data" message, which would appear if the lower-case
  // extension were not recognised.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().first().contains(QStringLiteral("testo.vudax"))) << Messages().first().toStdString();
}

TEST_F(VudaImportLogicTest, AnImpossibleBirthDateShowsTheErrorAndOpensNoDialog) {
  VudaLine wrong = Subject("BIANCHI", "ANNA");
  wrong.Put(s::BirthDate, "31021950");
  // The good property comes first, so rows have already been read when the date fails; still no
  // dialog opens on the partial result. The message is the exception's text with a full stop
  // added.
  EXPECT_FALSE(Import("errato.VUDA", VudaFileBytes({Property("9"), wrong})));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("'31/02/1950' is not a valid date.")});
  EXPECT_TRUE(Dossier("SOGGETTI").IsEmpty());
}

TEST_F(VudaImportLogicTest, AFileThatCannotBeReadShowsItsNameAndOpensNoDialog) {
  const QString missing = QString::fromStdString(Root / "assente.VUDA");
  // Called directly because Import would first create the file.
  EXPECT_FALSE(ImportVudaFile(Context, Services, Dossier("SOGGETTI"), Dossier("UNITA"), missing, 1,
                              [&](VudaImportLogic&) { ++dialogs; }));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Impossibile aprire il file ") + missing + u'.'});
}

TEST_F(VudaImportLogicTest, NextOnTheSubjectsPageOnlyMovesAndBackReturns) {
  Import("uno.VUDA", VudaFileBytes({Subject("BIANCHI", "ANNA"), Property("10")}), 1, [&](VudaImportLogic& Logic) {
    // False means the dialog stays open: from page 0, Next just moves on to page 1. Insertion
    // takes a second Next, which this test never calls, so both dossier tables must stay empty.
    EXPECT_FALSE(Logic.Next());
    EXPECT_EQ(Logic.Page(), 1);
    EXPECT_TRUE(Logic.BackEnabled());
    Logic.Back();
    EXPECT_EQ(Logic.Page(), 0);
    EXPECT_FALSE(Logic.BackEnabled());
  });
  EXPECT_TRUE(Dossier("SOGGETTI").IsEmpty());
  EXPECT_TRUE(Dossier("UNITA").IsEmpty());
}

// Ticked is how many of the file's two properties get ticked, from 0 to 2; Refused is the expected
// outcome of the second Next.
struct SingleFamilyCase {
  int Tipologia;
  int UnitsBefore;
  int Ticked;
  bool Refused;
};

class VudaSingleFamilyTest : public VudaImportLogicTest, public ::testing::WithParamInterface<SingleFamilyCase> {};

TEST_P(VudaSingleFamilyTest, TypesOtherThanOneAndFourTakeOneUnitAtMost) {
  const SingleFamilyCase& c = GetParam();
  AddUnits(c.UnitsBefore);
  bool closed = false;
  Import("case.VUDA", VudaFileBytes({Subject("BIANCHI", "ANNA"), Property("10"), Property("11")}), c.Tipologia,
         [&](VudaImportLogic& Logic) {
           if (c.Ticked >= 1) Tick(Logic.Properties(), "MAPPALE", "10");
           if (c.Ticked >= 2) Tick(Logic.Properties(), "MAPPALE", "11");
           Logic.Next();
           // The first Next changes page; this one applies the rule and inserts, and its answer
           // tells whether the dialog may close.
           closed = Logic.Next();
         });
  EXPECT_EQ(closed, !c.Refused);
  const QStringList refusal{QString::fromUtf8(kSurveySingleUnitRule) + u'.'};
  EXPECT_EQ(Messages(), c.Refused ? refusal : QStringList());
  // With type 4, three units before and two ticked give 5. With type 2, one before and one ticked
  // is refused and the count stays 1.
  EXPECT_EQ(Dossier("UNITA").RecordCount(), c.UnitsBefore + (c.Refused ? 0 : c.Ticked));
  // The subject arrives ticked, so it goes in even when no property is ticked. A refusal holds it
  // back too: the insertion is all or nothing.
  EXPECT_EQ(Dossier("SOGGETTI").RecordCount(), c.Refused ? 0 : 1);
}

// The units already there count towards the limit: for type 2, 1 + 1 is refused while 1 + 0 and 0
// + 1 pass. Types 1 and 4 pass with totals of 3 and 5.
INSTANTIATE_TEST_SUITE_P(Cases, VudaSingleFamilyTest,
                         ::testing::Values(SingleFamilyCase{2, 1, 1, true}, SingleFamilyCase{2, 1, 0, false},
                                           SingleFamilyCase{2, 0, 1, false}, SingleFamilyCase{2, 0, 2, true},
                                           SingleFamilyCase{3, 0, 2, true}, SingleFamilyCase{1, 1, 2, false},
                                           SingleFamilyCase{4, 3, 2, false}));

TEST_F(VudaImportLogicTest, TickedRowsGoIntoTheDossierNumberedAfterItsUnits) {
  AddUnits(4);
  Import("eredi.VUDA",
         VudaFileBytes({Subject("BIANCHI", "ANNA"), Subject("NERI", "LUCA"), Property("10"), Property("11"),
                        Property("12")}),
         1, [&](VudaImportLogic& Logic) {
           // Subjects start ticked, so leaving one out means unticking it; properties need the
           // opposite.
           Tick(Logic.Subjects(), "COGNOME-RAGSOC", "NERI", false);
           Tick(Logic.Properties(), "MAPPALE", "10");
           Tick(Logic.Properties(), "MAPPALE", "12");
           Logic.Next();
           EXPECT_TRUE(Logic.Next());
         });
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
  corvane::TCorvaneTable& units = Dossier("UNITA");
  ASSERT_EQ(units.RecordCount(), 6);
  const QStringList rows = Rows(units, {"DESCRIZIONE", "FOGLIO", "MAPPALE", "SUB", "CATEGORIA", "RISCALDATA"});
  // Skips the four units added beforehand. Numbers follow the dossier, not the file: parcel 12 is
  // third in the file but becomes n. 6, and the unticked parcel 11 leaves no gap.
  EXPECT_EQ(rows.mid(4), (QStringList{QString::fromUtf8("Unità immobiliare n. 5|21|10|2|A/2|True"),
                                      QString::fromUtf8("Unità immobiliare n. 6|21|12|2|A/2|True")}));
  // Checks the imported rows alone; the units from AddUnits have an empty MAPPALE and are passed
  // over.
  for (units.First(); !units.Eof(); units.Next())
    if (Value(units, "MAPPALE") != QString()) {
      EXPECT_EQ(Value(units, "ORDINE"), Value(units, "IDUNICO"));
    }

  corvane::TCorvaneTable& subjects = Dossier("SOGGETTI");
  ASSERT_EQ(subjects.RecordCount(), 1);
  subjects.First();
  // Coded values arrive converted: sex "2" as FEMMINILE and the calculation flag "1" as True. The
  // country of residence has no slot on the line, so the import supplies it.
  EXPECT_EQ(Rows(subjects, {"COGNOME-RAGSOC", "NOME", "LDINAS", "PDINAS", "DDINAS", "SESSO", "CALCCODICE", "CODFIS",
                            "LDIRES", "PDIRES", "IDIRES", "NCIVICODIRES", "CAPDIRES", "NATURA", "NAZIONEDIRES"}),
            QStringList{"BIANCHI|ANNA|RAVENNA|RA|01/02/1960|FEMMINILE|True|BNCNNA60B41H199Z|LUGO|RA|VIA MAZZINI|4|"
                        "48022|PERSONA FISICA|italiana"});
}

TEST_F(VudaImportLogicTest, BuildingTypeTwoGivesTheUnitNoNumberedDescription) {
  // One unit in an empty dossier keeps within the single-unit rule for type 2, so the second Next
  // can succeed.
  Import("uno.VUDA", VudaFileBytes({Property("10")}), 2, [&](VudaImportLogic& Logic) {
    Tick(Logic.Properties(), "MAPPALE", "10");
    Logic.Next();
    EXPECT_TRUE(Logic.Next());
  });
  corvane::TCorvaneTable& units = Dossier("UNITA");
  ASSERT_EQ(units.RecordCount(), 1);
  units.First();
  // Under type 1 the same property would be described as "Unità immobiliare n. 1"; here the
  // description stays empty while the other fields are still copied.
  EXPECT_EQ(Value(units, "DESCRIZIONE"), QString());
  EXPECT_EQ(Value(units, "MAPPALE"), QStringLiteral("10"));
}

}  // namespace
}  // namespace arv
