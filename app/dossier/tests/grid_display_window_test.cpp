// The display rules and the economic hint in the grids of the real dossier
// window, offscreen: the "#" column of the units grids, the unit columns of
// the interventions grids, the bold and read-only cells, the kind of an
// accounting document, the cap's "-", the works percentage of a S.A.L. and
// the "Informazioni" hint on the services clock. With ARV_GRAB_DIR set the
// test writes pictures of the grids there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QFrame>
#include <QTableView>
#include <QTimer>

#include "app/dossier/economic_hint_popup.h"
#include "app/dossier/signature_picture.h"
#include "app/store/italian_format.h"
#include "app/ui/grid_footer.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/nav_bar.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/stream.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

constexpr const char* kUnitsView = "cxGridUNITADBTableView1";
constexpr const char* kQeView = "cxGridINTERVENTI_QESALDBTableView1";
constexpr const char* kQeUnitView = "cxGridINTERVENTI_QESALUNITADBTableView1";

// Four units (ids 1 to 4) on sheet 3, a common intervention, two unit
// interventions (unit 2 and a unit that does not exist), an allocation
// detail with its total, an accounting document of kind 5 and the technical
// writer's card of the organisation chart.
class GridDisplayWindowTest : public OpenWindowTest {
 protected:
  void FillDossier(const QString& Folder) override {
    std::vector<std::map<std::string, std::string>> units;
    for (const char* name : {"A", "B", "C", "D"})
      units.push_back({{"ORDINE", std::to_string(units.size() + 1)},
                       {"DESCRIZIONE", std::string("Alloggio ") + name},
                       {"FOGLIO", "3"},
                       {"MAPPALE", "77"},
                       {"MILLESIMI", "250"}});
    Append(Folder, "UNITA", units);
    Append(Folder, "INTERVENTI",
           {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ALTRO"}, {"CODICEINTERVENTOADE", "1"},
             {"GRUPPO", "Altri interventi"}, {"DESCRIZIONE", "Rifacimento facciata"},
             {"PREVENTIVOIMPONIBILE", "1000"}, {"SAL1IMPONIBILE", "400"}, {"DETRAZIONEMAX", "1000"},
             {"PERCDETRAZIONE", "50"}},
            {{"ORDINE", "2"}, {"IDUNITA", "2"}, {"CAMPO", "TRAINATI3"}, {"CODICEINTERVENTOADE", "1"},
             {"GRUPPO", "Altri interventi"}, {"DESCRIZIONE", "Infissi"}, {"PREVENTIVOIMPONIBILE", "800"},
             {"SAL1IMPONIBILE", "320"}},
            {{"ORDINE", "3"}, {"IDUNITA", "99"}, {"CAMPO", "TRAINATI9"}, {"CODICEINTERVENTOADE", "1"},
             {"GRUPPO", "Altri interventi"}, {"DESCRIZIONE", "Schermature"}, {"PREVENTIVOIMPONIBILE", "500"},
             {"SAL1IMPONIBILE", "100"}}});
    Append(Folder, "DETTAGLIOUNITA",
           {{{"IDUNITA", "3"}, {"DESCRIZIONE", "Infissi"}}, {{"IDUNITA", "3"}, {"DESCRIZIONE", "TOTALE unità 3"}}});
    Append(Folder, "DOCCONTABILE",
           {{{"TIPO", "5"}, {"ALTRO", "Nota spese"}}, {{"TIPO", "1"}, {"ALTRO", "Nota spese"}}});
    Append(Folder, "ORGANIGRAMMA",
           {{{"TECNICOREDATTORE", "True"}, {"QUALIFICA", "Progettista"}, {"NOMINATIVO", "Mario Rossi"}},
            {{"TECNICOREDATTORE", "False"}, {"QUALIFICA", "Direttore lavori"}, {"NOMINATIVO", "Anna Neri"}}});
  }

  QTableView* View(const char* Name) const { return Child<QTableView>(Name); }
  // The display texts of the column Key of View, row by row.
  QStringList Texts(const char* Name, const char* Key) const {
    QTableView* view = View(Name);
    const DatasetTableModel* model = form->GridModel(QString::fromLatin1(Name));
    QStringList texts;
    if (view == nullptr || model == nullptr) return texts;
    const int column = model->ColumnOf(QString::fromLatin1(Key));
    for (int r = 0; r < view->model()->rowCount(); ++r) texts << view->model()->index(r, column).data().toString();
    return texts;
  }
  QModelIndex Cell(const char* Name, int Row, const char* Key) const {
    const DatasetTableModel* model = form->GridModel(QString::fromLatin1(Name));
    return model->index(Row, model->ColumnOf(QString::fromLatin1(Key)));
  }
  void Click(const char* Link) {
    QAbstractButton* button = form->dxNavBar1()->Link(QString::fromLatin1(Link));
    ASSERT_NE(button, nullptr) << Link;
    button->click();
  }
};

TEST_F(GridDisplayWindowTest, TheUnitsGridsNumberTheRowsShownAlsoAfterAFilter) {
  for (const char* view : {kUnitsView, "cxGridUNITA_DATIENERGETICIDBTableView1", "cxGridUNITA_RIPARTIZIONEDBTableView1"}) {
    SCOPED_TRACE(view);
    EXPECT_EQ(Texts(view, "RECNO"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(form->GridModel(QString::fromLatin1(view))->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
  }
  corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
  units.SetFilter("IDUNICO<>2");
  units.SetFiltered(true);
  EXPECT_EQ(Texts(kUnitsView, "DESCRIZIONE"), (QStringList{"Alloggio A", "Alloggio C", "Alloggio D"}));
  EXPECT_EQ(Texts(kUnitsView, "RECNO"), (QStringList{"1", "2", "3"}));
  form->ShowPage(QStringLiteral("cxTabSheetDATI"));
  View(kUnitsView)->resizeColumnsToContents();
  Grab(*form, QStringLiteral("units-after-filter"));
  units.SetFiltered(false);
  EXPECT_EQ(Texts(kUnitsView, "RECNO"), (QStringList{"1", "2", "3", "4"}));
}

// Sound form: an id no unit has shows an empty cell, not the unit the look-up
// table was left on.
TEST_F(GridDisplayWindowTest, TheUnitColumnsShowTheUnitsDescription) {
  const QStringList expected{"Alloggio B, foglio 3, p.lla 77", ""};
  for (const char* view : {"cxGridINTERVENTI_UNITADBTableView1", "cxGridINTERVENTI_MAXUNITADBTableView1", kQeUnitView})
    EXPECT_EQ(Texts(view, "IDUNITA"), expected) << view;
  // A unit renamed shows in the interventions grid once it is read again.
  corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
  units.First();
  units.Next();
  units.Edit();
  units.FieldByName("DESCRIZIONE")->SetAsString("Negozio");
  units.Post();
  form->GridModel(QStringLiteral("cxGridINTERVENTI_UNITADBTableView1"))->Reload();
  EXPECT_EQ(Texts("cxGridINTERVENTI_UNITADBTableView1", "IDUNITA"),
            (QStringList{"Negozio, foglio 3, p.lla 77", ""}));
}

TEST_F(GridDisplayWindowTest, BoldAndReadOnlyCellsAndTheDocumentKind) {
  const DatasetTableModel* detail = form->GridModel(QStringLiteral("cxGridDETTAGLIOUNITADBTableView1"));
  ASSERT_EQ(detail->rowCount(), 2);
  for (int c = 0; c < detail->columnCount(); ++c) {
    EXPECT_FALSE(detail->StyleAt(0, c).Bold) << c;
    EXPECT_TRUE(detail->StyleAt(1, c).Bold) << c;
  }
  EXPECT_TRUE(Cell("cxGridDETTAGLIOUNITADBTableView1", 1, "DESCRIZIONE").data(Qt::FontRole).value<QFont>().bold());

  EXPECT_EQ(Texts("cxGridDOCCONTABILEDBTableView1", "TIPO").value(0), QStringLiteral("Nota spese"));
  EXPECT_NE(Texts("cxGridDOCCONTABILEDBTableView1", "TIPO").value(1), QStringLiteral("Nota spese"));

  const char* card = "cxGridORGANIGRAMMADBCardView1";
  const struct {
    int Row;
    const char* Key;
    bool Bold, ReadOnly;
  } cases[] = {{0, "QUALIFICA", true, true}, {0, "NOMINATIVO", false, true}, {0, "TITOLOPROFESSIONALE", false, false},
               {1, "QUALIFICA", true, false}, {1, "NOMINATIVO", false, false}};
  const DatasetTableModel* members = form->GridModel(QString::fromLatin1(card));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Row << " " << c.Key);
    const QModelIndex index = Cell(card, c.Row, c.Key);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(members->StyleAt(c.Row, index.column()).Bold, c.Bold);
    EXPECT_EQ(members->StyleAt(c.Row, index.column()).ReadOnly, c.ReadOnly);
    EXPECT_EQ(bool(index.flags() & Qt::ItemIsEditable), !c.ReadOnly);
  }
}

TEST_F(GridDisplayWindowTest, TheEconomicGridsShowCapsAndTheWorksPercentage) {
  Click("dxNavBar1ItemSAL1");
  ASSERT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  EXPECT_EQ(Texts(kQeView, "SPESAAMMISSIBILEMAX"), QStringList{"-"});
  corvane::TCorvaneTable& units = *form->Document().CorvaneTableINTERVENTIUNITA;
  ASSERT_FALSE(units.FieldByName("SAL1PERCLAVORI")->IsNull());
  units.First();
  EXPECT_EQ(units.FieldByName("SAL1PERCLAVORI")->AsFloat(), 40.0);
  // TRAINATI9 keeps its description.
  EXPECT_EQ(Texts(kQeUnitView, "DESCRIZIONE"), (QStringList{"Infissi [40,00 %]", "Schermature"}));
  Grab(*form, QStringLiteral("quadro-economico-sal1"));
  Click("dxNavBar1ItemQUADROECONOMICO");
  EXPECT_EQ(Texts(kQeUnitView, "DESCRIZIONE"), (QStringList{"Infissi", "Schermature"}));
}

TEST_F(GridDisplayWindowTest, TheHintOfTheEconomicGridsLastsThreeSecondsOfTheClock) {
  EconomicHintPopup& hint = form->EconomicHint();
  QTableView* view = View(kQeView);
  form->ShowPage(QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  const auto over = [&](int Row, const char* Key) {
    hint.MouseMoveOver(*view, view->visualRect(Cell(kQeView, Row, Key)).center());
  };
  // The project stage: no hint.
  over(0, "DESCRIZIONE");
  EXPECT_FALSE(hint.Popup()->isVisible());

  Click("dxNavBar1ItemSAL1");
  over(0, "DESCRIZIONE");
  ASSERT_TRUE(hint.Popup()->isVisible());
  EXPECT_EQ(hint.Title(), QStringLiteral("Informazioni"));
  EXPECT_EQ(hint.Text(), QStringLiteral("Preventivo lavori impresa: 1.000,00\r\nSpesa massima ammissibile: -"));
  Grab(*form, QStringLiteral("hint-sal1"));
  Grab(*hint.Popup(), QStringLiteral("hint-popup"));
  // Leaving the data cells hides it at once; another cell shows it again.
  hint.MouseMoveOver(*view, QPoint(-1, -1));
  EXPECT_FALSE(hint.Popup()->isVisible());
  over(0, "IMPONIBILE");
  ASSERT_TRUE(hint.Popup()->isVisible());
  // The timer asks the clock: before 3 s it stays, after them it goes, and
  // moving inside the same cell does not bring it back.
  Services.Advance(2900);
  QTest::qWait(3 * hint.Timer()->interval());
  EXPECT_TRUE(hint.Popup()->isVisible());
  Services.Advance(200);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !hint.Popup()->isVisible(); }, 2000));
  EXPECT_FALSE(hint.Timer()->isActive());
  over(0, "IMPONIBILE");
  EXPECT_FALSE(hint.Popup()->isVisible());
  // The real mouse over the unit grid's cell.
  form->ShowPage(QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  QTableView* units = View(kQeUnitView);
  QTest::mouseMove(units->viewport(), units->visualRect(Cell(kQeUnitView, 0, "IMPONIBILE")).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return hint.Popup()->isVisible(); }, 2000));
  EXPECT_EQ(hint.Text(), QStringLiteral("Preventivo lavori impresa: 800,00\r\nSpesa massima ammissibile: -"));
  EXPECT_EQ(Messages(), QStringList());
}

// Footers: the sums of the amount columns, "" for a sum of 0 and for rates;
// thousandths with DATI.MILLESIMIDECIMALI decimals.
TEST_F(GridDisplayWindowTest, TheFootersSumTheAmountColumns) {
  auto* caps = form->findChild<GridFooter*>(QStringLiteral("cxGridINTERVENTI_MAXDBTableView1Footer"));
  ASSERT_NE(caps, nullptr);
  const DatasetTableModel* model = form->GridModel(QStringLiteral("cxGridINTERVENTI_MAXDBTableView1"));
  const auto footer = [&](GridFooter* Footer, const DatasetTableModel* Model, const char* Key) {
    return Footer->TextAt(Model->ColumnOf(QString::fromLatin1(Key)));
  };
  EXPECT_EQ(footer(caps, model, "DETRAZIONEMAX"), ItalianFormat::CurrencyText() + QStringLiteral(" 1.000,00"));
  EXPECT_EQ(footer(caps, model, "SPESAAMMISSIBILEUNI"), QString());
  EXPECT_EQ(footer(caps, model, "PERCDETRAZIONE"), QString());
  EXPECT_EQ(footer(caps, model, "DESCRIZIONE"), QString());

  const char* allocation = "cxGridUNITA_RIPARTIZIONEDBTableView1";
  auto* units = form->findChild<GridFooter*>(QString::fromLatin1(allocation) + QStringLiteral("Footer"));
  ASSERT_NE(units, nullptr);
  const DatasetTableModel* unitsModel = form->GridModel(QString::fromLatin1(allocation));
  const struct {
    const char* Decimals;
    const char* Expected;
  } cases[] = {{"3", "1.000,000"}, {"0", "1.000"}};
  for (const auto& c : cases) {
    corvane::TCorvaneTable& dati = *form->Document().CorvaneTableDATI;
    dati.Edit();
    dati.FieldByName("MILLESIMIDECIMALI")->SetAsString(c.Decimals);
    dati.Post();
    units->Refresh();
    EXPECT_EQ(footer(units, unitsModel, "MILLESIMI"), QString::fromLatin1(c.Expected)) << c.Decimals;
  }
  EXPECT_EQ(footer(units, unitsModel, "MILLESIMIIMPIANTI"), QString());
  // An edit in the grid shows in the footer.
  corvane::TCorvaneTable& rows = *form->Document().CorvaneTableUNITA;
  rows.First();
  rows.Edit();
  rows.FieldByName("MILLESIMI")->SetAsFloat(500);
  rows.Post();
  EXPECT_EQ(footer(units, unitsModel, "MILLESIMI"), QStringLiteral("1.250"));
  form->ShowPage(QStringLiteral("cxTabSheetRIPARTIZIONESPESE"));
  Grab(*form, QStringLiteral("ripartizione-footer"));
}

// FIRMA shows a stored BMP as a bitmap and a stored JPEG as a JPEG.
TEST_F(GridDisplayWindowTest, TheSignatureShowsAStoredBmpAndAStoredJpeg) {
  auto* signature = Child<SignaturePicture>("cxDBImageFIRMA");
  ASSERT_NE(signature, nullptr);
  corvane::TCorvaneTable& professional = *form->Document().CorvaneTablePROFESSIONISTA;
  if (professional.IsEmpty()) {
    professional.Append();
    professional.Post();
  }
  EXPECT_EQ(signature->GraphicClass(), QString());
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 30));
  for (const char* format : {"BMP", "JPEG"}) {
    SCOPED_TRACE(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, format));
    auto* field = dynamic_cast<corvane::TBlobField*>(professional.FieldByName("FIRMA"));
    ASSERT_NE(field, nullptr);
    professional.Edit();
    corvane::TMemoryStream stream(bytes.toStdString());
    field->LoadFromStream(stream);
    professional.Post();
    EXPECT_EQ(signature->GraphicClass(), QString::fromLatin1(format == std::string("BMP") ? "Bitmap" : "JPEG"));
    ASSERT_EQ(signature->Shown().size(), QSize(40, 20));
    const QColor centre = signature->Shown().pixelColor(20, 10);
    EXPECT_NEAR(centre.red(), 200, 8);
    EXPECT_NEAR(centre.green(), 30, 8);
    EXPECT_FALSE(signature->pixmap().isNull());
  }
  form->ShowPage(QStringLiteral("cxTabSheetTECNICO"));
  Grab(*form, QStringLiteral("firma-jpeg"));
}

}  // namespace
}  // namespace arv
