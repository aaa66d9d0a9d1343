// Which form of "Categoria" and "Voce" a click asks for.
#include "app/ui/grid_row_append.h"

#include <gtest/gtest.h>

namespace arv {
namespace {

TEST(RowCommandOfSender, MenuItemsAndToolbarButtonsName) {
  struct Case {
    const char* Sender;
    bool Category;
    RowCommand Expected;
  } cases[] = {
      {"MenuItemAPPENDICAT", true, RowCommand::Appendi},
      {"MenuItemINSERISCICAT", true, RowCommand::Inserisci},
      {"MenuItemAPPENDISOTTOCAT", true, RowCommand::Sotto},
      {"MenuItemAPPENDIVOCE", false, RowCommand::Appendi},
      {"MenuItemINSERISCIVOCE", false, RowCommand::Inserisci},
      {"MenuItemAPPENDISOTTOVOCE", false, RowCommand::Sotto},
      // The frame's toolbar copies, compared in upper case.
      {"btnOP_AppendiCat", true, RowCommand::Appendi},
      {"dxBarButtonOP_INSERISCICAT", true, RowCommand::Inserisci},
      {"btnOP_APPENDISOTTOCAT", true, RowCommand::Sotto},
      {"btnop_inseriscivoce", false, RowCommand::Inserisci},
      {"btnOP_APPENDIVOCE", false, RowCommand::Appendi},
      // Any other sender, and an item of the other kind: one level down.
      {"btnNUOVO", true, RowCommand::Sotto},
      {"", false, RowCommand::Sotto},
      {"MenuItemAPPENDIVOCE", true, RowCommand::Sotto},
      {"btnOP_INSERISCICAT", false, RowCommand::Sotto},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RowCommandOfSender(QString::fromLatin1(c.Sender), c.Category), c.Expected) << c.Sender;
}

}  // namespace
}  // namespace arv
