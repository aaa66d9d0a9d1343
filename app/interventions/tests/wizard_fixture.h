// The interventions wizard over the builder's fixture dossier, with scripted
// services and dialogs: the unit picker ticks the units a test names, the
// other-bonus detail appends or edits a list row (or is cancelled), and the
// long-text window records what it was asked to show.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/interventions/interventions_wizard.h"
#include "app/store/app_context.h"
#include "app/store/message_boxes.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "interventions_fixture.h"

namespace arv::interventions {

struct ScriptedWizardDialogs {
  // Unit picker: the units (IDUNICO) it ticks; what it saw.
  std::set<int64_t> Tick;
  corvane::TDataSet* PickerUnits = nullptr;
  int PickerRows = -1;
  QStringList PickerCalls;  // "title|CampoCheck|CampoKw"
  // Detail: answers in order (true OK, false cancelled); each OK on a new
  // row appends "Nuovo intervento" on the unit (the first unit for -1),
  // on an existing row appends " (modificato)" to its description.
  std::vector<bool> DetailAnswers;
  int64_t FirstUnit = 0;
  QStringList DetailCalls;  // "RowKey|UnitKey|DESCRIZIONE of the row on call"
  // Long texts shown: "title|text|width|height|font|border".
  QStringList LongTexts;

  WizardDialogs Make() {
    WizardDialogs d;
    d.SelectUnits = [this](corvane::TDataSet& Units, const QString& Title, const QString& CampoCheck,
                           const QString& CampoKw, corvane::TDataSet*) {
      PickerUnits = &Units;
      PickerCalls << Title + "|" + CampoCheck + "|" + CampoKw;
      PickerRows = 0;
      bool any = false;
      for (Units.First(); !Units.Eof(); Units.Next()) {
        ++PickerRows;
        const bool tick = Tick.count(Units.FieldByName("IDUNICO")->AsLargeInt()) != 0;
        Units.Edit();
        Units.FieldByName(CampoCheck.toStdString())->SetAsBoolean(tick);
        Units.Post();
        any = any || tick;
      }
      return any;
    };
    d.EditOtherIntervention = [this](int RowKey, int UnitKey, corvane::TCorvaneTable& List) {
      QString description;
      if (RowKey != 0 && List.Locate("IDUNICO", corvane::TVariant(int64_t(RowKey)), {}))
        description = QString::fromStdString(List.FieldByName("DESCRIZIONE")->AsString());
      DetailCalls << QStringLiteral("%1|%2|%3").arg(RowKey).arg(UnitKey).arg(description);
      const bool ok = !DetailAnswers.empty() && DetailAnswers.front();
      if (!DetailAnswers.empty()) DetailAnswers.erase(DetailAnswers.begin());
      if (!ok) return false;
      if (RowKey == 0) {
        List.Append();
        List.FieldByName("CAMPO")->SetAsString("ALTRO");
        List.FieldByName("ORDINE")->SetAsInteger(100);
        List.FieldByName("IDUNITA")->SetAsLargeInt(UnitKey < 0 ? FirstUnit : UnitKey);
        List.FieldByName("DESCRIZIONE")->SetAsString("Nuovo intervento");
        List.FieldByName("GRUPPO")->SetAsString("Z) ALTRE AGEVOLAZIONI");
      } else {
        List.Edit();
        List.FieldByName("DESCRIZIONE")->SetAsString(description.toStdString() + " (modificato)");
      }
      List.Post();
      return true;
    };
    d.ShowLongText = [this](const QString& Title, const QString& Text, const LongTextView& View) {
      LongTexts << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(Title, Text)
                       .arg(View.Width)
                       .arg(View.Height)
                       .arg(View.FontSize)
                       .arg(View.DialogBorder ? 1 : 0);
    };
    return d;
  }
};

class WizardTest : public InterventionsTest {
 protected:
  void SetUp() override {
    InterventionsTest::SetUp();
    Context.SystemPath = QString::fromStdString(System.Path());
    Context.ShadingSheetUrl = QStringLiteral("https://example.invalid/scheda-schermature.pdf");
  }
  void TearDown() override {
    Wizard.reset();
    InterventionsTest::TearDown();
  }

  // A wizard over the dossier as it is now, shown.
  InterventionsWizard& Show() {
    Wizard.reset();
    Wizard = std::make_unique<InterventionsWizard>(Context, Services, *Doc, Dialogs.Make());
    Wizard->FormShow();
    return *Wizard;
  }
  // A field of DATI as the window's record has it.
  bool DatiFlag(const std::string& Name) {
    const corvane::TField* f = Doc->CorvaneTableDATI->FieldByName(Name);
    return !f->IsNull() && f->AsBoolean();
  }
  void Tick(const std::string& Name, bool Value = true) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    dati.FieldByName(Name)->SetAsBoolean(Value);
  }
  // The rows of one of the wizard's lists: DESCRIZIONE of each.
  static QStringList Descriptions(corvane::TCorvaneTable* List) {
    QStringList out;
    if (List == nullptr) return out;
    for (List->First(); !List->Eof(); List->Next())
      out << QString::fromStdString(List->FieldByName("DESCRIZIONE")->AsString());
    return out;
  }
  // A row of a list written directly (as loaded rows are).
  static void AddListRow(corvane::TCorvaneTable& List, const std::string& Campo, int64_t Unit,
                         const std::string& Description) {
    List.Append();
    List.FieldByName("CAMPO")->SetAsString(Campo);
    List.FieldByName("ORDINE")->SetAsInteger(Campo == "ALTRO" ? 100 : 3);
    List.FieldByName("IDUNITA")->SetAsLargeInt(Unit);
    List.FieldByName("DESCRIZIONE")->SetAsString(Description);
    List.Post();
  }
  // Every stored byte of DATI's record, field by field.
  std::vector<std::string> DatiBytes() {
    auto dati = FixtureTable("DATI");
    dati->First();
    std::vector<std::string> bytes;
    for (corvane::TField* field : dati->Fields()) {
      if (field->IsBlob()) continue;
      std::string data;
      bytes.push_back(field->GetData(data) ? field->FieldName() + "=" + data : field->FieldName() + " null");
    }
    return bytes;
  }
  QStringList InfoTexts() const { return Services.DialogTexts(); }
  // A message as its box shows it.
  static QString Shown(const char* Text) { return WithFinalPeriod(QString::fromUtf8(Text)); }
  // Texts as standard strings, so that failures print them.
  static std::vector<std::string> Std(const QStringList& Texts) {
    std::vector<std::string> out;
    for (const QString& text : Texts) out.push_back(text.toStdString());
    return out;
  }

  AppContext Context;
  FakeAppServices Services;
  ScriptedWizardDialogs Dialogs;
  std::unique_ptr<InterventionsWizard> Wizard;
};

}  // namespace arv::interventions
