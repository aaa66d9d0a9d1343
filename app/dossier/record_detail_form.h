// TRecordDetailForm: the thin dialog of the record editors
// (record_detail_logic.h): one bound editor per DetailField, in rows under
// their captions, with the shared keyboard and hint-command procedures
// hooked on every control, and the buttons the caller gives.
// EditIdentityDocument and EditOrgChartMember are the entries.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "app/dossier/record_detail_logic.h"
#include "app/ui/event_handler_host.h"

namespace corvane {
class TDataSource;
}

namespace arv {

class TRecordDetailForm : public QDialog {
  Q_OBJECT

 public:
  struct Button {
    const char* Name;
    const char* Caption;
    std::function<void()> Click;  // then the dialog closes
  };
  // REQUIRES: the arguments outlive the form; Table is open.
  TRecordDetailForm(AppContext& Context, IAppServices& Services, corvane::TDataSet& Table, const QString& Caption,
                    const std::vector<DetailField>& Fields, std::vector<Button> Buttons, QWidget* Parent = nullptr);
  ~TRecordDetailForm() override;

  // The editor of Field ("cxDBEdit" + the field name); nullptr for none.
  QWidget* Editor(const char* Field) const;
  EventHandlerHost& Host() { return host_; }

 private:
  QWidget* BuildEditor(AppContext& Context, const DetailField& Field);

  EventHandlerHost host_;
  std::unique_ptr<corvane::TDataSource> source_;
  std::vector<Button> buttons_;
};

// The identity-document editor over Table (SOGGETTI or PROFESSIONISTA).
void EditIdentityDocument(AppContext& Context, IAppServices& Services, corvane::TDataSet& Table, bool DocumentMode,
                          QWidget* Parent = nullptr);
// The organisation-chart member editor over the current ORGANIGRAMMA record.
void EditOrgChartMember(AppContext& Context, IAppServices& Services, corvane::TDataSet& Table,
                        QWidget* Parent = nullptr);

}  // namespace arv
