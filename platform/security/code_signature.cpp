#include "platform/security/code_signature.h"

#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

std::filesystem::path record_of(const std::filesystem::path& bundle) {
  return bundle / "Contents" / "_CodeSignature" / "signature.json";
}

}  // namespace

std::optional<std::string> own_entitlement(std::string_view key) {
  const base::Json signature = read_sim_object(sim_dir() / "entitlements.json");
  auto it = signature.find(std::string(key));
  if (it == signature.end()) return std::nullopt;
  return base::dump(*it, {.compact = true, .ensure_ascii = false});
}

std::optional<BundleSignature> bundle_signature(const std::filesystem::path& bundle) {
  const auto text = base::files::read(record_of(bundle));
  if (!text) return std::nullopt;
  const auto record = base::try_parse_json(*text);
  if (!record || !record->is_object()) return BundleSignature{.valid = false};
  // Whoever made the bundle wrote the record: a value of another type than the signer writes
  // is a record that was tampered with.
  auto is = [&](const char* key, bool (base::Json::*type)() const noexcept) {
    auto it = record->find(key);
    return it == record->end() || ((*it).*type)();
  };
  if (!is("valid", &base::Json::is_boolean) || !is("ad_hoc", &base::Json::is_boolean) ||
      !is("team", &base::Json::is_string) || !is("identifier", &base::Json::is_string))
    return BundleSignature{.valid = false};
  BundleSignature signature;
  signature.valid = record->value("valid", false);
  signature.team = record->value("team", std::string());
  signature.ad_hoc = record->value("ad_hoc", false);
  signature.identifier = record->value("identifier", signature.identifier);
  return signature;
}

namespace sim {

void sign_bundle(const std::filesystem::path& bundle, const BundleSignature& signature) {
  base::Json record{{"valid", signature.valid},
                    {"ad_hoc", signature.ad_hoc},
                    {"identifier", signature.identifier}};
  if (!signature.team.empty()) record["team"] = signature.team;
  std::filesystem::create_directories(record_of(bundle).parent_path());
  base::files::write_atomic(record_of(bundle), base::dump(record));
}

}  // namespace sim

}  // namespace platform
