/*
 * Tests the composition logic without the dialog, from the preselection of subjects to the written
 * document. A test fills the dossier tables, opens a base text through the fixture, composes or
 * prints it, then reads the output back through TerControl to compare text or structure. The
 * subjects have to be added before Open, which shows the logic at once and so builds its subject
 * list. Dates in the expected names and texts come from the fixture's scripted day, 05/11/2024.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include "app/documents/render/pdf_exporter.h"
#include "base_text_fixture.h"

namespace arv {
namespace {

const QString kAttestation = QStringLiteral("Attestazione di affidamento dell'incarico.rtf");
const QString kRequest = QStringLiteral("Richiesta certificato di destinazione urbanistica.rtf");

// Compares on plain text, so the checks do not depend on how the RTF is encoded. The open check is
// an EXPECT because gtest's ASSERT macros need a function returning void.
QString Read(const QString& Path) {
  TerControl doc;
  QFile file(Path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Path.toStdString();
  doc.SetTerBuffer(file.readAll());
  return doc.Text();
}

TEST_F(BaseTextTest, ABaseTextWithoutPlaceholdersIsCopiedUnderTheDatedName) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  const QByteArray rtf = Rtf("Spettabile Comune,\\par chiediamo il certificato.");
  const QString base = WriteBaseText(kRequest, rtf);
  ComposeBaseTextLogic& logic = Open(base);
  ASSERT_TRUE(logic.Print());
  const QString expected = WorkFile(QStringLiteral("2024.11.05. Richiesta certificato di destinazione urbanistica.RTF"));
  // Print replaces the base text's path in cFileName with that of the written document.
  EXPECT_EQ(logic.cFileName, expected);
  ASSERT_TRUE(QFileInfo::exists(expected));
  TerControl source, written;
  source.SetTerBuffer(rtf);
  QFile file(expected);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  written.SetTerBuffer(file.readAll());
  // The structures are compared rather than the bytes, since the same document can be written as
  // different RTF.
  EXPECT_EQ(written.DumpStructure(), source.DumpStructure());
  EXPECT_EQ(Opened(), QStringList{expected});
}

TEST_F(BaseTextTest, CaseTagsAreAppliedAndAnOlderOutputIsReplaced) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  SetDati({{"OGGETTO", "cappotto termico"}});
  // The tags set the case of the resolved value: "cappotto termico" becomes "CAPPOTTO TERMICO",
  // and "il sottoscritto", for one checked man, becomes "Il sottoscritto".
  const QString base = WriteBaseText(QStringLiteral("Lettera.rtf"), Rtf("TuttoMaiuscolo[$OGGETTO$] e PrimaLetteraMaiuscola[$ILSOTTOSCRITTO$]"));
  ComposeBaseTextLogic& first = Open(base);
  first.PrintDate = QDate(2024, 11, 5);
  const QString path = first.ComposeRtfBaseText(false);
  EXPECT_EQ(path, WorkFile(QStringLiteral("2024.11.05. Lettera.RTF")));
  EXPECT_TRUE(Read(path).startsWith(QStringLiteral("CAPPOTTO TERMICO e Il sottoscritto"))) << Read(path).toStdString();
  ComposeBaseTextLogic& again = Open(base);
  // PrintDate is not set this time, so an equal path also shows that the logic took the scripted
  // day by itself. The single RTF file counted next proves the older output was replaced, not
  // joined by a second one.
  EXPECT_EQ(again.ComposeRtfBaseText(false), path);
  EXPECT_EQ(WorkFiles(QStringLiteral("*.RTF")).size(), 1);
  // Composing alone must not open the document; in the first test it was Print that did.
  EXPECT_TRUE(Opened().isEmpty());
}

TEST_F(BaseTextTest, AValueHoldingItsOwnPlaceholderIsWrittenOnce) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  // The value contains its own placeholder, so a replacement that rescanned its own output would
  // find a new match each time.
  SetDati({{"OGGETTO", "Lavori di $OGGETTO$"}});
  const QString base = WriteBaseText(QStringLiteral("Oggetto.rtf"), Rtf("Oggetto: $OGGETTO$ ($OGGETTO$)"));
  ComposeBaseTextLogic& logic = Open(base);
  QElapsedTimer clock;
  clock.start();
  const QString path = logic.ComposeRtfBaseText(false);
  // The generous bound catches a replacement that keeps growing the text, without depending on the
  // machine's speed.
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(Read(path).startsWith(QStringLiteral("Oggetto: Lavori di $OGGETTO$ (Lavori di $OGGETTO$)")))
      << Read(path).toStdString();
}

TEST_F(BaseTextTest, AnEmptyValueLeavesThePlaceholder) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  const QString base = WriteBaseText(QStringLiteral("Vuoto.rtf"), Rtf("Prezzario: $PREZZARIO$ e $prezzario$."));
  ComposeBaseTextLogic& logic = Open(base);
  // Nothing fills PREZZARIO, so both spellings must survive exactly as written, including the
  // lower-case one.
  EXPECT_TRUE(Read(logic.ComposeRtfBaseText(false)).startsWith(QStringLiteral("Prezzario: $PREZZARIO$ e $prezzario$.")));
}

TEST_F(BaseTextTest, ThePrivacyNoticeHoldsOneCopyPerSubject) {
  for (const char* surname : {"Alberti", "Bruni", "Conti"}) AddPerson(surname, "Eva", "FEMMINILE");
  // The values set from here on fill the notice's placeholders; one left empty would keep its $
  // and fail the check further down.
  SetOffice();
  SetFirst(System(), "INTESTAZIONE", {{"TITOLAREPRIVACY", "Studio Verdi"}});
  SetDati({{"OGGETTO", "Cappotto termico"}, {"COMUNE", "BERGAMO"}, {"INDIRIZZO", "VIA TASSO"}, {"NCIVICO", "4"}});
  SetProfessional({{"LSEDELEG", "SAN PELLEGRINO TERME"}});
  ComposeBaseTextLogic& logic = Open(QStringLiteral("Informativa relativa al trattamento dei dati personali.rtf"));
  // There is no choice of subjects for this text, because it is written for each of them.
  EXPECT_FALSE(logic.GroupVisible);
  ASSERT_TRUE(logic.Print());
  const QString text = Read(logic.cFileName);
  EXPECT_EQ(text.count(QStringLiteral("Informativa relativa al trattamento dei dati personali")), 3);
  // Each surname must occur once, which shows that every copy describes its own subject and not
  // the same row three times.
  for (const char* surname : {"Gentile Alberti Eva", "Gentile Bruni Eva", "Gentile Conti Eva"})
    EXPECT_EQ(text.count(QLatin1String(surname)), 1) << surname;
  EXPECT_EQ(text.count(QStringLiteral("diretta interessata")), 3);
  EXPECT_EQ(text.count(QStringLiteral("Studio Verdi, titolare")), 3);
  // "VIA TASSO" and "4" are joined by a comma and put in proper case, giving "Via Tasso, 4".
  EXPECT_EQ(text.count(QStringLiteral("di Bergamo, Via Tasso, 4, la informiamo")), 3);
  EXPECT_EQ(text.count(QStringLiteral("San Pellegrino Terme, 5 novembre 2024")), 3);
  EXPECT_FALSE(text.contains(u'$')) << text.toStdString();
  // The separator of the last copy (two empty lines) is gone.
  EXPECT_TRUE(text.endsWith(QStringLiteral("______________________________\n"))) << text.toStdString();
  // The walk over the subjects ends at Eof with the last row still current, and the cursor is left
  // there.
  EXPECT_EQ(QString::fromStdString(Doc->CorvaneTableSOGGETTI->FieldByName("COGNOME-RAGSOC")->AsString()),
            QStringLiteral("Conti"));
  EXPECT_TRUE(Doc->CorvaneTableSOGGETTI->Eof());
  // Every copy's title keeps the base text's paragraph format.
  TerControl base, written;
  QFile baseFile(BaseText(QStringLiteral("Informativa relativa al trattamento dei dati personali.rtf")));
  QFile file(logic.cFileName);
  ASSERT_TRUE(baseFile.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadOnly));
  base.SetTerBuffer(baseFile.readAll());
  written.SetTerBuffer(file.readAll());
  // std::get throws if the first block is not a paragraph, so the base text has to start with its
  // title.
  const Paragraph& title = std::get<Paragraph>(base.Document().Sections.front().Blocks.front());
  int titles = 0;
  // Inlines are compared along with the format, which picks out the title among the paragraphs;
  // the title holds no placeholder, so its inlines stay equal.
  for (const Block& block : written.Document().Sections.front().Blocks)
    if (const Paragraph* p = std::get_if<Paragraph>(&block); p && p->Format == title.Format && p->Inlines == title.Inlines)
      ++titles;
  EXPECT_EQ(titles, 3);
}

TEST_F(BaseTextTest, AnAttestationForTwoSubjects) {
  AddPerson("Rossi", "Mario", "MASCHILE", {{"COMMITTENTE", "True"}, {"RICHIEDENTE", "True"}, {"LDIRES", "BERGAMO"}});
  AddPerson("Verdi", "Lucia", "FEMMINILE", {{"COMMITTENTE", "True"}});
  // The fields set to empty drop their clauses, so the professional's sentence can be checked word
  // by word up to "l'incarico".
  SetProfessional({{"TITOLOPROFESSIONALE", "Architetto"}, {"NOME", "Anna"}, {"COGNOME-RAGSOC", "Neri"},
                   {"ALBO", "Ordine degli Architetti di Bergamo"}, {"NUMEROALBO", "99"}, {"CODFIS", ""},
                   {"LSEDELEG", ""}, {"TELEFONO", ""}, {"FAX", ""}, {"EMAIL", ""}, {"PIVA", ""}});
  // Zani lacks COMMITTENTE and so starts unchecked, which lets the test show that an unchecked
  // subject stays out of the text.
  AddPerson("Zani", "Pio", "MASCHILE");
  SetDati({{"OGGETTO", "Cappotto termico"}, {"COMUNE", "BERGAMO"}, {"INDIRIZZO", "VIA XX SETTEMBRE"}, {"NCIVICO", "5"}});
  ComposeBaseTextLogic& logic = Open(kAttestation);
  ASSERT_EQ(logic.Subjects.size(), 3u);
  EXPECT_TRUE(logic.Subjects[0].Checked && logic.Subjects[1].Checked && !logic.Subjects[2].Checked);
  EXPECT_EQ(logic.GroupCaption, QStringLiteral("Selezionare soggetti affidatari dell'incarico"));
  ASSERT_TRUE(logic.Print());
  const QString text = Read(logic.cFileName);
  // With two checked subjects the plural word is used and each one gets its own "- " line.
  EXPECT_TRUE(text.contains(QStringLiteral("I sottoscritti\n- Rossi Mario"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\n- Verdi Lucia"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("beneficiari delle detrazioni")));
  // Proper case knows no Roman numerals, so "XX" comes out as "Xx".
  EXPECT_TRUE(text.contains(QStringLiteral("Bergamo, Via Xx Settembre, 5")));
  EXPECT_TRUE(text.contains(QStringLiteral("essere informati dei")));
  EXPECT_FALSE(text.contains(QStringLiteral("Zani")));
  // The long form writes the title without an article, hence "a Architetto".
  EXPECT_TRUE(text.contains(QStringLiteral(
      "affidato a Architetto Anna Neri, iscritto all'Ordine degli Architetti di Bergamo al numero 99 l'incarico")))
      << text.toStdString();
  // The place of printing is the LDIRES town of Rossi, the first subject marked as requester.
  EXPECT_TRUE(text.contains(QStringLiteral("Bergamo, 5 novembre 2024")));
  EXPECT_FALSE(text.contains(u'$')) << text.toStdString();
  // The base text's own paragraph formats survive the composition.
  TerControl base, written;
  QFile baseFile(BaseText(kAttestation));
  ASSERT_TRUE(baseFile.open(QIODevice::ReadOnly));
  base.SetTerBuffer(baseFile.readAll());
  {
    QFile file(logic.cFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    written.SetTerBuffer(file.readAll());
  }
  const auto& baseBlocks = base.Document().Sections.front().Blocks;
  const auto& writtenBlocks = written.Document().Sections.front().Blocks;
  ASSERT_FALSE(writtenBlocks.empty());
  // Only the first paragraph and the page setup are compared, as the blocks after them may differ
  // in number once the subjects are written.
  EXPECT_EQ(std::get<Paragraph>(writtenBlocks.front()).Format, std::get<Paragraph>(baseBlocks.front()).Format);
  EXPECT_EQ(written.Document().Sections.front().Page, base.Document().Sections.front().Page);
  // Writes a PDF for viewing only when ARV_PDF names a path; normal runs skip it. The inner
  // "written" hides the outer one.
  if (const char* pdf = std::getenv("ARV_PDF")) {
    TerControl written;
    QFile file(logic.cFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    written.SetTerBuffer(file.readAll());
    PdfExporter::Write(written.Document(), QString::fromLocal8Bit(pdf), PdfInfo{});
  }
}

TEST_F(BaseTextTest, DialogRules) {
  // Open destroys the previous logic before making the next, so each reference in this test may be
  // used only until the following Open.
  ComposeBaseTextLogic& empty = Open(kRequest);
  EXPECT_FALSE(empty.PrintEnabled);
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_EQ(Messages().last(),
            QString::fromUtf8("Per procedere con la composizione è necessario inserire almeno un soggetto."));

  AddPerson("Alberti", "Ada", "FEMMINILE", {{"RICHIEDENTE", "True"}});
  AddPerson("Bruni", "Bruno", "MASCHILE", {{"RICHIEDENTE", "True"}});
  // A company is listed by COGNOME-RAGSOC alone; the NOME value is there to show that it is left
  // out.
  AddSubject({{"COGNOME-RAGSOC", "Edil Srl"}, {"NOME", "ignorato"}, {"NATURA", "PERSONA GIURIDICA"}});
  ComposeBaseTextLogic& request = Open(kRequest);
  EXPECT_TRUE(request.PrintEnabled);
  EXPECT_EQ(request.GroupCaption, QStringLiteral("Selezione soggetto richiedente"));
  ASSERT_EQ(request.Subjects.size(), 3u);
  EXPECT_EQ(request.Subjects[2].Text, QStringLiteral("Edil Srl"));
  // Both persons are requesters, but this text allows one choice, so only the first is
  // preselected.
  EXPECT_TRUE(request.Subjects[0].Checked);
  EXPECT_FALSE(request.Subjects[1].Checked);
  request.SetChecked(2, true);
  EXPECT_FALSE(request.Subjects[0].Checked);
  EXPECT_TRUE(request.Subjects[2].Checked);
  // The choice is exclusive but not compulsory: unchecking the last subject leaves none, and it is
  // Print that refuses.
  request.SetChecked(2, false);
  EXPECT_TRUE(request.CheckedTags().empty());
  // Counting first proves that Print adds exactly one message, apart from the one shown for the
  // empty dossier.
  const int before = int(Messages().size());
  EXPECT_FALSE(request.Print());
  ASSERT_EQ(int(Messages().size()), before + 1);
  EXPECT_EQ(Messages().last(), QString::fromUtf8("Per proseguire è necessario selezionare almeno un soggetto."));
  EXPECT_TRUE(WorkFiles(QStringLiteral("*.RTF")).isEmpty());

  // Other texts check every requester; an attestation lets several be chosen.
  ComposeBaseTextLogic& proxy = Open(QStringLiteral("Delega per l'accesso agli atti urbanistici.rtf"));
  EXPECT_EQ(proxy.GroupCaption, QStringLiteral("Selezione soggetto"));
  EXPECT_TRUE(proxy.Subjects[0].Checked && proxy.Subjects[1].Checked);
  ComposeBaseTextLogic& attestation = Open(kAttestation);
  // With an attestation, checking a second subject keeps the first, unlike the request above.
  attestation.SetChecked(0, true);
  attestation.SetChecked(1, true);
  EXPECT_EQ(attestation.CheckedTags().size(), 2u);
}

TEST_F(BaseTextTest, OneSubjectIsChecked) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  ComposeBaseTextLogic& logic = Open(QStringLiteral("Delega per l'accesso agli atti urbanistici.rtf"));
  ASSERT_EQ(logic.Subjects.size(), 1u);
  // The person is not marked as requester, yet is checked for being the only subject.
  EXPECT_TRUE(logic.Subjects[0].Checked);
}

TEST_F(BaseTextTest, APdfBaseTextGoesToTheFiller) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  // The content is a mere stub, which is enough because the filler set below never reads it.
  ComposeBaseTextLogic& logic = Open(WriteBaseText(QStringLiteral("Delega per l'accesso alle planimetrie.pdf"), "%PDF"));
  EXPECT_EQ(logic.GroupCaption, QStringLiteral("Selezione soggetto"));
  int filled = 0;
  // The filler returns an empty string and Print still succeeds, so the test needs no real PDF
  // form.
  logic.PdfFiller = [&](ComposeBaseTextLogic&) {
    ++filled;
    return QString();
  };
  EXPECT_TRUE(logic.Print());
  EXPECT_EQ(filled, 1);
  EXPECT_TRUE(WorkFiles(QStringLiteral("*.RTF")).isEmpty());
}

}  // namespace
}  // namespace arv
