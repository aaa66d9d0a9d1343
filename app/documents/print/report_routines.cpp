/*
 * Keeps two process-wide maps from an integer key to a report routine, one by print code and one
 * by Sismabonus form type, and one pointer to the placeholder resolver in use. Both maps go
 * through the same Register and Find, so the same rules hold for each. All three are
 * function-local statics, built on first use, so a registration made during static initialisation
 * also finds its map ready.
 */
#include "app/documents/print/report_routines.h"

#include <map>

namespace arv {

namespace {

using RoutineMap = std::map<int, ReportRoutine>;

RoutineMap& Routines() {
  static RoutineMap routines;
  return routines;
}

RoutineMap& SismabonusRoutines() {
  static RoutineMap routines;
  return routines;
}

void Register(RoutineMap& Map, int Key, ReportRoutine Routine) {
  if (Routine)
    Map[Key] = std::move(Routine);
  else
    Map.erase(Key);
}

// The routine is returned by copy, so a caller can go on running it even if the entry is replaced
// or removed meanwhile.
ReportRoutine Find(const RoutineMap& Map, int Key) {
  const auto found = Map.find(Key);
  return found == Map.end() ? ReportRoutine() : found->second;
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

void RegisterReportRoutine(int Code, ReportRoutine Routine) { Register(Routines(), Code, std::move(Routine)); }
ReportRoutine FindReportRoutine(int Code) { return Find(Routines(), Code); }

void RegisterSismabonusRoutine(int Type, ReportRoutine Routine) {
  Register(SismabonusRoutines(), Type, std::move(Routine));
}
ReportRoutine FindSismabonusRoutine(int Type) { return Find(SismabonusRoutines(), Type); }

IPlaceholderResolver& PlaceholderResolver() {
  static UnchangedPlaceholders unchanged;
  IPlaceholderResolver* set = CurrentResolver();
  return set ? *set : unchanged;
}

void SetPlaceholderResolver(IPlaceholderResolver* Resolver) { CurrentResolver() = Resolver; }

}  // namespace arv
