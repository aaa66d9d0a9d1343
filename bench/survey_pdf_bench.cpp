// The survey PDF reader: a generated 100-page survey (first layout, 30
// building units and their holders a page, written by the tests' builder)
// read end to end, our extraction (poppler-cpp's text boxes joined into run
// lines) and the first-layout parse into the memory tables, against
// `pdftotext -bbox` writing the word boxes of the same file (a whole run:
// start, load, extract, write). Both in the same run on the same file;
// "peak_kib" is the peak resident set of this process for ours and of the
// tool (under GNU time) for the peer's. "text_only" is our extraction
// without the parse, against the same peer run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdlib>
#include <string>

#include "app/imports/survey_import_logic.h"
#include "app/imports/survey_pdf_reader.h"
#include "app/imports/survey_pdf_text.h"
#include "app/store/app_context.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_table.h"
#include "tests/fixtures/survey/survey_pdf_builder.h"

namespace {

using corvane::bench::PeakMemoryKiB;
using corvane::bench::ResetPeakMemory;
using corvane::bench::TempFolder;

constexpr int kPages = 100, kUnitsPerPage = 30;

struct Input {
  TempFolder Folder;
  QString Pdf;
  Input() {
    static int Argc = 1;
    static char Name[] = "survey_pdf_bench";
    static char* Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);
    arv::SurveyPdfBuilder pdf;
    for (int page = 0; page < kPages; ++page) {
      if (page > 0) pdf.NewPage();
      pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
      for (int i = 0; i < kUnitsPerPage; ++i) {
        const QString n = QString::number(page * kUnitsPerPage + i + 1);
        pdf.Building({n, "", QString::number(10 + page), QString::number(100 + i), QString::number(i % 9 + 1), "",
                      "A/2", "3", "5,5 vani", "Euro 2.071,35", "VIA ROMA, " + n + " piano: 1;"});
      }
      pdf.Holder(QStringLiteral("BIANCHI VERDI Anna Maria nata a LUCCA il 12/03/1960"),
                 QStringLiteral("BNCVRD60C52E715X"));
    }
    Pdf = QString::fromStdString(Folder.Path()) + QStringLiteral("/visura.pdf");
    if (!pdf.Save(Pdf)) std::abort();
  }
};

Input& Shared() {
  static Input I;
  return I;
}

void Survey_Ours(benchmark::State& state) {
  Input& in = Shared();
  arv::AppContext context;
  arv::bench::BenchServices services;
  ResetPeakMemory();
  for (auto _ : state) {
    arv::SurveyImportLogic logic(context, services, in.Pdf, nullptr, nullptr, false, 1, true);
    if (!logic.Read() || logic.Units().RecordCount() != kPages * kUnitsPerPage) std::abort();
    benchmark::DoNotOptimize(logic.Units().RecordCount());
  }
  state.counters["peak_kib"] = PeakMemoryKiB();
}

// The extraction alone: run lines of every page, normalised.
void SurveyText_Ours(benchmark::State& state) {
  Input& in = Shared();
  ResetPeakMemory();
  for (auto _ : state) {
    const QStringList lines = arv::NormaliseSurveyLines(arv::SurveyPdfText(in.Pdf));
    if (lines.size() < kPages * kUnitsPerPage) std::abort();
    benchmark::DoNotOptimize(lines.size());
  }
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void Survey_Pdftotext(benchmark::State& state) {
  Input& in = Shared();
  const std::string report = in.Folder.Path() + "/peak.txt", out = in.Folder.Path() + "/visura.html";
  long peak = 0;
  for (auto _ : state) {
    arv::bench::RunProgram({"/usr/bin/time", "-f", "%M", "-o", report, "pdftotext", "-bbox", in.Pdf.toStdString(), out});
    state.PauseTiming();
    QFile file(QString::fromStdString(report));
    if (file.open(QIODevice::ReadOnly)) peak = std::max(peak, QString::fromLatin1(file.readAll()).trimmed().toLong());
    state.ResumeTiming();
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(Survey_Ours)->Name("survey_pdf_100p/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(Survey_Pdftotext)->Name("survey_pdf_100p/pdftotext")->Unit(benchmark::kMillisecond);
BENCHMARK(SurveyText_Ours)->Name("survey_pdf_100p_text_only/corvane")->Unit(benchmark::kMillisecond);
BENCHMARK(Survey_Pdftotext)->Name("survey_pdf_100p_text_only/pdftotext")->Unit(benchmark::kMillisecond);
