// The dossier tables a dossier window opens (PraticaDocument's
// InizializzaDocumento, ApriTutto and ChiudiTutto, in pratica_tables.cpp)
// and how their amount fields are shown: one table of the window's table
// components and one of display rules, which the opening code reads.
//
// Threads: any (constant data).
#pragma once

#include <array>
#include <span>
#include <string>

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class PraticaDocument;

// How a BCD field shows: FormatNumberGetText, FormatCurrencyGetText or
// PercentGetText.
enum class FieldDisplay { Number, Currency, Percent };

// How a rule tests a field name against its text.
enum class NameTest {
  Exact,        // the name is the text
  StageExact,   // the name is a stage prefix (PREVENTIVO, SAL1, SAL2, SALFINALE) + the text
  Contains,     // the name contains the text
  Any,          // every name (the table's last rule)
};

struct DisplayRule {
  const char* Table;
  NameTest Test;
  const char* Text;
  FieldDisplay Display;
};

// The rules in order; the first rule of the table that the name passes
// decides.
std::span<const DisplayRule> DisplayRules();
// The display of the BCD field FieldName of Table; Number when no rule of
// Table matches.
FieldDisplay DisplayOfField(const std::string& Table, const std::string& FieldName);

// The events of a table's records that ApriTutto gives the document:
// after-post and after-delete SetDossierModified, after-scroll the
// window's CorvaneTableAfterScroll.
enum : unsigned { kAfterPost = 1, kAfterDelete = 2, kAfterScroll = 4 };

// One table component of the window that ApriTutto opens.
struct DossierTableSpec {
  corvane::TCorvaneTable* PraticaDocument::*Component;
  const char* Table;
  const char* Filter;  // empty: none
  int Slot;            // saved position slot of aTbPos; 0: none (the table goes to its first record)
  bool MemoOneLine;    // memo fields show one line
  unsigned Events;     // kAfterPost, kAfterDelete, kAfterScroll
  const char* DetailGroup;                   // shown exactly when the table has a record; null: none
  std::array<const char*, 3> ExpandedViews;  // grid views with every group expanded
  std::array<const char*, 3> FocusedViews;   // grid views left with only the focused row selected
};

// In ApriTutto's order: DATI, UNITA, SOGGETTI, PROFESSIONISTA,
// ORGANIGRAMMA, INTERVENTI (common parts), INTERVENTIUNITA (units),
// DETTAGLIOUNITA, DOCCONTABILE.
std::span<const DossierTableSpec> DossierTableSpecs();

}  // namespace arv
