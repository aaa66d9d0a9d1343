// Copying one stage's amounts into another by a percentage of works, and
// clearing a stage: the stage names and words, the columns each command
// writes, the percentage question, and the bulk writes over the window's
// cursors and SPESEPERINTERVENTO in one transaction of its database. On the
// check-list page the take-from commands write an S.A.L.'s amounts into the
// answers 6 to 9 of the check list on show instead.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <span>

namespace corvane {
class TDataSet;
}

namespace arv {

class IAppServices;
class PraticaDocument;

// A stage: its column prefix and the words the questions name it with.
struct StageWords {
  const char* Prefix;
  const char* Words;
};
// "PREVENTIVO" "di progetto", "SAL1" "del S.A.L. n. 1", "SAL2" "del S.A.L.
// n. 2", "SALFINALE" "del S.A.L. finale".
std::span<const StageWords> Stages();
// The stage of Prefix; the final S.A.L. for any other.
const StageWords& StageOfPrefix(const QString& Prefix);

// The target: the stage the economic page is bound to (1 to 4, as the
// navigation's BoundStage gives it); any other number: the final S.A.L.
const StageWords& TargetStage(int BoundStage);
// The source by sender: the take-from action names, or a bar button whose
// name contains "OP_PROGETTO", "OP_SAL1", "OP_SAL2", "OP_SALFINALE" (upper
// case, in that order); any other sender: the final S.A.L.
const StageWords& SourceStage(const QString& SenderName);

// The columns (without prefix) of one table that a copy scales by the
// factor and copies unchanged.
struct StageColumns {
  const char* Table;
  std::span<const char* const> Scaled, Rates;
};
std::span<const StageColumns> CopiedColumns();
// The nine fee, visa and other-expense columns of DATI a zeroing clears.
std::span<const char* const> ZeroedDatiColumns();

// The percentage dialog's question: "Sovrascrivere gli importi attuali con
// gli importi " + Words + "?".
QString PercentageQuestion(const QString& Words);
// The value the spin edit keeps of Typed: within 0,01 and 100, two decimals.
double ClampPercentage(double Typed);

// The answers 6 to 9 of a check list from an S.A.L.: PC and PP from
// ASSEVERAZIONI, S and D from the Sismabonus intervention. Each rounded to
// 2 decimals in plain number text, empty for 0.
std::array<QString, 4> CheckListAnswers(bool Ecobonus, double PC, double PP, double S, double D);

class StageAmountsLogic {
 public:
  // REQUIRES: both outlive the logic; the window's tables are open.
  StageAmountsLogic(PraticaDocument& Document, IAppServices& Services);

  // The percentage (0 for "No") asked with the source's words.
  std::function<double(const QString& Words)> AskPercentage;
  // The amount engine of a stage (1 to 4); the document's by default.
  std::function<void(int nTipo)> CalcolaTotaliInterventi;
  // Runs before each post of the bulk writes (tests inject faults here).
  std::function<void(const char* Table)> BeforePost;

  // Take amounts (codes 57 to 60) on the economic page bound to stage
  // BoundStage. False when the user declined or a post failed (then nothing
  // is written and the error is shown).
  bool CopyAmounts(const QString& SenderName, int BoundStage);
  // Zero amounts (code 61) of the target stage.
  bool ZeroAmounts(int BoundStage);
  // Take amounts on the check-list page: the S.A.L. of SenderName into the
  // answers 6 to 9 of the check list Document.cCheckListTableName, between
  // saving the grid and loading it again. Asks first when the S.A.L. has
  // not been issued. False when declined, when the source is the project
  // or no check list is on show. Engine errors pass on.
  bool CopyToCheckList(const QString& SenderName);

 private:
  using RowWriter = std::function<void(corvane::TDataSet& Table)>;
  // The bulk writes of Target in one transaction, each row edited, written
  // and posted; on a failure rolled back and the error shown. Then the
  // amount engine of Target, once.
  bool Run(const StageWords& Target, const RowWriter& Intervention, const RowWriter& Dati, const RowWriter& Expense);

  PraticaDocument& document_;
  IAppServices& services_;
};

}  // namespace arv
