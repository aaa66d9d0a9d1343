/*
 * Checks the one-line description of an accounting document. Each case fills a single row of an
 * in-memory dataset, so no engine table or folder is needed, and compares the sentence built from
 * it. The cases show which parts appear only when their field is filled.
 */
#include "app/store/document_sentences.h"

#include <gtest/gtest.h>

#include "app/store/italian_format.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

// Empty strings are stored as they are, except Data, where empty means the date field is left
// null.
struct AccountingCase {
  int Sal, Tipo;
  const char *Altro, *Numero, *Data, *Fornitore, *Piva, *Soggetti;
  const char* Text;
};

class DescribeAccountingDocumentTest : public testing::TestWithParam<AccountingCase> {};

TEST_P(DescribeAccountingDocumentTest, OneLineOfTheRow) {
  const AccountingCase& c = GetParam();
  corvane::TMemoryDataSet row;
  // Columns are declared before Open, and the row is posted before it is described.
  row.AddColumn("IDSAL", corvane::ftInteger);
  row.AddColumn("DATA", corvane::ftDate);
  row.AddColumn("NUMERO", corvane::ftString, 50);
  row.AddColumn("TIPO", corvane::ftInteger);
  row.AddColumn("ALTRO", corvane::ftString, 20);
  row.AddColumn("FORNITORE", corvane::ftString, 100);
  row.AddColumn("FORNITORE_PIVA", corvane::ftString, 11);
  row.AddColumn("SOGGETTITESTO", corvane::ftMemo);
  row.Open();
  row.Append();
  row.FieldByName("IDSAL")->SetAsInteger(c.Sal);
  row.FieldByName("TIPO")->SetAsInteger(c.Tipo);
  row.FieldByName("ALTRO")->SetAsString(c.Altro);
  row.FieldByName("NUMERO")->SetAsString(c.Numero);
  if (*c.Data) {
    int y = 0, m = 0, d = 0;
    // The text is day first, so the values are read into d, m, y and handed to the encoder in the
    // opposite order.
    ASSERT_EQ(std::sscanf(c.Data, "%d/%d/%d", &d, &m, &y), 3);
    TDateTime date = 0;
    ASSERT_TRUE(ItalianFormat::TryEncodeDate(y, m, d, date));
    row.FieldByName("DATA")->SetAsDateTime(date);
  }
  row.FieldByName("FORNITORE")->SetAsString(c.Fornitore);
  row.FieldByName("FORNITORE_PIVA")->SetAsString(c.Piva);
  row.FieldByName("SOGGETTITESTO")->SetAsString(c.Soggetti);
  row.Post();
  EXPECT_EQ(DescribeAccountingDocument(row), QString::fromUtf8(c.Text));
}

// IDSAL 3 is the final stage. TIPO 5 takes its name from ALTRO in capitals, while TIPO 9 has no
// name and ignores ALTRO, going straight from the stage to the date. A supplier without a VAT
// number still gets its brackets, as in "Beta ()".
const AccountingCase kAccountingCases[] = {
    {3, 2, "", "", "", "", "", "", "SAL finale.  Bonifico"},
    {1, 1, "", "12", "03/05/2021", "Edil Rossi srl", "01234567890", "",
     "SAL n. 1.  Fattura num. 12 del 03/05/2021 [Fornitore: Edil Rossi srl (01234567890)]"},
    {2, 3, "", "", "", "", "", "Mario Rossi, Anna Bianchi", "SAL n. 2.  Computo metrico - Soggetti: Mario Rossi, Anna Bianchi"},
    {1, 4, "", "", "", "Beta", "", "", "SAL n. 1.  Consuntivo [Fornitore: Beta ()]"},
    {2, 5, "perizia giurata", "7", "", "", "", "", "SAL n. 2.  PERIZIA GIURATA num. 7"},
    {1, 9, "ignorato", "", "31/12/2022", "", "", "", "SAL n. 1.  del 31/12/2022"},
};
INSTANTIATE_TEST_SUITE_P(Cases, DescribeAccountingDocumentTest, testing::ValuesIn(kAccountingCases));

}  // namespace
}  // namespace arv
