// FaqSheetsLogic: the FAQ drop-down of the economic summary page
// (PopupMenuFAQ under cxButtonHELPQE): three technical sheets published on
// the maker's web host, opened through the services. Without a web host in
// system.ini the items are disabled and nothing opens.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <array>
#include <utility>

namespace arv {

class IAppServices;

struct FaqItem {
  int Tag;
  const char* Caption;
};

// The items of PopupMenuFAQ in menu order.
inline constexpr std::array<FaqItem, 3> kFaqItems = {{
    {537, "Come vengono ripartite le spese tecniche e professionali?"},
    {544, "Come posso gestire, all'interno del medesimo intervento, aliquote IVA diverse?"},
    {543, "Dove devo indicare l'importo relativo alla cassa di previdenza per le spese tecniche e professionali?"},
}};

// The web host as system.ini gives it (SOFTWARE/Zelcor/arvSuperbonus/
// WebHost); empty when it is not set.
QString FaqWebHost();

// Host + "/images/prodotti/faq/Scheda%20tecnica%20" + Tag + ".PDF"; a host
// without a scheme gets "https://", a trailing "/" is dropped. Empty for an
// empty host.
QString FaqSheetUrl(const QString& Host, int Tag);

class FaqSheetsLogic {
 public:
  // REQUIRES: Services outlives the logic.
  FaqSheetsLogic(IAppServices& Services, QString Host) : services_(Services), host_(std::move(Host)) {}

  // Whether the items are enabled: a web host is set.
  bool Enabled() const { return !host_.trimmed().isEmpty(); }
  // The click of the item with tag Tag: opens its sheet; a failure shows
  // "Impossibile aprire " + the address. Nothing without a host.
  void MenuItemFAQ544Click(int Tag);

 private:
  IAppServices& services_;
  QString host_;
};

}  // namespace arv
