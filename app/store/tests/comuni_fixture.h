// Engine tables of the hint commands: the municipalities COMUNI (primary
// index COMUNE;SOPPRESSO;CODICE, with a suppressed MILANO beside the current
// one) given to an AppContext, and SOGGETTI with the fields the subjects'
// editors are bound to, one subject (BIANCHI LAURA) current.
#pragma once

#include <gtest/gtest.h>

#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "dossier_engine_fixture.h"

namespace arv {

class ComuniEngineTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE COMUNI (CODICE VARCHAR(4), COMUNE VARCHAR(60), PROVINCIA VARCHAR(2), CAP VARCHAR(5), "
        "SOPPRESSO BOOLEAN, PRIMARY KEY (COMUNE, SOPPRESSO, CODICE))");
    Run("INSERT INTO COMUNI VALUES ('H501', 'ROMA', 'RM', '00118', FALSE)");
    Run("INSERT INTO COMUNI VALUES ('Z133', 'MILANO', 'MB', '20999', TRUE)");
    Run("INSERT INTO COMUNI VALUES ('F205', 'MILANO', 'MI', '20121', FALSE)");
    Run("INSERT INTO COMUNI VALUES ('A001', 'ABANO TERME', 'PD', '35031', FALSE)");
    Run("CREATE TABLE SOGGETTI (IDUNICO AUTOINC, \"COGNOME-RAGSOC\" VARCHAR(60), NOME VARCHAR(40), "
        "SESSO VARCHAR(10), LDINAS VARCHAR(60), PDINAS VARCHAR(2), DDINAS DATE, CODFIS VARCHAR(16), "
        "CALCCODICE BOOLEAN, LDIRES VARCHAR(60), PDIRES VARCHAR(2), CAPDIRES VARCHAR(5), PRIMARY KEY (IDUNICO))");
    Comuni = &Opened("COMUNI");
    Context.CorvaneTableCOMUNI = Comuni;
    Soggetti = &Opened("SOGGETTI");
    Soggetti->Append();
    ResetSubject();
  }
  // The subject BIANCHI LAURA, FEMMINILE, born 05/03/1990 in MILANO, with
  // CALCCODICE true and no fiscal code, posted.
  void ResetSubject() {
    if (Soggetti->State() == corvane::dsBrowse) Soggetti->Edit();
    Set("COGNOME-RAGSOC", "Bianchi");
    Set("NOME", "Laura");
    Set("SESSO", "FEMMINILE");
    Set("LDINAS", "MILANO");
    Set("DDINAS", "05/03/1990");
    Set("CODFIS", "");
    Soggetti->FieldByName("CALCCODICE")->SetAsBoolean(true);
    Soggetti->Post();
  }
  void TearDown() override {
    Context.CorvaneTableCOMUNI = nullptr;
    DossierEngineTest::TearDown();
  }

  void Set(const std::string& Field, const std::string& Value) { Soggetti->FieldByName(Field)->SetAsString(Value); }
  // Sets Field of the current subject and posts.
  void Store(const std::string& Field, const std::string& Value) {
    Soggetti->Edit();
    Set(Field, Value);
    Soggetti->Post();
  }
  std::string Text(const std::string& Field) { return Soggetti->FieldByName(Field)->AsString(); }

  AppContext Context;
  FakeAppServices Services;
  corvane::TCorvaneTable* Comuni = nullptr;
  corvane::TCorvaneTable* Soggetti = nullptr;
};

}  // namespace arv
