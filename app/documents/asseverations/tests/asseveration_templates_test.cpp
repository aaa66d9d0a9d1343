// The templates: one that holds every placeholder of the lists once (the
// check boxes twice) composed for S.A.L. 2, and the six shipped ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <set>

#include "app/documents/asseverations/asseveration_composer.h"
#include "app/documents/rtf_reader.h"
#include "asseveration_fixture.h"

namespace arv {
namespace {

// Both ends are included: Numbered("CHECK%1", 1, 18) gives CHECK1 to CHECK18, and a From above To
// gives an empty list. The pattern needs a %1 marker, which arg() replaces with the number.
QStringList Numbered(const char* Pattern, int From, int To) {
  QStringList out;
  for (int k = From; k <= To; ++k) out << QString::fromLatin1(Pattern).arg(k);
  return out;
}

// The texts of the general part, written out from the placeholder tables
// (the DATI fields beginning with ECOBONUS or TRAINATI by a few of them).
QStringList GeneralTexts() {
  QStringList names = {
      "PROFESSIONISTA.ASSICURAZIONESBNUMERO", "PROFESSIONISTA.ASSICURAZIONESBAUTORIZZATADA",
      "PROFESSIONISTA.ASSICURAZIONESBPRESSO", "PROFESSIONISTA.ASSICURAZIONESBMASSIMALE", "PROFESSIONISTA.PEC",
      "PROFESSIONISTA.ASSICURAZIONESBIMPORTOUSED", "PROFESSIONISTA.ASSICURAZIONESBUTILIZZO", "DATI.FOTOVOLTAICOKW",
      "DATI.ACCUMULOKW", "DATI.CONDOMINIODENOMINAZIONE", "DATI.RELAZIONELXCOMUNE", "DATI.RELAZIONELXPROVINCIA",
      "DATI.RELAZIONELXDATA", "DATI.RELAZIONELXPROTOCOLLO", "DATI.DDIINILAV", "DATI.SUPLORDADISPERDENTE",
      "DATI.GRADIGIORNO", "DATI.ZONACLIMATICA", "DATI.CLASSEANTE", "DATI.CLASSEPOST", "DATI.PREZZARIO",
      "DATI.CODICEASSEVERAZIONESAL1", "DATI.DATAASSEVERAZIONESAL1", "DATI.CODICEASSEVERAZIONESAL2",
      "DATI.DATAASSEVERAZIONESAL2", "DATI.ECOBONUS2POTENZA", "DATI.ECOBONUS2NUMGENERATORI",
      "DATI.TRAINATICOMUNIINFISSI", "DATI.TRAINATIPOTENZAANTE", "ECOBONUS1-SUPERFICI", "TRAINATICOMUNI-SUPERFICI",
      "LUOGO", "DATA", "ECOBONUS1-RISPARMIO", "ECOBONUS1-SPESAAMMISSIBILE", "ECOBONUS1-IMPORTOLAVORIIVATO",
      "ECOBONUS1-SAL", "ECOBONUS2-RISPARMIOIMPIANTI", "ECOBONUS2-RISPARMIOCOLLETTORI", "ECOBONUS2-SPESAAMMISSIBILE",
      "ECOBONUS2-IMPORTOLAVORIIVATO", "ECOBONUS2-SAL", "PARTICOMUNI.TOTALEIVATO", "PARTIPRIVATE.TOTALEIVATO",
      "PARTICOMUNI.SAL1", "PARTICOMUNI.SAL2", "PARTICOMUNI.SALFINALE", "PARTIPRIVATE.SAL1", "PARTIPRIVATE.SAL2",
      "PARTIPRIVATE.SALFINALE", "ASSEVERAZIONE.SAL1", "ASSEVERAZIONE.SAL2", "ASSEVERAZIONE.SALFINALE",
      "PARTICOMUNI.SAL", "PARTIPRIVATE.SAL", "ASSEVERAZIONE.SAL", "SAL-NUMERO", "SAL-DATA",
      "APE-ANTE-POST-INTERVENTI"};
  // Five fields by three suffixes give 15 names; COMUNE, for example, yields DATI.COMUNE,
  // DATI.COMUNE-COND and DATI.COMUNE-UNI.
  for (const char* field : {"COMUNE", "PROVINCIA", "CAP", "INDIRIZZO", "NCIVICO"})
    for (const char* suffix : {"", "-COND", "-UNI"}) names << QStringLiteral("DATI.%1%2").arg(field, suffix);
  // Four columns by twelve numbers give 48 names, from TRAINATICOMUNI1-SPESAAMMISSIBILE to
  // TRAINATICOMUNI12-SALFINALE. The temporary string lives until the end of the full statement, so
  // its c_str() stays valid while Numbered runs.
  for (const char* column : {"SPESAAMMISSIBILE", "IMPORTOLAVORIIVATO", "SAL", "SALFINALE"})
    names << Numbered((std::string("TRAINATICOMUNI%1-") + column).c_str(), 1, 12);
  return names;
}

// Gives 39 names: 18 numbered, 3 single ones, 6 from the CHECKCOMUNI3 pairs and 12 numbered
// CHECKCOMUNI. They are kept apart from the texts because a check box fills one place per
// composition, while a text fills every place of its name.
QStringList GeneralBoxes() {
  QStringList names = Numbered("CHECK%1", 1, 18);
  names << "CHECKCOMUNI1-1" << "CHECKCOMUNI1-2" << "CHECKPOLIZZAUSED";
  for (int k = 1; k <= 3; ++k) names << QStringLiteral("CHECKCOMUNI3-%1").arg(k) << QStringLiteral("CHECKCOMUNI3-%1bis").arg(k);
  return names << Numbered("CHECKCOMUNI%1", 1, 12);
}

// The names expected in the second template, the one for the unit. The last line adds two numbered
// families of 12 to the single names and the suffix list.
QStringList UnitTexts() {
  QStringList names = {"UNITA.FOGLIO", "UNITA.MAPPALE", "UNITA.SUB", "UNITA-SOGGETTIBENEFICIARI", "TRAINATI-SUPERFICI",
                       "TRAINATI-POTENZAANTE", "TRAINATI-SALFINALE", "TRAINATI-SAL"};
  for (const char* suffix : {"INFISSI", "SCHERMATURE", "RISPARMIOOPACHE", "RISPARMIOINFISSI", "RISPARMIOSCHERMATURE",
                             "RISPARMIOIMPIANTI", "RISPARMIOCOLLETTORI", "CALDAIECONDENSAZIONE", "GENERATORIARIACALDA",
                             "PDCELETTRICHE", "PDCGAS", "SISTEMIIBRIDI", "SCALDAACQUA", "MICROGENERAZIONE", "BIOMASSE",
                             "COLLETTORISOLARI", "FOTOVOLTAICOKW", "ACCUMULOKW"})
    names << QStringLiteral("TRAINATI-") + QLatin1String(suffix);
  return names << Numbered("TRAINATI%1-IMPORTOLAVORIIVATO", 1, 12) << Numbered("TRAINATI%1-SALFINALE", 1, 12);
}

// The plain names run from 1 to 21 but the "bis" ones from 3 to 18, so the list has 21 + 16 = 37
// entries.
QStringList UnitBoxes() { return Numbered("CHECKUNITA%1", 1, 21) << Numbered("CHECKUNITA%1bis", 3, 18); }

// Turns names into template text: A and B become "$A$ $B$ ". The blank after each name keeps the
// closing dollar of one apart from the opening dollar of the next.
QString Dollars(const QStringList& Names) {
  QString text;
  for (const QString& n : Names) text += QLatin1Char('$') + n + QStringLiteral("$ ");
  return text;
}

// Adds to the fixture a small dossier with one professional, one subject, one unit and two works,
// shared by the test on written templates and the test on the shipped ones.
class TemplatesTest : public AsseverationTest {
 protected:
  // The unit's beneficiaries are stored as "id<percent>", so the subject has to be added first to
  // have its id. The TRAINATI1 work is tied to the unit for types 1 and 4 and to id 0 for the
  // others, while ECOBONUS1 is tied to 0 in every case.
  void Dossier(int Tipologia) {
    SetDati({{"TIPOLOGIA", int32_t(Tipologia)}, {"COMUNE", "Bergamo"}, {"PROVINCIA", "BG"}, {"CAP", "24121"},
             {"INDIRIZZO", "Via Roma"}, {"NCIVICO", "5"}, {"CLASSEANTE", "F"}, {"CLASSEPOST", "B"}});
    SetProfessional({{"COGNOME-RAGSOC", "VERDI"}, {"NOME", "LUCA"}, {"SESSO", "MASCHILE"}, {"LSEDELEG", "Bergamo"}});
    const int64_t subject = AddSubject("ROSSI", "MARIO", "RSSMRA70A01A794X");
    const int64_t unit = AddUnit({{"DESCRIZIONE", "Appartamento"}, {"FOGLIO", "12"}, {"MAPPALE", "345"}, {"SUB", "1"},
                                  {"IDSOGGETTIBENEFICIARI", std::to_string(subject) + "<100>"}});
    AddWork("ECOBONUS1", 0);
    AddWork("TRAINATI1", IsMulti(Tipologia) ? unit : 0);
  }
  static bool IsMulti(int T) { return T == 1 || T == 4; }
};

// Writes templates made of nothing but the listed names, composes them, and looks at what is left.
// Text names stand once and must all vanish. Box names stand twice, and since a box fill takes the
// first place, exactly one copy of each must remain. A name missing from the composer's lists
// would show up as an extra leftover.
TEST_F(TemplatesTest, EveryPlaceholderOfTheListsIsFilledForTheSecondSal) {
  Dossier(1);
  const QString resolved = QStringLiteral(
      "$ILSOTTOSCRITTOPROFESSIONISTA$ $DATI-PROFESSIONISTA-ASSEVERAZIONE$ $NUMERO-UNITA$ $DATI-CATASTALI-ENEA-COND$ "
      "$DATI-CATASTALI-ENEA-UNI$");
  // The boxes are written as two complete runs, not as adjacent pairs, so the second run survives
  // in the same order as the list built below.
  WriteTemplate(2, 1, PlainRtf(Dollars(GeneralTexts()) + QLatin1Char('\n') + Dollars(GeneralBoxes()) +
                               QLatin1Char('\n') + Dollars(GeneralBoxes()) + QLatin1Char('\n') + resolved));
  WriteTemplate(2, 2, PlainRtf(Dollars(UnitTexts()) + QLatin1Char('\n') + Dollars(UnitBoxes()) + QLatin1Char('\n') +
                               Dollars(UnitBoxes())));
  WriteTemplate(2, 3, PlainRtf(QStringLiteral("fine")));
  PrintFormLogic& form = Show(13);
  ComposeAsseveration(form, 2);
  const QString text = form.Toc1.Text();
  QStringList expected;
  // The comparison is by order as well as by content: the 39 general boxes come first and the 37
  // unit boxes after them, as the first two templates place them.
  for (const QString& n : GeneralBoxes() + UnitBoxes()) expected << QLatin1Char('$') + n + QLatin1Char('$');
  EXPECT_EQ(LeftPlaceholders(text), expected);
  // The first placeholder is PROFESSIONISTA.ASSICURAZIONESBNUMERO, which Dossier leaves unset, so
  // the document has to open with blanks in its place.
  EXPECT_TRUE(text.startsWith(QStringLiteral("               "))) << "the first text pads";
  EXPECT_TRUE(text.contains(QStringLiteral("Il sottoscritto"))) << text.toStdString();
}

// One run of the shipped templates: the print kind that is shown and the building type that is
// stored in the dossier.
struct ShippedCase {
  int Kind;
  int Tipologia;
};

class ShippedTemplates : public TemplatesTest, public ::testing::WithParamInterface<ShippedCase> {};

// No template is written here, so the composition works on the ones that come with the program.
// Real templates hold each box as often as it can be filled, hence the empty list of leftovers.
TEST_P(ShippedTemplates, ComposeWithoutLeftPlaceholders) {
  Dossier(GetParam().Tipologia);
  PrintFormLogic& form = Show(GetParam().Kind);
  // Maps the kind to the S.A.L. number: 12 gives 1, 13 gives 2, and 10 is the exception that gives
  // 3.
  ComposeAsseveration(form, GetParam().Kind == 10 ? 3 : GetParam().Kind - 11);
  const QString text = form.Toc1.Text();
  EXPECT_EQ(LeftPlaceholders(text), QStringList());
  EXPECT_TRUE(text.contains(QStringLiteral("ASSEVERA")));
  // The beneficiary's tax code is demanded for types 1 and 4 alone; for types 2 and 3 the second
  // half of the condition is true and the line checks nothing.
  EXPECT_TRUE(text.contains(QStringLiteral("RSSMRA70A01A794X")) || !IsMulti(GetParam().Tipologia));
}

// Five pairs are enough to meet each of the three kinds and each of the four building types at
// least once.
INSTANTIATE_TEST_SUITE_P(Kinds, ShippedTemplates,
                         ::testing::Values(ShippedCase{12, 1}, ShippedCase{13, 4}, ShippedCase{10, 1},
                                           ShippedCase{12, 2}, ShippedCase{10, 3}));

// Every placeholder of the lists stands in the templates of its annex, but
// those of the other annex's S.A.L. and the general DATI family.
TEST(ShippedTemplateFiles, UseThePlaceholdersOfTheirAnnex) {
  for (int annex : {1, 2}) {
    QString all;
    for (int part = 1; part <= 3; ++part) {
      QFile file(QStringLiteral(ARV_DATA_DIR "/system/ASSEVERAZIONI/ASSEVERAZIONE_110_ALLEGATO%1_%2.rtf")
                     .arg(annex)
                     .arg(part));
      // A missing template ends the whole test here, since searching an incomplete text would
      // report many false absences.
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
      TerControl ter;
      ter.SetTerBuffer(file.readAll());
      // The three parts are joined before the search, so a name may stand in any of them. Reading
      // through TerControl compares plain text, where RTF control words cannot split a name.
      all += ter.Text();
    }
    const bool final = annex == 1;
    // True means that the name is not required in this annex. Annex 1 is the final one: it skips
    // ECOBONUS1-SAL but must hold ECOBONUS1-SALFINALE, and annex 2 does the reverse. Names ending
    // in .SAL1 or .SAL2 are skipped for both. DATI.CODICEASSEVERAZIONESAL1 has no dot before SAL1,
    // so it stays required in both.
    const auto otherAnnex = [&](const QString& n) {
      if (n.startsWith(QLatin1String("DATI.")) && !n.contains(QLatin1Char('-')) &&
          (n.startsWith(QLatin1String("DATI.ECOBONUS")) || n.startsWith(QLatin1String("DATI.TRAINATI"))))
        return true;
      if (n.endsWith(QLatin1String(".SAL1")) || n.endsWith(QLatin1String(".SAL2"))) return true;
      if (final) return n.endsWith(QLatin1String("-SAL")) || n.endsWith(QLatin1String(".SAL"));
      return n.endsWith(QLatin1String("SALFINALE")) || n == QLatin1String("DATI.CODICEASSEVERAZIONESAL2") ||
             n == QLatin1String("DATI.DATAASSEVERAZIONESAL2");
    };
    for (const QString& n : GeneralTexts() + GeneralBoxes() + UnitTexts() + UnitBoxes()) {
      if (otherAnnex(n)) continue;
      // The dollars on both sides belong to the search: without them CHECK1 would be found inside
      // CHECK12.
      EXPECT_TRUE(all.contains(QLatin1Char('$') + n + QLatin1Char('$'))) << annex << " " << n.toStdString();
    }
  }
}

}  // namespace
}  // namespace arv
