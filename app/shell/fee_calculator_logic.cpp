/*
 * Computes professional fees from the inputs in COMPENSI and the service rows in COMPENSIRIGHE.
 * FormShow opens both tables; btnCalcolaClick then resets and filters the rows, derives the
 * existing values, has CalcolaVoce fill one row per service code and adds up the results. The row
 * filter is shared state: a code is found only while its incentive's rows are visible. FormClose
 * posts and closes, and may run more than once.
 */
#include "app/shell/fee_calculator_logic.h"

#include <array>
#include <cmath>
#include <utility>

#include "app/shell/dossier_window.h"
#include "app/shell/posting_binder.h"
#include "app/store/document_services.h"
#include "app/store/field_display_texts.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/schema_upgrade.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Fields shown as percentages; COMPENSI's other BCD fields are shown as currency.
constexpr const char* kPercentFields[] = {"SPESEPERC", "CASSAPREVIDENZAPERC", "INCIDENZAIMP", "INCIDENZASTR"};
constexpr const char* kRowFigures[] = {"V", "P", "CP", "S", "CPS"};

bool IsPercentField(const std::string& Name) {
  for (const char* p : kPercentFields)
    if (Name == p) return true;
  return false;
}

// A NULL field counts as 0, so inputs left blank simply add nothing.
double FieldValue(const corvane::TDataSet& Table, const char* Name) {
  const corvane::TField* f = Table.FieldByName(Name);
  return f->IsNull() ? 0.0 : f->AsFloat();
}

}  // namespace

// The rate falls as the value grows: 100,000 to the power 0.4 is 100, giving 13 percent, while
// anything up to 25,000 gives about 20.41. The floor also keeps a zero value from causing a
// division by zero.
double BasePercentage(double V) {
  const double value = V > 25000 ? V : 25000;
  return (0.03 + 10 / std::pow(value, 0.4)) * 100;
}

CalcolaCompensiLogic::CalcolaCompensiLogic(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                                           IDossierWindow* Window)
    : context_(Context), services_(Services), documents_(Documents), window_(Window) {}

CalcolaCompensiLogic::~CalcolaCompensiLogic() {
  try {
    FormClose();
  } catch (const std::exception&) {
    // A destructor cannot report; FormClose runs first whenever it can.
  }
}

void CalcolaCompensiLogic::FormShow() {
  const bool dossier = window_ != nullptr;
  const std::string folder =
      (dossier ? window_->Document().cArchivioPath : context_.SystemPath).toStdString();
  // Without a dossier there is no session to share, so BoundTable gets a null one with the system
  // folder.
  corvane::TCorvaneSession* session = dossier ? window_->Document().CorvaneSessionPRATICA : nullptr;
  righe_ = BoundTable(folder, session, "COMPENSIRIGHE");
  righe_->Open();
  compensi_ = BoundTable(folder, session, "COMPENSI");
  compensi_->Open();
  for (corvane::TField* f : compensi_->Fields())
    if (f->DataType() == corvane::ftBCD) f->OnGetText = IsPercentField(f->FieldName()) ? PercentGetText : FormatCurrencyGetText;
  InstallNumberDisplay(*righe_);
  compensi_->Refresh();
  compensi_->First();
  // Clears row figures left by an earlier calculation; the totals stored in COMPENSI are not
  // touched.
  ResetAndFilter();
}

void CalcolaCompensiLogic::SetTipologia(int Tipologia) {
  EditOneRecord(*compensi_);
  compensi_->FieldByName("TIPOLOGIA")->SetAsInteger(Tipologia);
  compensi_->Post();
}

FeeInputsEnabled CalcolaCompensiLogic::Enabled() {
  FeeInputsEnabled e;
  if (compensi_ == nullptr || !compensi_->Active() || compensi_->IsEmpty()) return e;
  const corvane::TField* tipo = compensi_->FieldByName("TIPOLOGIA");
  const bool eco = compensi_->FieldByName("ECOBONUS")->AsBoolean();
  const bool sisma = compensi_->FieldByName("SISMABONUS")->AsBoolean();
  // A NULL type leaves the unit count disabled, as does a single-family house.
  e.NumeroUnita = !tipo->IsNull() && tipo->AsInteger() == kTipologiaCondominio;
  e.IncidenzaImp = e.NuoveEdili = e.NuoveImpiantoT = e.NuoveImpiantoE = eco;
  e.IncidenzaStr = e.NuoveStru = sisma;
  return e;
}

void CalcolaCompensiLogic::ResetAndFilter() {
  {
    // The block ends this guard before the filter changes, so it covers only the zeroing loop.
    ControlsDisabled disabled(*righe_);
    for (righe_->First(); !righe_->Eof(); righe_->Next()) {
      righe_->Edit();
      for (const char* name : kRowFigures) righe_->FieldByName(name)->SetAsFloat(0);
      righe_->Post();
    }
  }
  std::string filter;
  const bool eco = !compensi_->IsEmpty() && compensi_->FieldByName("ECOBONUS")->AsBoolean();
  const bool sisma = !compensi_->IsEmpty() && compensi_->FieldByName("SISMABONUS")->AsBoolean();
  if (eco) filter = "TIPO='E'";
  if (sisma) filter += std::string(filter.empty() ? "" : " OR ") + "TIPO='S'";
  // Filtering is off while the text is replaced. With both incentives the text is "TIPO='E' OR
  // TIPO='S'"; with neither it is empty and filtering stays off.
  righe_->SetFiltered(false);
  righe_->SetFilter(filter);
  righe_->SetFiltered(!filter.empty());
  righe_->First();
}

double CalcolaCompensiLogic::Value(const char* Field) { return FieldValue(*compensi_, Field); }

double CalcolaCompensiLogic::CalcolaVoce(const QString& Code, int N, double Perc, double V) {
  if (!righe_->Locate("CALCOLO", corvane::TVariant(Code.toStdString()), corvane::TLocateOptions())) return 0;
  righe_->Edit();
  righe_->FieldByName("V")->SetAsFloat(V);
  righe_->FieldByName("P")->SetAsFloat(BasePercentage(V));
  // Example with V 100,000, G 1, Q 0.1, Perc 100, SPESEPERC 25 and N 1: P is 13, CP 1,300, S 325
  // and CPS 1,625. Perc 50 halves CP, and with it S and CPS. Each figure is read back from its
  // field, so the next one builds on the value as stored.
  const double cp = FieldValue(*righe_, "P") * FieldValue(*righe_, "V") / 100 * FieldValue(*righe_, "G") *
                    FieldValue(*righe_, "Q") * Perc / 100;
  righe_->FieldByName("CP")->SetAsFloat(cp);
  righe_->FieldByName("S")->SetAsFloat(Value("SPESEPERC") * FieldValue(*righe_, "CP") / 100);
  righe_->FieldByName("CPS")->SetAsFloat((FieldValue(*righe_, "S") + FieldValue(*righe_, "CP")) * N);
  righe_->Post();
  return FieldValue(*righe_, "CPS");
}

void CalcolaCompensiLogic::btnCalcolaClick() {
  // Must come first: CalcolaVoce finds only visible rows, so the filter has to match the
  // incentives ticked now.
  ResetAndFilter();
  corvane::TCorvaneTable& c = *compensi_;
  const corvane::TField* tipoField = c.FieldByName("TIPOLOGIA");
  const int tipo = tipoField->IsNull() ? 0 : tipoField->AsInteger();
  // A single-family house cannot keep a count above 1; it is set to NULL, while a count of 1
  // stays.
  if (tipo == kTipologiaUnifamiliare && !c.IsEmpty() && c.FieldByName("NUMEROUNITA")->AsInteger() > 1) {
    c.Edit();
    c.FieldByName("NUMEROUNITA")->Clear();
  }
  PostIfEditing(&c);
  EditOneRecord(c);

  const double costo = Value("COSTOCOSTRUZIONE"), incImp = Value("INCIDENZAIMP"), incStr = Value("INCIDENZASTR");
  // Cost 200,000 with 10 percent plant and 30 percent structures gives 180,000, 20,000 and 60,000.
  // The structural share is not taken out of the building works, and a plant share of 100 or more
  // leaves those at 0.
  c.FieldByName("ESISTENTEEDILI")->SetAsFloat(100 - incImp > 0 ? (100 - incImp) * costo / 100 : 0);
  c.FieldByName("ESISTENTEIMPIANTOT")->SetAsFloat(incImp > 0 ? costo * incImp / 100 : 0);
  c.FieldByName("ESISTENTESTRU")->SetAsFloat(incStr > 0 ? costo * incStr / 100 : 0);

  const bool eco = c.FieldByName("ECOBONUS")->AsBoolean(), sisma = c.FieldByName("SISMABONUS")->AsBoolean();
  const corvane::TField* unitsField = c.FieldByName("NUMEROUNITA");
  const int n = unitsField->IsNull() ? 0 : unitsField->AsInteger();
  const double edili = Value("ESISTENTEEDILI"), termici = Value("ESISTENTEIMPIANTOT"),
               elettrici = Value("ESISTENTEIMPIANTOE"), strutture = Value("ESISTENTESTRU");
  const double nEdili = Value("NUOVEEDILI"), nTermici = Value("NUOVEIMPIANTOT"), nElettrici = Value("NUOVEIMPIANTOE"),
               nStrutture = Value("NUOVESTRU");
  double total = 0;
  const auto voce = [&](const char* Code, int N, double Perc, double V) {
    total += CalcolaVoce(QString::fromLatin1(Code), N, Perc, V);
  };
  // The certificates: per unit in a condominium, once for a house.
  const bool perUnit = tipo == kTipologiaCondominio && n >= 1;
  const bool once = tipo == kTipologiaUnifamiliare;
  // Each certificate is priced on one unit's share and CalcolaVoce multiplies by the count. Ten
  // units sharing 1,000,000 are charged at 13 percent, the rate for 100,000, not at about 6.98 for
  // the whole. A condominium with no count or a count of 0 gets no certificates.
  const int units = perUnit ? n : 1;
  if (eco) {
    if (perUnit || once) {
      voce("APE.I.E", units, 100, edili / units);
      voce("APE.I.IT", units, 100, termici / units);
    }
    // Each group of four codes is priced on the new works of its own kind, once and in full.
    for (const auto& [codes, value] : {std::pair{std::array{"PP.E", "PD.E", "PE.E", "EX.E"}, nEdili},
                                       std::pair{std::array{"PP.IT", "PD.IT", "PE.IT", "EX.IT"}, nTermici},
                                       std::pair{std::array{"PP.IE", "PD.IE", "PE.IE", "EX.IE"}, nElettrici}})
      for (const char* code : codes) voce(code, 1, 100, value);
    if (perUnit || once) {
      // The final certificates take existing plus new works, at half the fee.
      voce("APE.F.E", units, 50, (edili + nEdili) / units);
      voce("APE.F.IT", units, 50, (termici + nTermici) / units);
      voce("APE.F.IE", units, 50, (elettrici + nElettrici) / units);
    }
  }
  if (sisma) {
    // The VER codes use the existing structures, the MIG codes the new ones, and COLL their sum.
    for (const char* code : {"PP.VER", "PD.VER", "PP.VER.G", "PD.VER.G"}) voce(code, 1, 100, strutture);
    for (const char* code : {"PP.MIG", "PD.MIG", "PE.MIG", "EX.MIG", "PP.MIG.G", "PD.MIG.G"})
      voce(code, 1, 100, nStrutture);
    voce("COLL", 1, 100, strutture + nStrutture);
  }
  c.FieldByName("TOTALEPRESTAZIONI")->SetAsFloat(total);
  // The order matters, as each line reads the field written before it: 10,000 in fees at 4 percent
  // gives 400, then a total of 10,400.
  c.FieldByName("CASSAPREVIDENZAIMPORTO")->SetAsFloat(Value("CASSAPREVIDENZAPERC") * Value("TOTALEPRESTAZIONI") / 100);
  c.FieldByName("TOTALE")->SetAsFloat(Value("TOTALEPRESTAZIONI") + Value("CASSAPREVIDENZAIMPORTO"));
  // Posted before the question, so the figures are kept whatever the answer.
  c.Post();
  righe_->First();

  if (!eco && !sisma) return;
  const QString question = QStringLiteral("Il totale dei compensi, compresa la cassa di previdenza, è pari a € ") +
                           QString::fromStdString(FormatItalianNumber(Value("TOTALE"), 2)) +
                           QStringLiteral(". Si desidera visualizzare un PDF riepilogativo del calcolo effettuato?");
  if (!AskYesNo(services_, question, MsgDlgBtn::Yes)) return;
  QString produced;
  documents_.PrintFeesReport(window_ != nullptr ? &window_->Document() : nullptr, eco, sisma, produced,
                             unitsField->IsNull() ? 0 : unitsField->AsInteger());
}

void CalcolaCompensiLogic::FormClose() {
  for (corvane::TCorvaneTable* table : {compensi_.get(), righe_.get()}) {
    if (table == nullptr || !table->Active()) continue;
    PostIfEditing(table);
    table->Close();
  }
}

}  // namespace arv
