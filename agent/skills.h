#pragma once
// The user's skills: folders of instructions for a kind of task (a SKILL.md whose front
// matter names the skill and says what it is for, plus the forms, references and scripts it
// mentions), kept in ~/.kelbrin_skills and handed to the model as text through two tools.
// Nothing here runs anything a skill holds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace agent::skills {

std::filesystem::path SKILLS_DIR();  // ~/.kelbrin_skills
inline constexpr std::size_t READ_ROOM = 20000;
// What a skill's archive may unpack to: entries, bytes of one entry, bytes of them all.
inline constexpr std::size_t ARCHIVE_ENTRIES = 1000;
inline constexpr std::uint64_t ENTRY_BYTES = 16 << 20;
inline constexpr std::uint64_t ARCHIVE_BYTES = 64 << 20;

struct FrontMatter {
  std::optional<std::string> name;
  std::optional<std::string> description;
};

// The front matter of a SKILL.md's text: a first line "---" (after optional white space), then
// lines up to one that begins with "---"; "name:" and "description:" lines give the values (the
// last of a repeated key wins, quote marks stripped from both ends). None without such a block
// or when it holds neither key.
std::optional<FrontMatter> front_matter(std::string_view text);

struct Skill {
  std::string name;         // the front matter's, else the folder's name
  std::string description;  // the front matter's, else empty
  std::filesystem::path path;
};

// The installed skills, in the code-point order of their folder names.
std::vector<Skill> listed();

// Installs from a folder, or from a file read as a zip archive, replacing an installed folder
// of the same name; returns the name the skill is listed under. Throws std::invalid_argument
// "No SKILL.md with a name and description in it" when there is no skill there, and for an
// archive entry that would land outside the skill (a ".." step, an absolute name, a symbolic
// link), naming it, and for an archive past ARCHIVE_ENTRIES, ENTRY_BYTES or ARCHIVE_BYTES;
// errors of reading the archive or copying pass on. Nothing is installed
// when it throws. Symbolic links of a folder are not copied.
std::string add(const std::filesystem::path& path);

// Deletes the folder of every installed skill with that name.
void remove(const std::string& name);

// The tool definitions useSkill and readSkillFile for the installed skills among `names`, or
// none when no such skill is installed.
std::vector<base::Json> tools(const std::vector<std::string>& names);

// The skill's instructions and the paths of its other files.
std::string use(const std::string& name);

// The text of one file inside the skill's folder.
std::string read(const std::string& name, const std::string& path);

}  // namespace agent::skills
