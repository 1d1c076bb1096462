#include "platform/system/service_management.h"

#include "base/files.h"
#include "base/json.h"
#include "platform/system/bundle.h"
#include "platform/system/sim_dir.h"

namespace platform::service_management {
namespace {

std::filesystem::path item_file() { return sim_dir() / "login_item.json"; }

void write_item(const base::Json& item) {
  base::files::make_private_dir(sim_dir());
  base::files::write_atomic(item_file(), base::dump(item));
}

void change(Status to) {
  auto item = read_sim_object(item_file());
  if (item.value("unavailable", false))
    throw ServiceManagementError("The operation couldn't be completed. Operation not permitted");
  item["status"] = to == Status::enabled ? "enabled" : "notRegistered";
  // The item names the application by where it was when it registered.
  if (to == Status::enabled) item["path"] = main_bundle_path();
  write_item(item);
}

}  // namespace

AppService AppService::mainAppService() { return AppService(); }

Status AppService::status() const {
  auto item = read_sim_object(item_file());
  if (item.value("unavailable", false)) return Status::notFound;
  return item.value("status", std::string()) == "enabled" ? Status::enabled
                                                          : Status::notRegistered;
}

void AppService::registerAndReturnError() { change(Status::enabled); }
void AppService::unregisterAndReturnError() { change(Status::notRegistered); }

bool available() { return !read_sim_object(item_file()).value("missing", false); }

namespace sim {

void set_login_item_service_missing(bool missing) {
  auto item = read_sim_object(item_file());
  item["missing"] = missing;
  write_item(item);
}

void set_login_item_available(bool available) {
  auto item = read_sim_object(item_file());
  item["unavailable"] = !available;
  write_item(item);
}

}  // namespace sim

}  // namespace platform::service_management
