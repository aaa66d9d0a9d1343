/*
 * Inserts the rich text of one control into another and checks both outcomes. In the first test
 * the source replaces the selection and its bold run stays apart from the plain text around it. In
 * the second a stub source hands over bytes that cannot be read as RTF, and the insertion has to
 * raise its fixed message with the destination's text unchanged.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/documents/ter_control.h"
#include "app/store/rich_text.h"

namespace arv {
namespace {

// The paragraph's runs with the text that reads as Word, or null.
const Inline* RunHolding(const TerControl& ter, const QString& Word) {
  // Searches only the top-level paragraphs of the first section, not table cells. The pointer
  // leads into the control's document, so use it before the next edit.
  for (const auto& block : ter.Document().Sections[0].Blocks)
    if (const auto* p = std::get_if<Paragraph>(&block))
      for (const Inline& run : p->Inlines)
        if (run.kind == Inline::kRun && run.Text.contains(Word)) return &run;
  return nullptr;
}

TEST(InsertRichText, SourceLandsAtTheSelectionKeepingItsBoldRun) {
  TerControl dest;
  dest.TerInsertTextU(QStringLiteral("Premessa XX fine"), -1, -1, false);
  const int at = static_cast<int>(dest.Text().indexOf(QStringLiteral("XX")));
  dest.SetSelection(at, 2);

  TerControl source;
  source.SetTerBuffer("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\b grassetto} normale}");
  InsertRichText(source, dest);

  // The source's closing paragraph end is not inserted: its text joins the destination's single
  // paragraph between the two blanks.
  EXPECT_EQ(dest.Text(), QStringLiteral("Premessa grassetto normale fine\n"));
  const Inline* bold = RunHolding(dest, QStringLiteral("grassetto"));
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->Format.Bold);
  EXPECT_FALSE(bold->Text.contains(QStringLiteral("normale")));
  const Inline* plain = RunHolding(dest, QStringLiteral("normale"));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->Format.Bold);
  const Inline* before = RunHolding(dest, QStringLiteral("Premessa"));
  ASSERT_NE(before, nullptr);
  EXPECT_FALSE(before->Format.Bold);
  // The source is read, not moved.
  EXPECT_EQ(source.Text(), QStringLiteral("grassetto normale\n"));
}

// A control whose rich text is whatever the test gives it.
class FixedRichText : public IRichText {
 public:
  explicit FixedRichText(QByteArray Rtf) : rtf_(std::move(Rtf)) {}
  QString Text() const override { return {}; }
  int SelStart() const override { return 0; }
  int SelLength() const override { return 0; }
  void SetSelection(int, int) override {}
  void ReplaceSelection(const QString&) override {}
  QByteArray RichText() const override { return rtf_; }
  void InsertRichText(const IRichText&) override {}

 private:
  QByteArray rtf_;
};

TEST(InsertRichText, UnreadableSourceRaisesAndLeavesTheDestination) {
  // Nothing at all, text without an RTF header, and groups that are never closed.
  const QByteArray unreadable[] = {"", "testo semplice", "{\\rtf1 {\\b aperto"};
  for (const QByteArray& rtf : unreadable) {
    SCOPED_TRACE(rtf.toStdString());
    TerControl dest;
    dest.TerInsertTextU(QStringLiteral("resta"), -1, -1, false);
    // With "re" selected, an insertion that deleted the selection before reading the source would
    // leave "sta".
    dest.SetSelection(0, 2);
    const QString before = dest.Text();
    const FixedRichText source(rtf);
    try {
      InsertRichText(source, dest);
      // Unlike FAIL, this does not leave the test, so the remaining inputs still run.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Errore nell'inserimento del testo RTF.");
    }
    EXPECT_EQ(dest.Text(), before);
  }
}

}  // namespace
}  // namespace arv
