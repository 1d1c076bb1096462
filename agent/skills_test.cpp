#include "agent/skills.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/files.h"
#include "testing/fixtures/temp_home.h"
#include "testing/zip_file.h"

namespace agent::skills {
namespace {

namespace fs = std::filesystem;

using Entry = ::testing::ZipEntry;
using ::testing::write_zip;

std::string skill_md(const std::string& name, const std::string& description = "Fills forms") {
  return "---\nname: " + name + "\ndescription: " + description + "\n---\n# " + name + "\n";
}

class Skills : public ::testing::Test {
 protected:
  // A skill folder to install from, outside the skills folder.
  fs::path source(const std::string& folder, const std::string& md) {
    const fs::path p = home / "sources" / folder;
    fs::create_directories(p);
    base::files::write_atomic(p / "SKILL.md", md);
    return p;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Skill& s : listed()) out.push_back(s.name + "@" + s.path.filename().string());
    return out;
  }
  std::string add_error(const fs::path& path) {
    try {
      add(path);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(installed)";
  }

  testing::TempHome home;
};

TEST(SkillFrontMatter, ReadsNameAndDescriptionLineByLine) {
  const struct {
    const char* why;
    const char* text;
    std::optional<std::string> name;
    std::optional<std::string> description;
    bool found;
  } cases[] = {
      {"none", "# Just instructions\n", {}, {}, false},
      {"other keys only", "---\nlicense: MIT\nversion: 2\n---\n", {}, {}, false},
      {"never closed", "---\nname: x\n", {}, {}, false},
      {"quoted", "---\nname: 'PDF forms'\ndescription: \"Fill PDFs\"\n---\n", "PDF forms", "Fill PDFs", true},
      {"last repeat wins", "---\nname: one\nname: two\n---\n", "two", {}, true},
      {"white space first, CRLF, blanks", "\n  \n---\r\nname:    Tabs  \r\n---- end\r\nname: late\n",
       "Tabs", {}, true},
      {"a key needs a value", "---\nname:\ndescription: only this\n---\n", {}, "only this", true},
      {"indented keys are other keys", "---\n name: x\n---\n", {}, {}, false},
  };
  for (const auto& c : cases) {
    const auto fm = front_matter(c.text);
    ASSERT_EQ(fm.has_value(), c.found) << c.why;
    if (!fm) continue;
    EXPECT_EQ(fm->name, c.name) << c.why;
    EXPECT_EQ(fm->description, c.description) << c.why;
  }
}

TEST_F(Skills, FoldersWithoutFrontMatterAreNotListed) {
  EXPECT_TRUE(listed().empty()) << "no skills folder yet";
  for (const auto& [folder, md] : std::vector<std::pair<std::string, std::string>>{
           {"b-plain", "# No front matter\n"},
           {"c-other", "---\nlicense: MIT\n---\n"},
           {"a-named", skill_md("Zeta")},
           {"d-described", "---\ndescription: No name\n---\n"},
           {"e-binary", "---\nname: \xff\xfe\n---\n"}}) {
    fs::create_directories(SKILLS_DIR() / folder);
    base::files::write_atomic(SKILLS_DIR() / folder / "SKILL.md", md);
  }
  fs::create_directories(SKILLS_DIR() / "f-empty");
  EXPECT_EQ(names(), (std::vector<std::string>{"Zeta@a-named", "d-described@d-described"}));
  EXPECT_EQ(listed()[1].description, "No name");
}

TEST_F(Skills, AFolderInstallsUnderItsSanitisedName) {
  const fs::path src = source("anything", "---\nname: 'PDF forms'\ndescription: Fill them\n---\n");
  fs::create_directories(src / "reference");
  base::files::write_atomic(src / "reference" / "forms.md", "form text");
  base::files::write_atomic(home / "private.txt", "private");
  fs::create_symlink(home / "private.txt", src / "reference" / "leak.md");
  EXPECT_EQ(add(src), "PDF forms");
  EXPECT_EQ(names(), (std::vector<std::string>{"PDF forms@PDF-forms"}));
  EXPECT_EQ(base::files::read(SKILLS_DIR() / "PDF-forms" / "reference" / "forms.md"), "form text");
  EXPECT_FALSE(fs::exists(fs::symlink_status(SKILLS_DIR() / "PDF-forms" / "reference" / "leak.md")))
      << "a symbolic link is not copied";

  const struct {
    const char* name;
    const char* folder;
  } cases[] = {{"a/b: c", "a-b-c"}, {"..", "skill"}, {"שלום עולם", "שלום-עולם"}, {"-x.y-", "x.y"}};
  for (const auto& c : cases) {
    add(source(std::string("n") + c.folder, skill_md(c.name)));
    EXPECT_TRUE(fs::exists(SKILLS_DIR() / c.folder / "SKILL.md")) << c.name;
  }
}

TEST_F(Skills, ReinstallingReplacesTheFolder) {
  const fs::path src = source("forms", skill_md("Forms"));
  base::files::write_atomic(src / "old.md", "old");
  add(src);
  fs::remove(src / "old.md");
  base::files::write_atomic(src / "new.md", "new");
  add(src);
  EXPECT_FALSE(fs::exists(SKILLS_DIR() / "Forms" / "old.md"));
  EXPECT_TRUE(fs::exists(SKILLS_DIR() / "Forms" / "new.md"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Forms@Forms"}));
}

TEST_F(Skills, ArchivesInstallTheirOneSkillFolder) {
  const fs::path one = home / "one.zip";
  write_zip(one, {{"pdf/", ""}, {"pdf/SKILL.md", skill_md("PDF")}, {"pdf/reference/forms.md", "f"},
                  {"README.txt", "outside the skill"}});
  EXPECT_EQ(add(one), "PDF");
  EXPECT_TRUE(fs::exists(SKILLS_DIR() / "PDF" / "reference" / "forms.md"));
  EXPECT_FALSE(fs::exists(SKILLS_DIR() / "PDF" / "README.txt"));

  const fs::path flat = home / "Flat Skill.skill";
  write_zip(flat, {{"SKILL.md", "---\ndescription: no name\n---\n"}});
  EXPECT_EQ(add(flat), "Flat-Skill") << "named after the archive";

  const fs::path two = home / "two.zip";
  write_zip(two, {{"a/SKILL.md", skill_md("A")}, {"b/SKILL.md", skill_md("B")}});
  EXPECT_EQ(add_error(two), "No SKILL.md with a name and description in it");
  EXPECT_EQ(add_error(home / "sources"), "No SKILL.md with a name and description in it");

  base::files::write_atomic(home / "not.zip", "plain text");
  EXPECT_NE(add_error(home / "not.zip").find("Cannot read the archive not.zip"), std::string::npos);
  EXPECT_EQ(names(), (std::vector<std::string>{"Flat-Skill@Flat-Skill", "PDF@PDF"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(SKILLS_DIR()), fs::directory_iterator()), 2)
      << "nothing is left of the failed installs";
}

TEST_F(Skills, ArchiveEntriesThatLeaveTheSkillRefuseTheWholeArchive) {
  const struct {
    Entry bad;
    const char* said;
  } cases[] = {
      {{"pdf/../../evil.txt", "x"}, "The archive's entry pdf/../../evil.txt leads outside the skill's folder"},
      {{"/etc/evil.txt", "x"}, "The archive's entry /etc/evil.txt leads outside the skill's folder"},
      {{"..\\evil.txt", "x"}, "The archive's entry ..\\evil.txt leads outside the skill's folder"},
      {{"pdf/secret.md", "/etc/passwd", true}, "The archive's entry pdf/secret.md is a symbolic link"},
  };
  for (const auto& c : cases) {
    const fs::path archive = home / "bad.zip";
    write_zip(archive, {{"pdf/SKILL.md", skill_md("PDF")}, c.bad});
    EXPECT_EQ(add_error(archive), std::string(c.said) + ": nothing was installed");
    EXPECT_TRUE(listed().empty()) << c.said;
  }
  EXPECT_FALSE(fs::exists(home / "evil.txt"));
}

TEST_F(Skills, ArchivesPastTheirCapsAreRefusedAsTheyUnpack) {
  std::vector<Entry> many{{"pdf/SKILL.md", skill_md("PDF")}};
  for (std::size_t i = 0; i < ARCHIVE_ENTRIES; ++i) many.push_back({"pdf/f" + std::to_string(i) + ".md", "x"});
  const std::string full_entry(ENTRY_BYTES, '\0');
  const std::string entry_said = "The archive's entry pdf/big.bin unpacks to more than " +
                                 std::to_string(ENTRY_BYTES) + " bytes: nothing was installed";
  const std::string archive_said =
      "The archive unpacks to more than " + std::to_string(ARCHIVE_BYTES) + " bytes: nothing was installed";
  const Entry md{"pdf/SKILL.md", skill_md("PDF")};
  const struct {
    const char* why;
    std::function<std::vector<Entry>()> entries;  // made case by case: some are large
    std::optional<std::uint32_t> claimed;         // the size every entry claims, when it lies
    std::string said;
  } cases[] = {
      {"one entry too many", [&] { return many; }, {}, "The archive holds more than 1000 entries: nothing was installed"},
      {"an entry too large, claiming 10 bytes",
       [&] { return std::vector<Entry>{md, {"pdf/big.bin", full_entry + "!"}}; }, 10, entry_said},
      {"entries too large together, each claiming 10 bytes",
       [&] {
         return std::vector<Entry>{md, {"pdf/a.bin", full_entry}, {"pdf/b.bin", full_entry},
                                   {"pdf/c.bin", full_entry}, {"pdf/d.bin", full_entry}, {"pdf/e.bin", "!"}};
       },
       10, archive_said},
      {"an entry claiming more than the cap", [&] { return std::vector<Entry>{md, {"pdf/big.bin", "small"}}; },
       std::uint32_t(ENTRY_BYTES + 1),
       "The archive's entry pdf/SKILL.md unpacks to more than " + std::to_string(ENTRY_BYTES) +
           " bytes: nothing was installed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const fs::path archive = home / "capped.zip";
    write_zip(archive, c.entries());
    if (c.claimed) ::testing::claim_sizes(archive, *c.claimed);
    EXPECT_EQ(add_error(archive), c.said);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(SKILLS_DIR()), fs::directory_iterator()), 0)
        << "nothing is left of the unpacking";
  }
  // An entry right at its cap installs.
  write_zip(home / "at the cap.zip", {md, {"pdf/big.bin", full_entry}});
  EXPECT_EQ(add(home / "at the cap.zip"), "PDF");
  EXPECT_EQ(fs::file_size(SKILLS_DIR() / "PDF" / "big.bin"), ENTRY_BYTES);
}

// Bytes this process has read from files and pipes so far.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST_F(Skills, ReadingAFileStopsAtItsCut) {
  const fs::path src = source("forms", skill_md("Forms"));
  const std::string text = std::string(30000, 'w') + "\n";
  base::files::write_atomic(src / "huge.txt", text);
  fs::resize_file(src / "huge.txt", 64 << 20);  // the rest a hole, read as zeros
  add(src);
  const std::uint64_t before = bytes_read();
  EXPECT_EQ(read("Forms", "huge.txt"), text.substr(0, READ_ROOM));
  EXPECT_LT(bytes_read() - before, std::uint64_t(1) << 20);
}

TEST_F(Skills, UseGivesTheInstructionsAndTheOtherFiles) {
  const fs::path src = source("forms", skill_md("Forms"));
  fs::create_directories(src / "reference" / "deep");
  for (const char* f : {"reference/forms.md", "reference/deep/SKILL.md", "reference/.DS_Store",
                        ".DS_Store", "scripts.py"})
    base::files::write_atomic(src / f, "x");
  add(src);
  EXPECT_EQ(use("Forms"), skill_md("Forms") +
                              "\n\nIts files (readSkillFile):\nreference/forms.md\nscripts.py");
  EXPECT_EQ(use("Nope"), "No skill named Nope.");

  const std::string long_md = skill_md("Forms") + std::string(30000, 'y');
  base::files::write_atomic(SKILLS_DIR() / "Forms" / "SKILL.md", long_md);
  EXPECT_EQ(use("Forms"), long_md.substr(0, READ_ROOM) +
                              "\n\nIts files (readSkillFile):\nreference/forms.md\nscripts.py");
}

TEST_F(Skills, ReadStaysInsideTheSkill) {
  const fs::path src = source("forms", skill_md("Forms"));
  fs::create_directories(src / "reference");
  base::files::write_atomic(src / "reference" / "forms.md", "form \xff text");
  add(src);
  base::files::write_atomic(home / "secret.txt", "secret");
  fs::create_symlink(home / "secret.txt", SKILLS_DIR() / "Forms" / "out.md");
  fs::create_symlink("reference/forms.md", SKILLS_DIR() / "Forms" / "in.md");
  EXPECT_EQ(read("Forms", "reference/forms.md"), "form \uFFFD text");
  EXPECT_EQ(read("Forms", "in.md"), "form \uFFFD text") << "a link that stays inside is followed";
  for (const std::string& path : std::vector<std::string>{"../../secret.txt", (home / "secret.txt").string(), "out.md",
                                 "reference", "missing.md", "", "/etc/passwd"})
    EXPECT_EQ(read("Forms", path), "No file " + path + " in Forms.") << path;
  EXPECT_EQ(read("Other", "reference/forms.md"), "No skill named Other.");
}

TEST_F(Skills, ToolsOfferTheChosenSkills) {
  add(source("a", skill_md("Alpha", std::string(250, 'd'))));
  add(source("b", skill_md("Beta", "Writes letters")));
  add(source("c", skill_md("Gamma", "Not offered")));
  EXPECT_TRUE(tools({"Delta"}).empty());
  const auto specs = tools({"Beta", "Alpha", "Delta"});
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0]["name"], "useSkill");
  EXPECT_EQ(specs[0]["description"],
            "The user's skills, instructions for a kind of task. Before a task one of them is for, "
            "read its instructions with this, and follow them. Alpha: " +
                std::string(200, 'd') + "; Beta: Writes letters");
  EXPECT_EQ(specs[0]["parameters"],
            base::Json::parse(R"({"type": "object", "properties": {"name": {"type": "string",
              "enum": ["Alpha", "Beta"]}}, "required": ["name"], "additionalProperties": false})"));
  EXPECT_EQ(specs[1]["name"], "readSkillFile");
  EXPECT_EQ(specs[1]["description"], "A file a skill's instructions refer to, by its path in the skill");
  EXPECT_EQ(specs[1]["parameters"]["properties"]["path"]["description"], "Like reference/forms.md");
  EXPECT_EQ(specs[1]["parameters"]["required"], base::Json::parse(R"(["name", "path"])"));
  EXPECT_EQ(listed()[0].description, std::string(250, 'd')) << "listed whole";
}

TEST_F(Skills, SkillsSharingANameAreFoundFirstAndRemovedTogether) {
  for (const char* folder : {"b-second", "a-first"}) {
    fs::create_directories(SKILLS_DIR() / folder);
    base::files::write_atomic(SKILLS_DIR() / folder / "SKILL.md", skill_md("Same") + folder);
  }
  add(source("other", skill_md("Other")));
  EXPECT_EQ(use("Same"), skill_md("Same") + "a-first");
  EXPECT_EQ(read("Same", "SKILL.md"), skill_md("Same") + "a-first");
  remove("Same");
  EXPECT_EQ(names(), (std::vector<std::string>{"Other@Other"}));
  remove("Nobody");
  EXPECT_EQ(names().size(), 1u);
}

}  // namespace
}  // namespace agent::skills
