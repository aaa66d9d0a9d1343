#include "engine/storage/engine_server.h"

#include "engine/storage/text_utils.h"

namespace corvane {

std::string TServerSettings::DefaultConfigFileName() { return ForceFileExt("cvsrvr", "", ".scf"); }

}  // namespace corvane
