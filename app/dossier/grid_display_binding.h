// Puts the display rules of GridDisplayRules() on the grids of a dossier
// window: for every (view, column, rule) entry whose view is a grid over a
// DatasetTableModel, the model gets the rule as a text rule, a style rule or
// its row-number column, and a view with footer sums gets a GridFooter of
// the sums of its amount columns. Grids that share a model share its rules.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

class QWidget;

namespace arv {

class PraticaDocument;

// UnitColumnsDisplay answers whether the unit columns show descriptions
// (between the opening and the closing of the tables); the descriptions come
// from the document's units look-up table, opened or refreshed before the
// rows are read.
// REQUIRES: Window's grids have their models; Doc outlives them.
void InstallGridDisplayRules(QWidget& Window, PraticaDocument& Doc, std::function<bool()> UnitColumnsDisplay);

}  // namespace arv
