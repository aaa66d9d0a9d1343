// The two record editors the dossier window opens for one record:
// IdentityDocumentLogic ("Estremi documento identificativo", the identity
// document of a subject's fiscal-code card or, in document mode, of the
// professional) and OrgChartMemberLogic ("Dettaglio organigramma", the
// current ORGANIGRAMMA record). Each lists its editors as DetailField rows
// that TRecordDetailForm builds and binds; the logic decides what the
// buttons do with the record.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <vector>

namespace corvane {
class TDataSet;
}

namespace arv {

enum class DetailKind {
  Text,    // a text editor
  Choice,  // a combo box of fixed items that also takes free text
  Town,    // a look-up of the frame's municipalities (a text editor without them)
  Date,    // a date editor that may stay empty
  Memo,    // a multi-line text
};

struct DetailField {
  const char* Caption;  // nullptr: on the row of the field before
  const char* Field;
  DetailKind Kind;
  const char* Hint = nullptr;  // the hint command, or none
};

// The items of "Tipo documento:".
inline constexpr const char* kIdentityDocumentKinds[] = {"Carta d'identità", "Passaporto", "Patente auto"};

class IdentityDocumentLogic {
 public:
  // Table: SOGGETTI or PROFESSIONISTA. REQUIRES: Table outlives the logic.
  IdentityDocumentLogic(corvane::TDataSet& Table, bool DocumentMode) : table_(Table), documentMode_(DocumentMode) {}

  QString Caption() const { return QStringLiteral("Estremi documento identificativo"); }
  // The card's fields, or in document mode TIPODOC, NUMDOC, AUTDOC and
  // DATADOC without the expiry.
  std::vector<DetailField> Fields() const;
  bool ExpiryVisible() const { return !documentMode_; }
  // "Chiudi": posts the table when it is being edited.
  void Chiudi();

 private:
  corvane::TDataSet& table_;
  bool documentMode_;
};

class OrgChartMemberLogic {
 public:
  // REQUIRES: Table (ORGANIGRAMMA, on the member's record) outlives the logic.
  explicit OrgChartMemberLogic(corvane::TDataSet& Table) : table_(Table) {}

  QString Caption() const { return QStringLiteral("Dettaglio organigramma"); }
  static const std::vector<DetailField>& Fields();
  // "OK" posts; "Annulla" cancels the record's changes.
  void Ok();
  void Annulla();

 private:
  corvane::TDataSet& table_;
};

}  // namespace arv
