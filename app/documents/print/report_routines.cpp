#include "app/documents/print/report_routines.h"

#include <map>

namespace arv {

namespace {

std::map<int, ReportRoutine>& Routines() {
  static std::map<int, ReportRoutine> routines;
  return routines;
}

class UnchangedPlaceholders : public IPlaceholderResolver {
 public:
  QString ResolvePlaceholder(PraticaDocument&, const QString& Text) override { return Text; }
};

IPlaceholderResolver*& CurrentResolver() {
  static IPlaceholderResolver* resolver = nullptr;
  return resolver;
}

}  // namespace

void RegisterReportRoutine(int Code, ReportRoutine Routine) {
  if (Routine)
    Routines()[Code] = std::move(Routine);
  else
    Routines().erase(Code);
}

ReportRoutine FindReportRoutine(int Code) {
  const auto found = Routines().find(Code);
  return found == Routines().end() ? ReportRoutine() : found->second;
}

IPlaceholderResolver& PlaceholderResolver() {
  static UnchangedPlaceholders unchanged;
  IPlaceholderResolver* set = CurrentResolver();
  return set ? *set : unchanged;
}

void SetPlaceholderResolver(IPlaceholderResolver* Resolver) { CurrentResolver() = Resolver; }

}  // namespace arv
