#include "app/documents/allocation/beneficiary_allocation.h"

#include <memory>
#include <string>
#include <vector>

#include "app/documents/allocation/allocation_columns.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/dossier_predicates.h"
#include "app/store/frame_objects.h"
#include "app/store/italian_texts.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

// Hides the bar when the half that took it ends, on every path.
class HiddenAtEnd {
 public:
  explicit HiddenAtEnd(IProgressBar* Bar) : bar_(Bar) {}
  ~HiddenAtEnd() {
    if (bar_) bar_->SetVisible(false);
  }
  // The bar is someone else's to hide now.
  void Release() { bar_ = nullptr; }
  HiddenAtEnd(const HiddenAtEnd&) = delete;
  HiddenAtEnd& operator=(const HiddenAtEnd&) = delete;

 private:
  IProgressBar* bar_;
};

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// "SURNAME NAME (TAX CODE)" of the current subject.
QString SubjectHeading(corvane::TDataSet& Subjects) {
  QString heading = (Text(Subjects, "COGNOME-RAGSOC") + u' ' + Text(Subjects, "NOME")).trimmed();
  const QString code = Text(Subjects, "CODFIS").trimmed();
  if (!code.isEmpty()) heading += QStringLiteral(" (") + code + u')';
  return UpperCaseAccents(heading);
}

// One half: the tables of every subject over DetailName. The bar is reset
// to 0 of the number of subjects when ResetBar, and shown with ShowBar; it
// advances once per subject.
int WriteHalf(const ReportTarget& T, IProgressBar& Bar, int Counter, const std::string& DetailName, bool ResetBar,
              bool ShowBar) {
  WriteReportStart(T, Counter, Counter == 0);
  std::unique_ptr<corvane::TCorvaneTable> subjects = OpenRunTable(T.Window, "SOGGETTI", "", false);
  std::unique_ptr<corvane::TCorvaneTable> detail = OpenRunTable(T.Window, DetailName, "", false);
  if (ResetBar) {
    Bar.SetPosition(0);
    Bar.SetMaximum(subjects->RecordCount());
  }
  if (ShowBar) Bar.SetVisible(true);
  detail->First();
  if (detail->IsEmpty()) return Counter;
  std::unique_ptr<corvane::TCorvaneTable> units = OpenRunTable(T.Window, "UNITA", "", false);
  const std::vector<TColonne> columns = BeneficiaryColumns(AnyUnitVatSubject(*units));
  std::vector<corvane::TField*> fields;
  for (const TColonne& c : columns) fields.push_back(detail->FieldByName(c.cCampo));

  int step = 0;
  for (subjects->First(); !subjects->Eof(); subjects->Next()) {
    const corvane::TVariant id(subjects->FieldByName("IDUNICO")->AsLargeInt());
    detail->SetRange({id}, {id});
    CreateTerTable(T.Ter, Counter, detail->RecordCount() + 2, static_cast<int>(columns.size()));
    const int table = Counter;
    WriteCaptionAndHeadings(T.Ter, table, SubjectHeading(*subjects), columns);
    WriteAmountRows(T.Ter, table, *detail, columns, fields, [](size_t) { return false; });
    EndReportTable(T.Ter);
    Bar.SetPosition(++step);
  }
  EndReportTable(T.Ter);
  return Counter;
}

}  // namespace

int PrintBeneficiaryAllocation(const ReportTarget& Target, IProgressBar& Bar, int Stage, int Counter) {
  (void)Stage;  // the detail tables hold the stage allocated last
  const bool shown = Counter == 0;
  HiddenAtEnd hidden(shown ? &Bar : nullptr);
  Counter = WriteHalf(Target, Bar, Counter, "DETTAGLIOSOGGETTI", shown, shown);
  Target.Ter.TerPageBreak(false);
  hidden.Release();
  return PrintBeneficiaryInterventionAllocation(Target, Bar, Counter, shown);
}

int PrintBeneficiaryInterventionAllocation(const ReportTarget& Target, IProgressBar& Bar, int Counter,
                                           bool BarShown) {
  HiddenAtEnd hidden(&Bar);
  return WriteHalf(Target, Bar, Counter, "DETTAGLIOINTERVENTISOGGETTI", BarShown, false);
}

}  // namespace arv
