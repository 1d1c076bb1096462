#include "platform/security/keychain_secret_service.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace platform::keychain::secret_service {
namespace {

// Items carry the schema's name too, so only the program's own generic passwords match.
const SecretSchema* schema() {
  static const SecretSchema made = [] {
    SecretSchema s{};
    s.name = "com.kelbrin.GenericPassword";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &made;
}

struct TableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using Table = std::unique_ptr<GHashTable, TableUnref>;

// The attributes to match or store. The table owns copies of the values: an account given
// as a plain string reaches here as a temporary optional, gone before the table is used.
Table attributes(const std::string& service, const std::optional<std::string>& account) {
  Table t(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
  g_hash_table_insert(t.get(), const_cast<char*>("service"), g_strdup(service.c_str()));
  if (account)
    g_hash_table_insert(t.get(), const_cast<char*>("account"), g_strdup(account->c_str()));
  return t;
}

// Forgets the error: the callers' answers say no more than success or failure, and its
// message may quote what was stored.
bool failed(GError*& error) {
  if (error == nullptr) return false;
  g_clear_error(&error);
  return true;
}

bool exists(const std::string& service, const std::string& account, bool& ok) {
  GError* error = nullptr;
  auto match = attributes(service, account);
  gchar* password = secret_password_lookupv_sync(schema(), match.get(), nullptr, &error);
  ok = !failed(error);
  if (password == nullptr) return false;
  secret_password_free(password);
  return true;
}

Status store(const std::string& service, const std::string& account,
             const std::string& password) {
  GError* error = nullptr;
  auto fields = attributes(service, account);
  gboolean stored = secret_password_storev_sync(schema(), fields.get(), SECRET_COLLECTION_DEFAULT,
                                                service.c_str(), password.c_str(), nullptr,
                                                &error);
  return failed(error) || !stored ? Status::failed : Status::success;
}

}  // namespace

bool available() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  bool has_bus = (address != nullptr && *address != '\0') ||
                 (runtime != nullptr && *runtime != '\0' &&
                  std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec));
  if (!has_bus) return false;  // never let GLib try to launch a bus of its own
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // libsecret shares this connection; the session bus going away must not end the program.
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

Status add(const GenericPassword& item) {
  bool ok = true;
  if (exists(item.service, item.account, ok)) return Status::duplicate;
  if (!ok) return Status::failed;
  return store(item.service, item.account, item.password);
}

Status update(const std::string& service, const std::string& account,
              const std::string& password) {
  bool ok = true;
  if (!exists(service, account, ok)) return ok ? Status::not_found : Status::failed;
  return store(service, account, password);
}

std::optional<GenericPassword> find(const std::string& service,
                                    const std::optional<std::string>& account) {
  GError* error = nullptr;
  auto match = attributes(service, account);
  GList* items = secret_password_searchv_sync(
      schema(), match.get(), static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS |
                                                            SECRET_SEARCH_UNLOCK),
      nullptr, &error);
  if (failed(error) || items == nullptr) {
    g_list_free_full(items, g_object_unref);
    return std::nullopt;
  }
  auto* first = static_cast<SecretRetrievable*>(items->data);
  std::optional<GenericPassword> found;
  SecretValue* value = secret_retrievable_retrieve_secret_sync(first, nullptr, &error);
  if (!failed(error) && value != nullptr) {
    GHashTable* fields = secret_retrievable_get_attributes(first);
    auto field = [&](const char* name) {
      auto* text = static_cast<const char*>(g_hash_table_lookup(fields, name));
      return std::string(text ? text : "");
    };
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    found = GenericPassword{field("service"), field("account"), std::string(bytes, length)};
    g_hash_table_unref(fields);
  }
  if (value != nullptr) secret_value_unref(value);
  g_list_free_full(items, g_object_unref);
  return found;
}

Status remove(const std::string& service, const std::optional<std::string>& account) {
  GError* error = nullptr;
  auto match = attributes(service, account);
  gboolean removed = secret_password_clearv_sync(schema(), match.get(), nullptr, &error);
  if (failed(error)) return Status::failed;
  return removed ? Status::success : Status::not_found;
}

}  // namespace platform::keychain::secret_service
