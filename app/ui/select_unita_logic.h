// SelectUnitaLogic: the unit picker ("Selezione unità immobiliari",
// TSelectUnitaForm) without its widgets. It ticks, in a units table the
// caller passes (the dossier's UNITA or a working copy), the column of one
// driven intervention (cCampoCheck, "TRAINATIn"), optionally with each
// unit's power in kW, and edits DATI.FVLIMITESPESARIDOTTO for the
// photovoltaic intervention. The interventions wizard and the detail of
// other interventions open it through SelectUnitaEntry (select_unita_form.h).
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <array>
#include <vector>

#include "app/store/app_services.h"
#include "engine/dataset/dataset.h"

namespace arv {

inline constexpr const char* kSelectUnitaCaption = "Selezione unità immobiliari";
inline constexpr const char* kKwMissingMessage = "Indicare i kW di potenza per tutte le unità selezionate";
inline constexpr const char* kFvLimiteSpesaRidottoCaption =
    "Limite spesa ridotto (Interventi art. 3 c. 1, lett. d) e) f) DPR 380/2001)";
inline constexpr const char* kCopiaSelezioneCaption = "Copia selezione da altro intervento";

// The caption of driven intervention n (1 to 12) in the copy submenu; empty
// for 4 and out-of-range numbers.
QString TrainatoCaption(int n);

struct CopyMenuItem {
  int Tag = 0;
  QString Caption;
};
// The copy submenu: for n from 1 to 12 with a caption and DatiTrainati[n-1]
// true, skipping the column being ticked (cCampoCheck, "TRAINATIn").
std::vector<CopyMenuItem> CopyMenuItems(const std::array<bool, 12>& DatiTrainati, const QString& cCampoCheck);

struct UnitaTick {
  bool Checked = false;
  double Kw = 0;
};
// True when closing must be refused: the kW column is shown and some ticked
// unit has 0 kW or less.
bool KwRefusesClose(bool KwColumnShown, const std::vector<UnitaTick>& Units);

class SelectUnitaLogic {
 public:
  // Title: shown above the grid (empty: none); CampoKw: the kW column
  // (empty: none); Dati: the dossier's DATI (may be null). REQUIRES: Units
  // is open and has the column CampoCheck (and CampoKw when given); the
  // arguments outlive the logic.
  SelectUnitaLogic(IAppServices& Services, corvane::TDataSet& Units, QString Title, QString CampoCheck,
                   QString CampoKw, corvane::TDataSet* Dati);

  corvane::TDataSet& Units() { return units_; }
  corvane::TDataSet* Dati() { return dati_; }
  const QString& Title() const { return title_; }
  const QString& cCampoCheck() const { return campoCheck_; }
  const QString& CampoKw() const { return campoKw_; }
  bool TitleVisible() const { return !title_.isEmpty(); }
  bool KwVisible() const { return !campoKw_.isEmpty(); }
  // The check box of DATI.FVLIMITESPESARIDOTTO: only for "TRAINATI9".
  bool FvLimitVisible() const;

  // The copy submenu for DATI as it is now; empty without DATI.
  std::vector<CopyMenuItem> CopyMenu() const;
  // "Seleziona tutto" (true) and "Deseleziona tutto" (false): every unit,
  // posted, controls disabled, the current record kept.
  void SelectAll(bool Value);
  // A copy submenu item: every unit's TRAINATIn into the ticked column,
  // each unit posted, the current record kept.
  void CopyFrom(int n);
  // "Chiudi", and every other way the dialog closes: posts the units and
  // DATI; then, with the kW column, a ticked unit at 0 kW or less shows
  // "Indicare i kW di potenza per tutte le unità selezionate" and answers
  // false (the dialog stays). True when it may close.
  bool Close();
  // Some unit has the ticked column true (the entry's answer).
  bool AnyTicked();

 private:
  // Runs Visit on every unit, controls disabled, and returns to the record
  // the units were on.
  template <class TVisit>
  void EachUnit(TVisit Visit);

  IAppServices& services_;
  corvane::TDataSet& units_;
  QString title_, campoCheck_, campoKw_;
  corvane::TDataSet* dati_;
};

}  // namespace arv
