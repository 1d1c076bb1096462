#include "agent/disk_access.h"

#include "agent/acting_rules.h"
#include "base/clock.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/settings.h"

namespace agent {

bool ask_disk_access(const OnConfirm& confirm, const std::string& why, bool hebrew) {
  core::Backend& back_end = core::backend();
  if (!back_end.offers(core::Op::full_disk_access) || back_end.application().full_disk_access())
    return true;
  const base::Json settings = core::load_config();
  const double now = base::clock().time();
  const double asked = settings.value("disk_asked", 0.0);
  if (!confirm || now - asked <= DISK_ASKED_EVERY) return false;
  // Noted before asking: a question closed unanswered waits a day like a refused one. Should the
  // note fail, the offer is still made; the failure is logged.
  core::save_config_or_log({{"disk_asked", now}});
  core::ConfirmRequest request;
  request.title = hebrew ? "להפעיל גישה מלאה לדיסק?" : "Turn on Full Disk Access?";
  request.details = why + (hebrew ? " דורש אותה. הגדרות המערכת ייפתחו על גישה מלאה לדיסק: הפעל שם את Orvessa."
                                  : " needs it. System Settings opens on Full Disk Access: turn Orvessa on there.");
  request.button = hebrew ? "פתח את הגדרות המערכת" : "Open System Settings";
  if (allowed(confirm(request))) back_end.application().enable_permission("Full Disk Access");
  return false;
}

}  // namespace agent
