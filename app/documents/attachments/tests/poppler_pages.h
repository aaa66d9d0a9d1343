// Reading back the PDFs the attachments tests write with poppler-cpp: the
// text of each page and its words with their boxes in points from the
// page's top left and their font sizes.
#pragma once

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include <QString>
#include <memory>
#include <vector>

namespace arv::testing_poppler {

struct PageWord {
  QString Text;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  double FontSize = 0;  // points
};

struct PdfPage {
  double Width = 0, Height = 0;
  QString Text;
  std::vector<PageWord> Words;
};

inline QString ToQString(const poppler::ustring& Text) {
  const poppler::byte_array utf8 = Text.to_utf8();
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The pages of Path; none when it cannot be read.
inline std::vector<PdfPage> ReadPages(const QString& Path) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(Path.toStdString()));
  std::vector<PdfPage> pages;
  if (!doc || doc->is_locked()) return pages;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    PdfPage out;
    const poppler::rectf box = page->page_rect();
    out.Width = box.width();
    out.Height = box.height();
    out.Text = ToQString(page->text());
    for (const poppler::text_box& word : page->text_list(poppler::page::text_list_include_font)) {
      const poppler::rectf b = word.bbox();
      out.Words.push_back({ToQString(word.text()), b.x(), b.y(), b.width(), b.height(), word.get_font_size()});
    }
    pages.push_back(std::move(out));
  }
  return pages;
}

// The first word of Page reading Text; null when none does.
inline const PageWord* FindWord(const PdfPage& Page, const QString& Text) {
  for (const PageWord& w : Page.Words)
    if (w.Text == Text) return &w;
  return nullptr;
}

}  // namespace arv::testing_poppler
