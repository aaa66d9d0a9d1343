// CommandWindow: a dossier window as the frame's commands see it: an
// action-list display, an active page and optional popup menus.
#pragma once

#include <gtest/gtest.h>

#include <QMenu>
#include <exception>

#include "app/shell/dossier_action_list.h"
#include "app/shell/headless_dossier_window.h"

namespace arv {

// A display whose command entry is the stand-in action list.
class ActionListDisplay : public NullPraticaWindow {
 public:
  void Trafficator(int nAction, const QString& cFileName) override { Actions.Trafficator(nAction, cFileName); }
  void PopupMenuOPERAZIONIPopup() override { Calls << QStringLiteral("PopupMenuOPERAZIONIPopup"); }
  void MenuItemALLINEAMENTOALLEGATOClick() override { Calls << QStringLiteral("MenuItemALLINEAMENTOALLEGATOClick"); }
  DossierActionList Actions;
  QStringList Calls;
};

// A dossier window as the commands see it: a display and an active page.
class CommandWindow : public IDossierWindow {
 public:
  QObject* Object() override { return &identity; }
  PraticaDocument& Document() override {
    ADD_FAILURE() << "the commands never reach the document";
    std::terminate();
  }
  QString Caption() const override { return {}; }
  void SetCaption(const QString&) override {}
  void InizializzaDocumento() override {}
  void ApriTutto() override {}
  void ChiudiTutto() override {}
  void CaricaDatiFromNCD(const QString&) override {}
  void SetEnabled(bool) override {}
  bool RequestClose() override { return true; }
  void Discard() override {}
  IPraticaWindow* Pratica() override { return &display; }
  QString ActivePageName() const override { return Page; }
  QMenu* PopupMenuOPERAZIONI() override { return Operations; }
  QMenu* PopupMenuPDFVIEWER() override { return PdfViewer; }
  QAction* MenuItemALLINEAMENTOALLEGATO() override { return CheckedGroup; }

  QObject identity;
  ActionListDisplay display;
  QString Page = QStringLiteral("cxTabSheetDATI");
  QMenu* Operations = nullptr;
  QMenu* PdfViewer = nullptr;
  QAction* CheckedGroup = nullptr;
};

}  // namespace arv
