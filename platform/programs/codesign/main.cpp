// The `codesign` program's stand-in, for the two questions asked of an application bundle:
//   codesign --verify --deep --strict <bundle>   exit 0 when its signature is whole
//   codesign -dv <bundle>                        what the signature says, on standard error
// The signature is the record kept inside the bundle (code_signature.h). Paths under
// /Applications or /Volumes lie under the simulated root (file_manager.h).
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/security/code_signature.h"
#include "platform/system/file_manager.h"
#include "platform/system/system_programs.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::fprintf(stderr, "usage: codesign --verify [--deep] [--strict] <path>\n"
                       "       codesign -d [-v] <path>\n");
  return 1;
}

// The bundle's signature; none, with the reason told, when it is missing or unsigned.
std::optional<platform::BundleSignature> signature_of(const std::string& path,
                                                      const fs::path& bundle) {
  std::error_code ec;
  if (!fs::exists(bundle, ec)) {
    std::fprintf(stderr, "%s: No such file or directory\n", path.c_str());
    return std::nullopt;
  }
  auto signature = platform::bundle_signature(bundle);
  if (!signature) std::fprintf(stderr, "%s: code object is not signed at all\n", path.c_str());
  return signature;
}

int verify(const std::string& path, const fs::path& bundle) {
  const auto signature = signature_of(path, bundle);
  if (!signature) return 1;
  if (!signature->valid) {
    std::fprintf(stderr, "%s: invalid signature (code or signature have been modified)\n",
                 path.c_str());
    return 1;
  }
  return 0;
}

int display(const std::string& path, const fs::path& bundle) {
  const auto signature = signature_of(path, bundle);
  if (!signature) return 1;
  const std::string name = fs::path(path).stem().string();
  std::fprintf(stderr, "Executable=%s/Contents/MacOS/%s\n", path.c_str(), name.c_str());
  std::fprintf(stderr, "Identifier=%s\n", signature->identifier.c_str());
  std::fprintf(stderr, "Format=app bundle with Mach-O universal (x86_64 arm64)\n");
  if (signature->ad_hoc) {
    std::fprintf(stderr, "Signature=adhoc\n");
  } else if (!signature->team.empty()) {
    std::fprintf(stderr, "Authority=Developer ID Application (%s)\n", signature->team.c_str());
  }
  std::fprintf(stderr, "TeamIdentifier=%s\n",
               signature->team.empty() ? "not set" : signature->team.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("codesign", args);
  // As codesign reads them: -d displays (its -v only says more), else -v or --verify verifies.
  bool verify_asked = false, displaying = false;
  std::string path;
  for (const auto& a : args) {
    if (a == "-d" || a == "--display" || a == "-dv" || a == "-dvv" || a == "-dvvv") {
      displaying = true;
    } else if (a == "--verify" || a == "-v" || a == "--verbose") {
      verify_asked = true;
    } else if (a == "--deep" || a == "--strict") {
      continue;
    } else if (a.starts_with("-") || !path.empty()) {
      return usage();
    } else {
      path = a;
    }
  }
  const bool verifying = verify_asked && !displaying;
  if (path.empty() || (!verifying && !displaying)) return usage();
  const fs::path bundle = platform::file_manager::local_path(path);
  return verifying ? verify(path, bundle) : display(path, bundle);
}
