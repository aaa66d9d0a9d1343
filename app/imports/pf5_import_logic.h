// Pf5ImportLogic: the import of a bill of quantities (a zip of engine tables
// with the priced items VOCI and the price labels IMPOSTAZIONI) into the
// taxable works amounts of one stage of a dossier. Prepare chooses and
// unpacks the bill, Summarise sums its items by deduction category at the
// chosen price (the categories into a "MEMORY" copy of the system table
// CATDETFIS, which is only read; the items without a deduction into the
// dossier's ALTREVOCIIMPORTCM, where the user shares them out), and Import
// writes the sums into INTERVENTI and recomputes the stage's totals.
//
// The bill is read where it was unpacked, under TempPath; the folder goes
// with the object, on every path. Work rows that land on the same
// intervention are summed, and the amount is set, so that importing the
// same bill twice gives the same figures.
//
// Threads: the user-interface thread (the dossier window's tables).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/ui/memory_work_table.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class AppContext;
class IAppServices;
class PraticaDocument;

inline constexpr const char* kPf5Caption = "Importazione dati da Pelagon Rezozoz & Overididoda";
inline constexpr const char* kPf5Outdated =
    "La pratica di computo non è aggiornata all'ultima versione. Impossibile proseguire.";
inline constexpr const char* kPf5NoCategory = "Nessuna tipologia di intervento per il prezzo selezionato";
inline constexpr const char* kPf5ProductKey = "Pelagon 2011";

// One node of the bill (VOCI); Kind 3 is a priced item.
struct BillNode {
  int64_t Id = 0;
  int64_t Parent = 0;
  int Kind = 0;
  QString Code;
  // Read on first use for the priced items with a deduction category.
  mutable QString Description;
  mutable bool DescriptionRead = false;
  int Category = 0;
  QString Sub;
  std::array<double, 10> Totals{};
  QString Origin;
};

class Pf5ImportLogic {
 public:
  // The allocation dialog: Allocation rewritten on OK (true).
  using AllocationAsker =
      std::function<bool(QString& Allocation, const QString* Description, const QString& Filter)>;

  // nTipo: the stage, 1 PREVENTIVO to 4 SALFINALE. REQUIRES: Doc's tables
  // are open and posted; the arguments outlive the logic.
  Pf5ImportLogic(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, int nTipo);
  ~Pf5ImportLogic();
  Pf5ImportLogic(const Pf5ImportLogic&) = delete;
  Pf5ImportLogic& operator=(const Pf5ImportLogic&) = delete;

  // The open dialog (in the bill program's data folder, or in the folder
  // of the stage's last bill with it chosen), the unpack and the checks;
  // the price labels, the work copy of the catalogue, the first summary,
  // and the path stored in DATI. False when the import ends here: a
  // cancelled dialog or missing file silently, an outdated bill with its
  // message. Engine and archive errors pass on.
  bool Prepare();
  // Prepare on a file already chosen (the dialog skipped).
  bool PrepareFile(const QString& FileName);

  // The ten labels of the price combo box; HasPriceLabels when they come
  // from the bill (a change of price then reruns the summary).
  const QStringList& PriceLabels() const { return labels_; }
  bool HasPriceLabels() const { return hasLabels_; }
  int Price() const { return price_; }
  // Price: 1 to 10.
  void SetPrice(int Price);

  // Sums the items at the chosen price (see the header).
  void Summarise();
  // The categories with an amount (filtered to IMPORTOPREVENTIVO>0).
  corvane::TCorvaneTable& Categories() const { return *categories_; }
  // The dossier's ALTREVOCIIMPORTCM, open in the window's session.
  corvane::TCorvaneTable& OtherItems() const { return *others_; }
  bool OkEnabled() const;
  bool OtherItemsVisible() const;

  // The grid text of an allocation: per line share "% - " SIGLA ") " and
  // the description cut to 50 characters (" ..." when cut).
  QString AllocationText(const QString& Allocation) const;
  // The filter offering the categories listed: IDUNICO=a OR IDUNICO=b ...
  QString CategoryFilter() const;
  // The allocation dialog over the categories listed, for the rows of
  // Ids (IDVOCE): the current one's allocation and description when there
  // is one row, else empty ones; on OK every row whose allocation differs
  // takes the new text. True when the dialog answered OK.
  bool AssignAllocation(const std::vector<int64_t>& Ids, const AllocationAsker& Ask);
  // Clears the allocation of the rows of Ids after the question; true when
  // answered yes.
  bool ClearAllocation(const std::vector<int64_t>& Ids);

  // The bill's item with key Id as the grids show it: code " - " the
  // descriptions of its ancestors below the top chapter and its own,
  // joined by " | ".
  QString DescribeBillItem(int64_t Id) const;

  // Writes the amounts of the chosen price into INTERVENTI (see the
  // header), then reports the interventions and units the dossier lacks.
  void Import();

  // The unpacked folder; empty before Prepare or after it failed.
  const QString& Folder() const { return folder_; }
  const std::vector<BillNode>& Nodes() const { return nodes_; }

 private:
  struct CatalogueRow {
    int64_t Id = 0;
    QString Sigla, Description, Campo;
  };
  // A row of ALTREVOCIIMPORTCM as a summary finds it.
  struct OtherRow {
    QString Description, Sub;
    double Amount = 0;
    bool Touched = false;
    bool Seen = false;
  };

  QString StagePrefix() const;
  bool MultiUnit() const;
  struct BillTable;
  void ReadBill();
  const QString& DescriptionOf(const BillNode& Node) const;
  void ReadLabels();
  void ReadCatalogue();
  void MakeCategoriesTable();
  const CatalogueRow* CatalogueById(int64_t Id) const;
  void EnterOtherItem(const BillNode& Item, double Amount, std::map<int64_t, OtherRow>& Rows);
  QString MissingInterventionLine(const QString& Code, const QString& Reference) const;

  AppContext& context_;
  IAppServices& services_;
  PraticaDocument& doc_;
  int nTipo_;
  QString folder_;
  std::vector<BillNode> nodes_;
  std::unordered_map<int64_t, size_t> byId_;
  std::vector<CatalogueRow> catalogue_;
  QStringList labels_;
  bool hasLabels_ = false;
  bool hasBillFields_ = false;
  int price_ = 1;
  MemoryWorkTable categories_;
  std::unique_ptr<corvane::TCorvaneTable> others_;
  // VOCI, open in the unpacked folder while the logic lives.
  std::unique_ptr<BillTable> voci_;
};

}  // namespace arv
