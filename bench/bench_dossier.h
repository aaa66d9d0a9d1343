// The start of a generated dossier for the application benchmarks: a
// PraticaDocument's session on a folder, the settings table that the
// dossier builders read (two decimals of thousandths), and the builders'
// DATI, UNITA and INTERVENTI there, DATI and UNITA open in the document.
#pragma once

#include <QString>
#include <string>

#include "app/store/dossier_creation.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv::bench {

inline void StartBenchDossier(PraticaDocument& Doc, const std::string& Folder, const QString& SessionName) {
  Doc.OpenSession(SessionName, QString::fromStdString(Folder));
  Doc.cArchivioPath = QString::fromStdString(Folder);
  corvane::TCorvaneSession& session = *Doc.CorvaneSessionPRATICA;
  {
    corvane::TCorvaneTable settings(nullptr);
    settings.SetSessionName(session.SessionName());
    settings.SetDatabaseName(Folder);
    settings.SetTableName("IMPOSTAZIONI");
    settings.FieldDefs().Add("MILLESIMIDECIMALI", corvane::ftInteger, 0);
    settings.CreateTable();
    settings.Open();
    settings.Append();
    settings.FieldByName("MILLESIMIDECIMALI")->SetAsInteger(2);
    settings.Post();
    CreateDatiTable(Folder, session, settings);
    CreateUnitaTable(Folder, session, settings);
  }
  CreateInterventiTable(Folder, session);
  OpenDossierTable(*Doc.CorvaneTableDATI, &session, Folder, "DATI", "", false);
  OpenDossierTable(*Doc.CorvaneTableUNITA, &session, Folder, "UNITA", "", false);
}

}  // namespace arv::bench
