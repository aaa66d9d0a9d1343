// The CILAS print's join: 20 filled and renumbered copies of the annex form
// (the seed's SOGGETTI.PDF, each with its own values) joined into one
// document with their fields. Ours: JoinCilasForms (libqpdf in process,
// fields carried over, NeedAppearances and the document information set).
// Peer: the qpdf command line on the same files,
// `qpdf --empty --pages f1 ... f20 -- out.pdf`, which also keeps the fields.
// The filling and renumbering are done once, outside the timing.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/interventions/cilas_pdf.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"

namespace {

using corvane::bench::TempFolder;

constexpr int kCopies = 20;

struct Input {
  TempFolder Folder;
  QString Work;
  QStringList Files;
  arv::CilasPdfInfo Info{QStringLiteral("CILA Superbonus"), QStringLiteral("Arvenia Superbonus"),
                         QStringLiteral("Arvenia Superbonus"), QStringLiteral("Arvenia Superbonus")};
  Input() {
    const QString root = QString::fromStdString(Folder.Path());
    const QString form = QStringLiteral(ARV_SEED_DIR "/CILAS/SOGGETTI.PDF");
    Work = root + QStringLiteral("/work");
    QDir().mkpath(Work);
    int counter = 0;
    for (int i = 1; i <= kCopies; ++i) {
      std::vector<arv::CilasFieldValue> values;
      for (int f = 1; f <= 60; ++f)
        values.push_back({QStringLiteral("TESTO_%1").arg(f), QStringLiteral("Copia %1 campo %2").arg(i).arg(f)});
      values.push_back({QStringLiteral("CHECK_194"), QStringLiteral("Yes")});
      const QString file = root + QStringLiteral("/MODELLO_%1.PDF").arg(i);
      arv::FillCilasForm(form, values, file, Info);
      arv::RenumberCilasFields(file, counter);
      Files << file;
    }
  }
};

Input& Shared() {
  static Input I;
  return I;
}

void Join_Ours(benchmark::State& state) {
  Input& In = Shared();
  const QString out = In.Work + QStringLiteral("/ours.PDF");
  for (auto _ : state) arv::JoinCilasForms(In.Files, out, In.Info);
  if (arv::ReadCilasFields(out).size() != arv::ReadCilasFields(In.Files.first()).size() * kCopies) std::abort();
}

void Join_Qpdf(benchmark::State& state) {
  Input& In = Shared();
  const std::string out = (In.Work + QStringLiteral("/qpdf.PDF")).toStdString();
  std::vector<std::string> args{"qpdf", "--empty", "--pages"};
  for (const QString& file : In.Files) args.push_back(file.toStdString());
  args.push_back("--");
  args.push_back(out);
  for (auto _ : state) arv::bench::RunProgram(args);
  if (arv::ReadCilasFields(QString::fromStdString(out)).size() !=
      arv::ReadCilasFields(In.Files.first()).size() * kCopies)
    std::abort();
}

}  // namespace

BENCHMARK(Join_Ours)->Name("cilas_join_20_annexes/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(Join_Qpdf)->Name("cilas_join_20_annexes/qpdf")->Unit(benchmark::kMillisecond);
