/*
 * Reads the menu entries from VARIABILI through a filtered table object of its own, and passes a
 * clicked name to the editor's handler for the kind.
 */
#include "app/store/variables_menu.h"

#include "app/store/dossier_tables.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

// Text between single quotes, each quote inside doubled.
std::string Quoted(const QString& Text) {
  // Doubling keeps a quote from ending the filter literal early: L'Aquila becomes 'L''Aquila'.
  std::string quoted = "'";
  for (const char c : Text.toStdString()) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace

std::vector<VariableMenuEntry> VariableMenuEntries(corvane::TCorvaneSession* Session, const std::string& SystemPath,
                                                   const QString& Kind) {
  corvane::TCorvaneTable table(nullptr);
  OpenDossierTable(table, Session, SystemPath, "VARIABILI", "", false);
  // One filter covers both kinds, so a row appears once even when Kind is itself "11".
  table.SetFilter("TIPO=" + Quoted(QStringLiteral("11")) + " OR TIPO=" + Quoted(Kind));
  table.SetFiltered(true);
  std::vector<VariableMenuEntry> entries;
  for (table.First(); !table.Eof(); table.Next()) {
    const QString name = QString::fromStdString(table.FieldByName("NOME")->AsString());
    if (table.FieldByName("SEPARATOR")->AsBoolean()) {
      entries.push_back({true, name, {}, {}});
    } else {
      entries.push_back({false, name, name, QString::fromStdString(table.FieldByName("DESCRIZIONE")->AsString())});
    }
  }
  table.Close();
  return entries;
}

void InsertVariableOfKind(IBaseTextEditor& Editor, const QString& Kind, const QString& Name) {
  // The comparison is exact: "1" or an empty kind goes to the general handler.
  if (Kind == QLatin1String("01")) {
    Editor.InsertVariableKind01(Name);
  } else {
    Editor.InsertVariable(Name);
  }
}

}  // namespace arv
