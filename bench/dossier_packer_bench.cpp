// Packing and unpacking a dossier's working folder against the zip tools.
//
// Data: one generated working folder of about 200 MB, made once per
// process: 12 tables of three files each (".DAT" fixed-size records of
// digits and padded names, ".IDX" sorted keys, ".BLB" text notes) for
// about 80 MB, 60 PDFs of text streams with a quarter of random bytes
// (images) for about 70 MB, and 25 pictures of random bytes (already
// compressed data) for about 50 MB.
//
// Engine side: SaveDossierFile into a fresh archive path (the old archive
// and backup removed before each run, outside the timing): the in-use test
// of every file, deflate at the normal level, the archive synced to the
// disk and renamed into place. OpenDossierFile of that archive into a new
// working folder under a private TempPath, without the progress bar.
//
// Peer: `zip -q -j -6 <archive> <files...>` into a fresh archive path (zip
// does not sync) and `unzip -q -d <folder> <archive>` of the engine's
// archive into a fresh folder, one process per run, its start included.
// The peer's processor time per run is its counter child_cpu_ms (the
// engine's is the CPU column); its peak is what tools/bench.sh measures
// around the whole program (the larger of the program and its child).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/dossier_packer.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"


namespace arv {
namespace {

namespace fs = std::filesystem;

using bench::BenchServices;

void WriteFile(const fs::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary);
  out.write(Bytes.data(), std::streamsize(Bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", Path.c_str());
    std::abort();
  }
}

std::string RandomBytes(std::mt19937_64& Random, size_t Size) {
  std::string bytes(Size, '\0');
  for (size_t i = 0; i + 8 <= Size; i += 8) {
    const uint64_t x = Random();
    std::memcpy(&bytes[i], &x, 8);
  }
  return bytes;
}

std::string TextBytes(std::mt19937_64& Random, size_t Size) {
  static const char* const kWords[] = {"intervento ", "superficie ", "detrazione ", "condominio ", "fattura ",
                                       "importo ",    "1.234,50 ",   "22,00% ",     "SAL ",       "asseverazione "};
  std::string text;
  text.reserve(Size);
  while (text.size() < Size) text += kWords[Random() % 10];
  text.resize(Size);
  return text;
}

// The generated working folder, made once.
struct Dossier {
  corvane::bench::TempFolder Root;
  fs::path Work;
  std::vector<std::string> Files;  // full paths, for the zip command line
  Dossier() : Work(fs::path(Root.Path()) / "lavoro") {
    fs::create_directories(Work);
    std::mt19937_64 random(42);
    for (int t = 0; t < 12; ++t) {
      const std::string table = "TABELLA" + std::to_string(t);
      std::string records;
      for (int r = 0; records.size() < 4'500'000; ++r) {
        char line[96];
        std::snprintf(line, sizeof line, "%08d%-40s%012llu%-30s", r, ("Soggetto " + std::to_string(r % 997)).c_str(),
                      static_cast<unsigned long long>(random() % 1000000000000ull), "Via Roma");
        records += line;
      }
      WriteFile(Work / (table + ".DAT"), records);
      std::string keys;
      for (int k = 0; keys.size() < 1'200'000; ++k) keys += std::to_string(1000000 + k * 7) + "\n";
      WriteFile(Work / (table + ".IDX"), keys);
      WriteFile(Work / (table + ".BLB"), TextBytes(random, 1'000'000));
    }
    for (int d = 0; d < 60; ++d) {
      std::string pdf = "%PDF-1.4\n" + TextBytes(random, 900'000) + RandomBytes(random, 300'000) + "\n%%EOF\n";
      WriteFile(Work / ("$DOC$" + std::to_string(10000 + d) + "-fattura " + std::to_string(d) + ".pdf"), pdf);
    }
    for (int p = 0; p < 25; ++p)
      WriteFile(Work / ("foto cantiere " + std::to_string(p) + ".jpg"), RandomBytes(random, 2'000'000));
    for (const auto& entry : fs::directory_iterator(Work)) Files.push_back(entry.path().string());
  }
};

Dossier& TheDossier() {
  static Dossier dossier;
  return dossier;
}

using bench::RunProgram;

// Processor time of the waited-for child processes so far, in ms.
double ChildrenCpuMs() {
  struct rusage usage;
  if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
  return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

void Pack_Corvane(benchmark::State& state) {
  Dossier& dossier = TheDossier();
  AppContext context;
  BenchServices services;
  const fs::path archive = fs::path(dossier.Root.Path()) / "Pratica.KQ7";
  corvane::bench::ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(archive);
    fs::remove(fs::path(dossier.Root.Path()) / "Pratica.~KQ");
    state.ResumeTiming();
    SaveDossierFile(context, services, QString::fromStdString(dossier.Work.string()),
                    QString::fromStdString(archive.string()));
  }
  state.counters["archive_mib"] = double(fs::file_size(archive)) / 1048576.0;
  state.counters["peak_kib"] = corvane::bench::PeakMemoryKiB();
}

void Pack_Zip(benchmark::State& state) {
  Dossier& dossier = TheDossier();
  const fs::path archive = fs::path(dossier.Root.Path()) / "peer.zip";
  const double cpu = ChildrenCpuMs();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(archive);
    std::vector<std::string> args{"zip", "-q", "-j", "-6", archive.string()};
    args.insert(args.end(), dossier.Files.begin(), dossier.Files.end());
    state.ResumeTiming();
    RunProgram(args);
  }
  state.counters["archive_mib"] = double(fs::file_size(archive)) / 1048576.0;
  state.counters["child_cpu_ms"] = (ChildrenCpuMs() - cpu) / double(state.iterations());
}

// The engine's archive of the folder, made once for both unpack sides.
const fs::path& PackedArchive() {
  static const fs::path archive = [] {
    Dossier& dossier = TheDossier();
    AppContext context;
    BenchServices services;
    fs::path path = fs::path(dossier.Root.Path()) / "Unpack.KQ7";
    SaveDossierFile(context, services, QString::fromStdString(dossier.Work.string()),
                    QString::fromStdString(path.string()));
    return path;
  }();
  return archive;
}

void Unpack_Corvane(benchmark::State& state) {
  const fs::path& archive = PackedArchive();
  const fs::path temp = fs::path(TheDossier().Root.Path()) / "temp";
  AppContext context;
  context.TempPath = QString::fromStdString(temp.string());
  BenchServices services;
  corvane::bench::ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(temp);
    fs::create_directories(temp);
    state.ResumeTiming();
    QString folder;
    OpenDossierFile(context, services, QString::fromStdString(archive.string()), false, folder);
  }
  state.counters["peak_kib"] = corvane::bench::PeakMemoryKiB();
}

void Unpack_Unzip(benchmark::State& state) {
  const fs::path& archive = PackedArchive();
  const fs::path out = fs::path(TheDossier().Root.Path()) / "peer-out";
  const double cpu = ChildrenCpuMs();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    RunProgram({"unzip", "-q", "-d", out.string(), archive.string()});
  }
  state.counters["child_cpu_ms"] = (ChildrenCpuMs() - cpu) / double(state.iterations());
}

BENCHMARK(Pack_Corvane)->Name("DossierPack200MB/corvane")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Pack_Zip)->Name("DossierPack200MB/zipcli")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Unpack_Corvane)->Name("DossierUnpack200MB/corvane")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Unpack_Unzip)->Name("DossierUnpack200MB/zipcli")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace arv
