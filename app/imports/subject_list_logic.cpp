/*
 * Shows the fee program's clients as a searchable list and copies the chosen ones into a dossier's
 * subjects. FormShow has to run before searching or copying, since it opens the clients table that
 * all the other methods move through. The search keeps its text in search_, and typing and
 * Backspace both go through SetSearchText. CopyClients visits the chosen bookmarks and lets
 * CopyCurrentClient build one subject from each.
 */
#include "app/imports/subject_list_logic.h"

#include <QtGlobal>
#include <utility>

#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

constexpr const char* kClientsIndex = "ClientiIndex";

// The residence fields a company takes from its registered office.
constexpr std::pair<const char*, const char*> kOfficeAsResidence[] = {
    {"LDIRES", "LSEDELEG"},        {"PDIRES", "PSEDELEG"},     {"IDIRES", "ISEDELEG"},
    {"NCIVICODIRES", "NCIVICOSEDELEG"}, {"CAPDIRES", "CAPSEDELEG"}, {"NAZIONEDIRES", "NAZIONESEDELEG"},
};

std::string Text(corvane::TDataSet& Table, const char* Field) { return Table.FieldByName(Field)->AsString(); }

std::string Trimmed(const std::string& Value) {
  return QString::fromStdString(Value).trimmed().toStdString();
}

}  // namespace

SubjectListLogic::SubjectListLogic(IAppServices& Services, corvane::TDataSet& Subjects, QString DataFolder)
    : services_(Services),
      subjects_(Subjects),
      dataFolder_(std::move(DataFolder)),
      clients_(std::make_unique<corvane::TCorvaneTable>(nullptr)) {}

SubjectListLogic::~SubjectListLogic() = default;

void SubjectListLogic::FormShow() {
  BusyCursor busy(services_);
  clients_->SetDatabaseName(dataFolder_.toStdString());
  clients_->SetTableName("SOGGETTI");
  clients_->SetReadOnly(true);
  clients_->SetIndexName(kClientsIndex);
  clients_->Open();
  const corvane::TVariant flag(std::string("SI"));
  // The same value as start and end narrows the index to the records equal to it; the range needs
  // the table open with its index set.
  clients_->SetRange({flag}, {flag});
}

// The text is stored before the search, so it stays even when no client matches, and Backspace can
// shorten it again.
bool SubjectListLogic::SetSearchText(const QString& Text) {
  search_ = Text;
  if (search_.isEmpty()) {
    clients_->First();
    return !clients_->IsEmpty();
  }
  corvane::TLocateOptions options;
  options.Include(corvane::loCaseInsensitive);
  options.Include(corvane::loPartialKey);
  return clients_->Locate("COGNOME-RAGSOC", corvane::TVariant(search_.toStdString()), options);
}

bool SubjectListLogic::TypeCharacter(QChar Character) {
  // Control characters such as Enter or Tab must not become part of the search text.
  if (Character.unicode() < 32) return false;
  return SetSearchText(search_ + Character);
}

bool SubjectListLogic::Backspace() {
  if (search_.isEmpty()) return false;
  return SetSearchText(search_.left(search_.size() - 1));
}

int SubjectListLogic::CopyClients(const std::vector<corvane::TBookmark>& Chosen) {
  BusyCursor busy(services_);
  // Stops the grid from following the cursor through every bookmark.
  ControlsDisabled disabled(*clients_);
  int copied = 0;
  for (const corvane::TBookmark& client : Chosen) {
    clients_->GotoBookmark(client);
    CopyCurrentClient();
    ++copied;
  }
  return copied;
}

void SubjectListLogic::CopyCurrentClient() {
  corvane::TCorvaneTable& client = *clients_;
  // Comes first, because the assignments below overwrite some of the copied fields in the same
  // pending record, which is posted once at the end.
  CopyRecordFields(client, subjects_, true, false);
  auto set = [this](const char* Field, const std::string& Value) { subjects_.FieldByName(Field)->SetAsString(Value); };
  // Anyone who is not a natural person gets the office address as residence and the office
  // telephone; a natural person keeps the copied residence and gets the home number.
  if (Text(client, "NATURA") != "PERSONA FISICA") {
    for (const auto& [residence, office] : kOfficeAsResidence) set(residence, Text(client, office));
    set("TELEFONO", Text(client, "TELUFF1"));
  } else {
    set("TELEFONO", Text(client, "TELABI1"));
  }
  if (const std::string mobile = Text(client, "CELLULARE1"); !mobile.empty()) {
    std::string phone = subjects_.FieldByName("TELEFONO")->AsString();
    // Phone "123" and mobile "456" give "123 - 456"; without a phone the leading space is trimmed
    // and "456" remains.
    if (!phone.empty()) phone += " -";
    set("TELEFONO", Trimmed(phone + " " + mobile));
  }
  set("EMAIL", Text(client, "EMAIL1"));
  set("LEGALI", Text(client, "LEGALI"));
  subjects_.Post();
}

}  // namespace arv
