// Finding a field by name: case and accents as SameText compares them, the
// first of equal names, and answers that follow additions, removals and
// renames made after an earlier look-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/field.h"

namespace corvane {
namespace {

class FieldNamesTest : public testing::Test {
 protected:
  TField* Make(const std::string& name) {
    Owned.emplace_back(CreateFieldOfType(nullptr, ftInteger));
    Owned.back()->SetFieldName(name);
    Fields.Add(Owned.back().get());
    return Owned.back().get();
  }
  void TearDown() override {
    while (Fields.Count() > 0) Fields.Remove(Fields[Fields.Count() - 1]);
  }

  std::vector<std::unique_ptr<TField>> Owned;
  TFields Fields{nullptr};
};

TEST_F(FieldNamesTest, NamesMatchAsSameTextComparesThem) {
  TField* id = Make("ID");
  TField* city = Make("Città");
  TField* amount = Make("Importo_Lordo");
  struct TCase {
    const char* Asked;
    TField* Expected;
  };
  const TCase cases[] = {
      {"ID", id},        {"id", id},         {"Id", id},         {"CITTÀ", city},
      {"città", city},   {"CITTA", nullptr}, {"importo_lordo", amount},
      {"Importo", nullptr}, {"", nullptr},   {"ID ", nullptr},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Fields.FindField(c.Asked), c.Expected) << c.Asked;
    EXPECT_EQ(Fields.FindField(c.Asked) != nullptr, SameText(c.Asked, "ID") || SameText(c.Asked, "Città") ||
                                                        SameText(c.Asked, "Importo_Lordo"))
        << c.Asked;
  }
  EXPECT_THROW(Fields.FieldByName("Nessuno"), EDatabaseError);
}

TEST_F(FieldNamesTest, TheFirstOfEqualNamesIsFound) {
  TField* first = Make("Nome");
  TField* second = Make("NOME");
  EXPECT_EQ(Fields.FindField("nome"), first);
  Fields.Remove(first);
  EXPECT_EQ(Fields.FindField("nome"), second);
  Fields.Add(first);
  EXPECT_EQ(Fields.FindField("nome"), second);
}

TEST_F(FieldNamesTest, LookUpsFollowChangesMadeAfterThem) {
  TField* a = Make("A");
  TField* b = Make("B");
  EXPECT_EQ(Fields.FindField("a"), a);
  EXPECT_EQ(Fields.FindField("c"), nullptr);
  TField* c = Make("C");
  EXPECT_EQ(Fields.FindField("c"), c);
  // A rename after a look-up: the old name is gone, the new one found, and
  // an earlier field renamed to an existing name comes first.
  b->SetFieldName("Beta");
  EXPECT_EQ(Fields.FindField("b"), nullptr);
  EXPECT_EQ(Fields.FindField("BETA"), b);
  c->SetFieldName("a");
  EXPECT_EQ(Fields.FindField("A"), a);
  a->SetFieldName("Alfa");
  EXPECT_EQ(Fields.FindField("A"), c);
  Fields.Remove(c);
  EXPECT_EQ(Fields.FindField("A"), nullptr);
  EXPECT_EQ(Fields.FindField("alfa"), a);
}

}  // namespace
}  // namespace corvane
