#pragma once
// Zip archives written for tests: files, folders (a name ending in "/") and symbolic links,
// and archives that lie about their entries' sizes.
#include <zip.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing {

struct ZipEntry {
  std::string name;
  std::string content;
  bool link = false;  // content is the link's target
};

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  for (const ZipEntry& e : entries) {
    if (e.name.back() == '/') {
      zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    zip_source_t* source = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
    const zip_int64_t i = zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(i, 0) << e.name;
    if (e.link)
      zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// Rewrites the unpacked size every entry of the archive records, in its local header and in
// the central directory, to `claimed`: an archive that lies about what it unpacks to. The
// entries' data, compressed sizes and checksums stay as they were.
inline void claim_sizes(const std::filesystem::path& path, std::uint32_t claimed) {
  std::ifstream in(path, std::ios::binary);
  std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  auto u16 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(zip[at])) | std::uint32_t(std::uint8_t(zip[at + 1])) << 8;
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = char((v >> (8 * i)) & 0xff);
  };
  const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos) << "no end of central directory in " << path;
  std::size_t at = u32(end + 16);  // the central directory's offset
  for (std::uint32_t i = 0, count = u16(end + 10); i < count; ++i) {
    ASSERT_EQ(u32(at), 0x02014b50u) << "a central directory record";
    put32(at + 24, claimed);
    put32(u32(at + 42) + 22, claimed);  // the entry's local header
    at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(zip.data(), std::streamsize(zip.size()));
  ASSERT_TRUE(out.good());
}

}  // namespace testing
