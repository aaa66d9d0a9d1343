// A dossier window made as the program makes it, in a shown MDI area, on a
// new upgraded dossier, initialised; its children by name, and grabs into
// $ARV_GRAB_DIR when that is set.
#pragma once

#include <QMdiArea>
#include <QTest>
#include <memory>

#include "app/dossier/pratica_form.h"
#include "dossier_window_fixture.h"

namespace arv {

class OpenWindowTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    area = std::make_unique<QMdiArea>();
    area->resize(1100, 720);
    area->show();
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    form = static_cast<TPraticaForm*>(MakePraticaForm(Context, Services, Frame, *area));
    const QString folder = NewDossier();
    FillDossier(folder);
    form->Document().cArchivioPath = folder;
    form->Document().cNomeFilePraticaKQ = QStringLiteral("/pratiche/Condominio Aurora.KQ7");
    form->SetCaption(QStringLiteral("Condominio Aurora"));
    form->InizializzaDocumento();
  }
  void TearDown() override {
    area.reset();
    DossierWindowTest::TearDown();
  }
  // Writes the dossier's first records into its folder before it opens.
  virtual void FillDossier(const QString& Folder) { (void)Folder; }
  template <typename T = QWidget>
  T* Child(const char* Name) const {
    return form->findChild<T*>(QLatin1String(Name));
  }
  void Grab(QWidget& Widget, const QString& Name) {
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + Name + QStringLiteral(".png"));
  }

  std::unique_ptr<QMdiArea> area;
  TPraticaForm* form = nullptr;
};

}  // namespace arv
