// The entries of the base-text editor's variables menu, read from the system
// table VARIABILI (the general variables of kind "11" and those of one kind
// of base text), and the editor's side of a click on one of them.
//
// Threads: the thread of the session.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace corvane {
class TCorvaneSession;
}

namespace arv {

struct VariableMenuEntry {
  bool Separator = false;
  QString Caption;          // NOME
  QString TipHeader;        // NOME; empty for a separator
  QString TipText;          // DESCRIZIONE; empty for a separator
  bool operator==(const VariableMenuEntry&) const = default;
};

// Width of the menu's screen tips, in pixels.
inline constexpr int kVariableTipWidth = 300;

// The rows of VARIABILI in SystemPath with TIPO "11" or Kind, in table
// order. Kind goes into the filter quoted, so any text is safe.
std::vector<VariableMenuEntry> VariableMenuEntries(corvane::TCorvaneSession* Session, const std::string& SystemPath,
                                                   const QString& Kind);

// The base-text editor as the variables menu sees it: a click inserts the
// variable into the text being edited, through the handler of kind "01" or
// the one of every other kind.
class IBaseTextEditor {
 public:
  virtual ~IBaseTextEditor() = default;
  virtual void InsertVariableKind01(const QString& Name) = 0;
  virtual void InsertVariable(const QString& Name) = 0;
};

// Calls the handler that Kind's menu uses for Name.
void InsertVariableOfKind(IBaseTextEditor& Editor, const QString& Kind, const QString& Name);

}  // namespace arv
