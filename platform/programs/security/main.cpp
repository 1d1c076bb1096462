// The `security` program's stand-in: generic passwords of the login keychain, on the same
// store as the program's own keychain calls.
//   security find-generic-password [-a account] [-s service] [-w]
//   security delete-generic-password [-a account] [-s service]
//   security add-generic-password [-a account] [-s service] [-U] -w
// A password is only ever read from standard input (`-w` last, without a value): one given on
// the command line, where every process can read it, is refused.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/security/keychain.h"
#include "platform/system/system_programs.h"

namespace {

namespace keychain = platform::keychain;

constexpr int NOT_FOUND = 44;  // errSecItemNotFound as the program reports it
constexpr int DUPLICATE = 45;  // errSecDuplicateItem

struct Options {
  std::optional<std::string> account;
  std::optional<std::string> service;
  bool print_password = false;  // -w on a find
  bool password_from_stdin = false;
  bool update = false;
};

int usage(const std::string& why) {
  std::fprintf(stderr, "security: %s\n", why.c_str());
  return 2;
}

// Parses the options after the command; nullopt after printing why they were refused.
std::optional<Options> parse(const std::vector<std::string>& args, bool adding) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    if ((a == "-a" || a == "-s") && has_value) {
      (a == "-a" ? o.account : o.service) = args[++i];
    } else if (a == "-w" && adding) {
      if (has_value) {
        usage("a password is read from standard input, never taken from the command line");
        return std::nullopt;
      }
      o.password_from_stdin = true;
    } else if (a == "-w") {
      o.print_password = true;
    } else if (a == "-U" && adding) {
      o.update = true;
    } else {
      usage("unknown or incomplete option " + a);
      return std::nullopt;
    }
  }
  return o;
}

void print_item(const keychain::GenericPassword& item) {
  std::printf("keychain: \"login.keychain-db\"\nclass: \"genp\"\nattributes:\n"
              "    \"acct\"<blob>=\"%s\"\n    \"svce\"<blob>=\"%s\"\n",
              item.account.c_str(), item.service.c_str());
}

int not_found(const char* call) {
  std::fprintf(stderr,
               "security: %s: The specified item could not be found in the keychain.\n", call);
  return NOT_FOUND;
}

int find(const Options& o) {
  auto item = keychain::find(o.service.value_or(""), o.account);
  if (!item) return not_found("SecKeychainSearchCopyNext");
  if (o.print_password)
    std::printf("%s\n", item->password.c_str());
  else
    print_item(*item);
  return 0;
}

int remove(const Options& o) {
  // The program deletes one item: the first that matches.
  auto item = keychain::find(o.service.value_or(""), o.account);
  if (!item) return not_found("SecKeychainSearchCopyNext");
  if (keychain::remove(item->service, item->account) != keychain::Status::success)
    return not_found("SecKeychainItemDelete");
  print_item(*item);
  std::printf("password has been deleted.\n");
  return 0;
}

int add(const Options& o) {
  if (!o.password_from_stdin) return usage("add-generic-password needs -w, the password on standard input");
  std::string password;
  std::getline(std::cin, password);
  keychain::GenericPassword item{o.service.value_or(""), o.account.value_or(""), password};
  keychain::Status status = keychain::add(item);
  if (status == keychain::Status::duplicate && o.update)
    status = keychain::update(item.service, item.account, item.password);
  switch (status) {
    case keychain::Status::success:
      return 0;
    case keychain::Status::duplicate:
      std::fprintf(stderr,
                   "security: SecKeychainItemCreateFromContent (<default>): The specified item "
                   "already exists in the keychain.\n");
      return DUPLICATE;
    default:
      std::fprintf(stderr, "security: SecKeychainItemCreateFromContent (<default>): The "
                           "keychain could not be written.\n");
      return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("security", args);
  if (args.empty()) return usage("a command is needed");
  const std::string command = args.front();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  bool adding = command == "add-generic-password";
  if (!adding && command != "find-generic-password" && command != "delete-generic-password")
    return usage("unknown command " + command);
  auto options = parse(rest, adding);
  if (!options) return 2;
  if (adding) return add(*options);
  if (command == "find-generic-password") return find(*options);
  return remove(*options);
}
