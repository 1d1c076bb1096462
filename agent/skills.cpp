#include "agent/skills.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "base/files.h"
#include "base/text.h"

namespace agent::skills {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr std::string_view NO_SKILL = "No SKILL.md with a name and description in it";
constexpr std::string_view USE_SKILL_SAID =
    "The user's skills, instructions for a kind of task. Before a task one of them is for, read "
    "its instructions with this, and follow them. ";
constexpr std::string_view READ_FILE_SAID =
    "A file a skill's instructions refer to, by its path in the skill";
constexpr std::size_t MENU_ROOM = 200;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

std::optional<std::string> value_after(std::string_view line, std::string_view key) {
  if (line.substr(0, key.size()) != key) return std::nullopt;
  std::string value = text::strip(line.substr(key.size()));
  value = text::strip_chars(value, "'\"");
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<FrontMatter> skill_front_matter(const fs::path& folder) {
  auto content = base::files::read(folder / "SKILL.md");
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  return front_matter(*content);
}

// The folder holding SKILL.md: the folder itself, else its only subfolder that holds one.
std::optional<fs::path> _skill_root(const fs::path& folder) {
  if (is_file(folder / "SKILL.md")) return folder;
  std::optional<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code e;
    if (entry.symlink_status(e).type() != fs::file_type::directory || !is_file(entry.path() / "SKILL.md"))
      continue;
    if (found) return std::nullopt;
    found = entry.path();
  }
  return found;
}

std::string folder_name(std::string_view name) {
  std::u32string out;
  bool in_run = false;
  for (char32_t c : text::to_u32(name)) {
    const bool kept = text::is_alnum(c) || c == U'_' || c == U'.' || c == U'-';
    if (!kept && !in_run) out += U'-';
    if (kept) out += c;
    in_run = !kept;
  }
  std::string cut = text::strip_chars(text::from_u32(out), "-.");
  return cut.empty() ? "skill" : cut;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::invalid_argument entry_too_large(const std::string& name) {
  return std::invalid_argument(fmt::format("The archive's entry {} unpacks to more than {} bytes: nothing was installed",
                                           name, ENTRY_BYTES));
}
std::invalid_argument archive_too_large() {
  return std::invalid_argument(
      fmt::format("The archive unpacks to more than {} bytes: nothing was installed", ARCHIVE_BYTES));
}

// Unpacks the archive into `into`. Every entry must stay inside it, and the archive within
// the caps on entries and bytes: one that would not is refused before anything is written as
// far as its own record tells. The sizes it records may lie, so the bytes are counted again as
// they come out, and unpacking stops at a cap.
void unzip(const fs::path& archive, const fs::path& into) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(archive.c_str(), ZIP_RDONLY, &error));
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string message = "Cannot read the archive " + archive.filename().string() + ": " +
                          zip_error_strerror(&e);
    zip_error_fini(&e);
    throw std::runtime_error(message);
  }
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count > static_cast<zip_int64_t>(ARCHIVE_ENTRIES))
    throw std::invalid_argument(
        fmt::format("The archive holds more than {} entries: nothing was installed", ARCHIVE_ENTRIES));
  std::uint64_t claimed = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(z.get(), static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    const bool link = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
    bool climbs = name.empty() || name[0] == '/' || name[0] == '\\';
    for (const std::string& step : text::split(text::replace_all(name, "\\", "/"), "/"))
      climbs = climbs || step == "..";
    if (link || climbs)
      throw std::invalid_argument("The archive's entry " + name +
                                  (link ? " is a symbolic link" : " leads outside the skill's folder") +
                                  ": nothing was installed");
    zip_stat_t stat;
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
      if (stat.size > ENTRY_BYTES) throw entry_too_large(name);
      claimed += stat.size;
      if (claimed > ARCHIVE_BYTES) throw archive_too_large();
    }
  }
  std::uint64_t unpacked = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string name = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    const fs::path target = into / name;
    if (name.back() == '/') {
      fs::create_directories(target);
      continue;
    }
    fs::create_directories(target.parent_path());
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file) throw std::runtime_error("Cannot read " + name + " in the archive: " + zip_strerror(z.get()));
    base::files::AtomicWriter out(target, 0644);
    std::uint64_t entry = 0;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(file.get(), buf, sizeof buf)) > 0) {
      entry += static_cast<std::uint64_t>(n);
      unpacked += static_cast<std::uint64_t>(n);
      if (entry > ENTRY_BYTES) throw entry_too_large(name);
      if (unpacked > ARCHIVE_BYTES) throw archive_too_large();
      out.write(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    if (n < 0) throw std::runtime_error("Cannot read " + name + " in the archive");
    out.commit();
  }
}

std::optional<Skill> first_named(const std::string& name) {
  for (Skill& skill : listed())
    if (skill.name == name) return std::move(skill);
  return std::nullopt;
}

// The first READ_ROOM characters of a file. A character takes four bytes at most and an
// undecodable byte becomes one, so no more than four times as many bytes are read.
std::string file_text(const fs::path& p) {
  auto content = base::files::read_head(p, 4 * READ_ROOM);
  return text::slice(text::valid_utf8(content.value_or("")), 0, static_cast<long>(READ_ROOM));
}

}  // namespace

fs::path SKILLS_DIR() { return base::files::home() / ".kelbrin_skills"; }

std::optional<FrontMatter> front_matter(std::string_view content) {
  std::vector<std::string> lines = text::split(text::lstrip(content), "\n");
  if (lines.empty() || text::rstrip(lines[0]) != "---") return std::nullopt;
  FrontMatter fm;
  bool closed = false;
  for (std::size_t i = 1; i < lines.size() && !closed; ++i) {
    const std::string line = text::rstrip(lines[i]);
    if (line.rfind("---", 0) == 0) {
      closed = true;
    } else if (auto v = value_after(line, "name:")) {
      fm.name = v;
    } else if (auto d = value_after(line, "description:")) {
      fm.description = d;
    }
  }
  if (!closed || (!fm.name && !fm.description)) return std::nullopt;
  return fm;
}

std::vector<Skill> listed() {
  std::vector<fs::path> folders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(SKILLS_DIR(), ec))
    // A name with a leading dot is an install still being copied.
    if (entry.path().filename().string()[0] != '.') folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end(),
            [](const fs::path& a, const fs::path& b) {
              return text::to_u32(a.filename().string()) < text::to_u32(b.filename().string());
            });
  std::vector<Skill> out;
  for (const fs::path& folder : folders)
    if (auto fm = skill_front_matter(folder))
      out.push_back({fm->name.value_or(folder.filename().string()), fm->description.value_or(""),
                     folder});
  return out;
}

std::string add(const fs::path& path) {
  base::files::make_private_dir(SKILLS_DIR());
  // Copied into a hidden folder first, then moved into place: a failure installs nothing.
  const fs::path staging = base::files::create_private_temp_dir(SKILLS_DIR(), ".adding-");
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{staging};

  fs::path look_in = path;
  std::string own_name = path.filename().string();
  if (is_file(path)) {
    look_in = staging / "archive";
    fs::create_directories(look_in);
    unzip(path, look_in);
    own_name = path.stem().string();
  }
  const auto root = _skill_root(look_in);
  const auto fm = root ? skill_front_matter(*root) : std::nullopt;
  if (!fm) throw std::invalid_argument(std::string(NO_SKILL));
  if (*root != look_in) own_name = root->filename().string();

  const std::string folder = folder_name(fm->name.value_or(own_name));
  const fs::path copy = staging / "skill";
  fs::copy(*root, copy, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
  const fs::path installed = SKILLS_DIR() / folder;
  std::error_code ec;
  fs::remove_all(installed, ec);
  fs::rename(copy, installed);
  return fm->name.value_or(folder);
}

void remove(const std::string& name) {
  for (const Skill& skill : listed()) {
    if (skill.name != name) continue;
    std::error_code ec;
    fs::remove_all(skill.path, ec);
  }
}

std::vector<base::Json> tools(const std::vector<std::string>& names) {
  std::vector<std::string> menu;
  base::Json offered = base::Json::array();
  for (const Skill& skill : listed()) {
    if (std::find(names.begin(), names.end(), skill.name) == names.end()) continue;
    menu.push_back(skill.name + ": " + text::slice(skill.description, 0, static_cast<long>(MENU_ROOM)));
    if (std::find(offered.begin(), offered.end(), skill.name) == offered.end())
      offered.push_back(skill.name);
  }
  if (menu.empty()) return {};
  const base::Json name_arg = {{"type", "string"}, {"enum", offered}};
  base::Json use_skill = {
      {"name", "useSkill"},
      {"description", std::string(USE_SKILL_SAID) + text::join(menu, "; ")},
      {"parameters",
       {{"type", "object"},
        {"properties", {{"name", name_arg}}},
        {"required", base::Json::array({"name"})},
        {"additionalProperties", false}}}};
  base::Json read_file = {
      {"name", "readSkillFile"},
      {"description", READ_FILE_SAID},
      {"parameters",
       {{"type", "object"},
        {"properties",
         {{"name", name_arg},
          {"path", {{"type", "string"}, {"description", "Like reference/forms.md"}}}}},
        {"required", base::Json::array({"name", "path"})},
        {"additionalProperties", false}}}};
  return {use_skill, read_file};
}

std::string use(const std::string& name) {
  const auto skill = first_named(name);
  if (!skill) return "No skill named " + name + ".";
  std::string out = file_text(skill->path / "SKILL.md");
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(skill->path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string file = it->path().filename().string();
    std::error_code e;
    if (!it->is_regular_file(e) || file == "SKILL.md" || file[0] == '.') continue;
    files.push_back(it->path().lexically_relative(skill->path).string());
  }
  std::sort(files.begin(), files.end());
  if (!files.empty()) out += "\n\nIts files (readSkillFile):\n" + text::join(files, "\n");
  return out;
}

std::string read(const std::string& name, const std::string& path) {
  const auto skill = first_named(name);
  if (!skill) return "No skill named " + name + ".";
  const std::string none = "No file " + path + " in " + name + ".";
  std::error_code ec;
  const fs::path folder = fs::canonical(skill->path, ec);
  if (ec) return none;
  const fs::path file = fs::weakly_canonical(folder / path, ec);
  if (ec) return none;
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  if (f != folder.end() || file == folder || !fs::is_regular_file(file, ec)) return none;
  return file_text(file);
}

}  // namespace agent::skills
