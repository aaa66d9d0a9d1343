// Reads fuzzed bytes as a dossier archive and extracts it into a scratch
// working folder, flat and with paths restored: nothing may crash, and
// nothing may appear beside the working folder. The same bytes, taken as
// one entry name, go through the name rules, whose accepted parts must be
// plain names.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/store/dossier_archive.h"

namespace {

const std::string& Scratch() {
  static const std::string root = [] {
    char pattern[] = "/tmp/arv-archive-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return root;
}

void CheckNameRules(const std::string& Name) {
  for (bool restore : {false, true}) {
    const arv::EntryTarget target = arv::ResolveEntryName(Name, restore, false);
    if (target.What == arv::EntryTarget::Refused) continue;
    if (!restore && target.Parts.size() > 1) std::abort();
    for (const std::string& part : target.Parts)
      if (part.empty() || part == "." || part == ".." || part.find_first_of("/\\") != std::string::npos) std::abort();
  }
}

// Only the working folder "w" may exist in the scratch folder.
void CheckScratchHoldsOnlyTheFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(Scratch()))
    if (entry.path().filename() != "w") {
      std::fprintf(stderr, "written outside the working folder: %s\n", entry.path().c_str());
      std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckNameRules(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512)));

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (source == nullptr) return 0;
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source);
    return 0;
  }
  const std::string work = Scratch() + "/w";
  for (bool restore : {false, true}) {
    std::filesystem::remove_all(work);
    std::filesystem::create_directory(work);
    const int folder = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) std::abort();
    try {
      arv::ExtractEntries(archive, folder, restore, "fuzz.KQ7", [](int) {});
    } catch (const std::exception&) {
    }
    close(folder);
    CheckScratchHoldsOnlyTheFolder();
  }
  zip_discard(archive);
  std::filesystem::remove_all(work);
  return 0;
}
