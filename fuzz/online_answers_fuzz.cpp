// The online services' answers: the FAQ list (XML over Windows-1252 text)
// and the update service's "<br>" lines, from arbitrary bytes. The first
// byte picks the reader.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QString>

#include "app/shell/auto_update_logic.h"
#include "app/shell/faq_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1));
  if (Data[0] & 1) {
    QList<arv::FaqEntry> entries;
    arv::ParseFaq(bytes, QStringLiteral("www.arvenia.example"), entries);
  } else {
    arv::UpdateAnswer answer;
    if (arv::ParseUpdateAnswer(bytes, answer)) {
      arv::IsSafeVersion(answer.Version);
      arv::IsNewerVersion(answer.Version);
    }
  }
  return 0;
}
