#include <gtest/gtest.h>

#include "base/files.h"
#include "platform/security/code_signature.h"
#include "platform/system/local_ports.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

// The simulated Mac's tables of local server ports and of its programs' entitlements.
class LocalTables : public SimDirTest {};

TEST_F(LocalTables, PortsMoveOnlyWhenTheTableSaysSo) {
  EXPECT_EQ(local_port(1976), 1976);  // no table
  base::files::write_atomic(dir / "ports.json", R"({"1976": 52011, "80": "8080", "443": 70000})");
  EXPECT_EQ(local_port(1976), 52011);
  EXPECT_EQ(local_port(80), 80);    // not a number
  EXPECT_EQ(local_port(443), 443);  // not a port
  EXPECT_EQ(local_port(22), 22);
  base::files::write_atomic(dir / "ports.json", "[1976]");
  EXPECT_EQ(local_port(1976), 1976);
}

TEST_F(LocalTables, ProgramsCarryNoEntitlementUnlessSigned) {
  const char* key = "com.apple.developer.private-cloud-compute";
  EXPECT_EQ(own_entitlement(key), std::nullopt);
  base::files::write_atomic(dir / "entitlements.json", R"({"com.apple.developer.private-cloud-compute": false})");
  EXPECT_EQ(own_entitlement(key), "false");  // present, whatever its value
  EXPECT_EQ(own_entitlement("com.apple.security.app-sandbox"), std::nullopt);
}

}  // namespace
}  // namespace platform
