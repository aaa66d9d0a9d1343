// The XML survey reader: documents written here from the survey's element
// paths, with a namespace prefix; units only, the XML caption, the failures
// that give no data.
#include "app/imports/survey_xml_reader.h"

#include <gtest/gtest.h>

#include <QFile>

#include "survey_fixture.h"

namespace arv {
namespace {

QByteArray Survey(const QByteArray& Groups) {
  // The survey element stands one level below the root, and the names carry a prefix that the
  // reader has to look past.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<v:Visura xmlns:v=\"urn:visura\"><v:VisuraSoggettoAttuale>" +
         Groups + "</v:VisuraSoggettoAttuale></v:Visura>";
}

QByteArray Identification(const char* Sheet, const char* Parcel, const char* Sub) {
  // The first literal is wrapped in a QByteArray because two plain character pointers can't be
  // added. An empty Sub still writes its element, so the reader meets an empty value and not an
  // absent one.
  return QByteArray("<v:DatiIdentificativi><v:IdentificativoDefinitivo><v:Foglio>") + Sheet + "</v:Foglio><v:ParticellaNum>" +
         Parcel + "</v:ParticellaNum><v:Subalterno>" + Sub + "</v:Subalterno></v:IdentificativoDefinitivo></v:DatiIdentificativi>";
}

QByteArray BuildingGroup(const char* Code, const QByteArray& Units, const char* Kind = "F") {
  // Kind chooses the register: F gives CF rows and T gives CT rows, while a group of another kind
  // gives none. The section is A throughout, which is why the expected rows repeat it.
  return QByteArray("<v:GruppoUnitaImmobiliari><v:CodiceComune>") + Code + "</v:CodiceComune><v:TipoCatasto>" + Kind +
         "</v:TipoCatasto><v:Sezione>A</v:Sezione>" + Units + "</v:GruppoUnitaImmobiliari>";
}

QByteArray Building(const QByteArray& Ids, const char* Income, const char* Floor) {
  // The address element holds a child with its own name, and the street is in the inner one. A
  // reader that stopped at the outer element would not find the plain street text.
  return "<v:ImmobileFabbricati>" + Ids +
         "<v:DatiClassamentoF><v:ZonaCensuaria>1</v:ZonaCensuaria><v:Categoria>A/2</v:Categoria><v:Classe>3</v:Classe>"
         "<v:RenditaEuro>" + QByteArray(Income) + "</v:RenditaEuro><v:Consistenza><v:Unita>VANI</v:Unita>"
         "<v:Valore>5,5</v:Valore></v:Consistenza></v:DatiClassamentoF><v:DatiIndirizzo><v:IndirizzoImm>"
         "<v:IndirizzoImm>VIA ROMA</v:IndirizzoImm><v:NumeroCivico>5</v:NumeroCivico></v:IndirizzoImm><v:Piano>" +
         Floor + "</v:Piano></v:DatiIndirizzo></v:ImmobileFabbricati>";
}

QByteArray LandClass(const char* Portion, const char* Ha, const char* Are, const char* Ca) {
  return QByteArray("<v:DatiClassamentoT><v:Porzione>") + Portion +
         "</v:Porzione><v:Qualita>SEMINATIVO</v:Qualita><v:Classe>2</v:Classe>"
         "<v:RedditoDominicaleEuro>10,50</v:RedditoDominicaleEuro><v:RedditoAgrarioEuro>3,20</v:RedditoAgrarioEuro>"
         "<v:SuperficieT><v:Ha>" + Ha + "</v:Ha><v:Are>" + Are + "</v:Are><v:Ca>" + Ca + "</v:Ca></v:SuperficieT>"
         "</v:DatiClassamentoT>";
}

class SurveyXmlTest : public SurveyTest {
 protected:
  // The entry over the file holding Bytes; the dialog's logic is kept in Shown.
  bool Import(const QByteArray& Bytes, bool Silent = false) {
    const QString path = Context.TempPath + QStringLiteral("/visura.xml");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
    // The file object lives until the end of the function, so it is closed here to have the bytes
    // on disk before the import reads the path.
    f.close();
    Services.ClearCalls();
    // Together with ClearCalls this lets a test import several times and see only the latest run.
    // rows_, holders_ and inserted_ are not reset: they change only when the callback runs.
    shown_.clear();
    return ImportCadastralSurvey(Context, Services, path, &Dossier("UNITA"), &Dossier("SOGGETTI"), false, 1, Silent,
                                 [this](SurveyImportLogic& Logic) {
                                   shown_ << Logic.Caption();
                                   // The rows are copied as text inside the callback, before
                                   // Insert, so that the tests can compare them after the import
                                   // has returned.
                                   rows_ = Rows(Logic.Units(), {"COMUNE", "CATASTO", "SEZIONE", "FOGLIO", "MAPPALE",
                                                                "SUB", "GRAFFATO", "CONSISTENZA", "RENDITA", "RAL",
                                                                "UBICAZIONE", "NCIVICO", "PIANO", "CLASSE"});
                                   holders_ = Logic.Holders() != nullptr;
                                   Logic.SelectAll(1, false);  // nothing to do on the holders tab
                                   inserted_ = Logic.Insert();
                                 });
  }
  QStringList shown_, rows_;
  // The starting values are the opposite of what a successful import must show, so a callback that
  // never ran fails the checks.
  bool holders_ = true, inserted_ = false;
};

TEST_F(SurveyXmlTest, BuildingUnitsWithMergedIdentifications) {
  // The first identification is the unit and the next two are merged parcels. The empty element at
  // the end must not add a row.
  const QByteArray ids = Identification("12", "345", "3") + Identification("12", "350", "1") +
                         Identification("12", "351", "") + "<v:DatiIdentificativi/>";
  ASSERT_TRUE(Import(Survey(BuildingGroup("Z999", Building(ids, "845,20", "2") +
                                                      Building(Identification("13", "7", "1"), "n.d.", "")))));
  EXPECT_EQ(shown_, (QStringList{"Importa dati da visura per soggetto (formato XML)"}));
  // Size, income and address stay on the unit's first row; the merged rows carry only their
  // identification and GRAFFATO 1. In the last unit "n.d." leaves the income empty, and an empty
  // floor drops ", piano" from the address.
  EXPECT_EQ(rows_, (QStringList{"Z999|CF|A|12|345|3||vani 5,5|845.2||VIA ROMA 5, piano 2|5|2|3",
                                "Z999|CF|A|12|350|1|1|||||||",
                                "Z999|CF|A|12|351||1|||||||",
                                "Z999|CF|A|13|7|1||vani 5,5|||VIA ROMA 5|5||3"}));
  EXPECT_FALSE(holders_);
  EXPECT_TRUE(inserted_);
  EXPECT_EQ(Messages(), QStringList());  // no summary after an XML read
  // Four rows were shown but two records are stored: the merged rows add none of their own to
  // UNITA.
  EXPECT_EQ(Dossier("UNITA").RecordCount(), 2);
}

TEST_F(SurveyXmlTest, MunicipalityNamesComeFromTheMunicipalitiesByCode) {
  corvane::TCorvaneTable comuni(nullptr);
  comuni.SetDatabaseName(System());
  comuni.SetTableName("COMUNI");
  comuni.Open();
  // With this table in the context a code is replaced by the municipality's name, G702 giving
  // PISA. A code the table lacks, like Z999, is shown as it stands.
  Context.CorvaneTableCOMUNI = &comuni;
  ASSERT_TRUE(Import(Survey(BuildingGroup("G702", Building(Identification("1", "2", "3"), "1", "")) +
                            BuildingGroup("Z999", Building(Identification("4", "5", "6"), "1", "")))));
  // The context belongs to the fixture and comuni is local to the test, so the pointer is cleared
  // before the table goes.
  Context.CorvaneTableCOMUNI = nullptr;
  ASSERT_EQ(rows_.size(), 2);
  EXPECT_TRUE(rows_[0].startsWith(QStringLiteral("PISA|CF|"))) << rows_[0].toStdString();
  EXPECT_TRUE(rows_[1].startsWith(QStringLiteral("Z999|CF|"))) << rows_[1].toStdString();
}

TEST_F(SurveyXmlTest, LandParcelsOneRowPerClassification) {
  // Each classification becomes a row, told apart by its portion in the parcel: "118 (AA)" and
  // "118 (AB)". An empty part of the surface counts as zero, so 2, nothing and 7 give 002.00.07.
  const QByteArray parcel = "<v:ImmobileTerreni>" + Identification("5", "118", "") + LandClass("AA", "2", "", "7") +
                            LandClass("AB", "1", "5", "") + "</v:ImmobileTerreni>";
  // A portion of "-" adds no suffix to the parcel, and a zero surface is still written, as
  // 000.00.00. Parcel 120 has no classification and so gives no row.
  const QByteArray bare = "<v:ImmobileTerreni>" + Identification("5", "119", "") + LandClass("-", "0", "0", "0") +
                          "</v:ImmobileTerreni><v:ImmobileTerreni>" + Identification("5", "120", "") +
                          "</v:ImmobileTerreni>";
  ASSERT_TRUE(Import(Survey(BuildingGroup("Z999", parcel + bare, "T") +
                            BuildingGroup("Z998", Building(Identification("1", "1", "1"), "1", ""), "X"))));
  EXPECT_EQ(rows_, (QStringList{"Z999|CT|A|5|118 (AA)|||002.00.07|10.5|3.2|Seminativo|||2",
                                "Z999|CT|A|5|118 (AB)|||001.05.00|10.5|3.2|Seminativo|||2",
                                "Z999|CT|A|5|119|||000.00.00|10.5|3.2|Seminativo|||2"}));
}

TEST_F(SurveyXmlTest, DocumentsThatGiveNoData) {
  const QByteArray good = Survey(BuildingGroup("Z999", Building(Identification("12", "345", "3"), "1", "")));
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"cut mid-element", good.left(good.size() / 2)},
      {"no VisuraSoggettoAttuale", "<?xml version=\"1.0\"?><Visura><Altro/></Visura>"},
      {"survey as the root", "<VisuraSoggettoAttuale>" + BuildingGroup("Z999", "") + "</VisuraSoggettoAttuale>"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><Visura>"
       "<VisuraSoggettoAttuale><GruppoUnitaImmobiliari><CodiceComune>&x;</CodiceComune></GruppoUnitaImmobiliari>"
       "</VisuraSoggettoAttuale></Visura>"},
      {"only other registers", Survey(BuildingGroup("Z999", Building(Identification("1", "1", "1"), "1", ""), "X"))},
      {"empty", ""},
  };
  for (const auto& c : cases)
    for (const bool silent : {false, true}) {
      // Silent or not, the result must be the same: false, no dialog, and exactly one message. An
      // empty shown_ proves that the callback was never reached.
      EXPECT_FALSE(Import(c.Bytes, silent)) << c.Name;
      EXPECT_EQ(shown_, QStringList()) << c.Name;
      EXPECT_EQ(Messages(), (QStringList{"Nessun dato disponibile nel file selezionato."})) << c.Name;
    }
  // The counterpart to the failures above: a small well-formed document does parse, and a child's
  // text is found by its name.
  EXPECT_EQ(ParseXmlTree("<a><b>x</b><c/></a>")->ChildText(QStringLiteral("b")), QStringLiteral("x"));
}

}  // namespace
}  // namespace arv
