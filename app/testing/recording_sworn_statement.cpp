/*
 * Copies the table's values into a Call as text, so tests can check them after the table has
 * changed or closed.
 */
#include "app/testing/recording_sworn_statement.h"

#include "engine/dataset/corvane_table.h"

namespace arv {

void RecordingSwornStatementStep::WriteSwornStatement(PraticaDocument&, int nTipo, corvane::TCorvaneTable& Interventi) {
  Call call;
  call.nTipo = nTipo;
  call.TableOpen = Interventi.Active();
  // A closed table is still recorded, with Admitted left empty.
  if (call.TableOpen) {
    corvane::TField* campo = Interventi.FieldByName("CAMPO");
    corvane::TField* admitted = Interventi.FieldByName(StagePrefix(nTipo) + "IMPORTOAMMESSO");
    for (Interventi.First(); !Interventi.Eof(); Interventi.Next())
      call.Admitted.push_back(campo->AsString() + "=" + admitted->AsString());
  }
  Calls.push_back(call);
}

}  // namespace arv
