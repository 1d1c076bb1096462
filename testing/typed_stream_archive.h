#pragma once
// Typed-stream archives made byte by byte, as Foundation's archiver writes an attributed
// string (the styled body Messages keeps beside a text), for the readers' tests.
#include <cstdint>
#include <string_view>
#include <vector>

namespace testing {

// A length or number the way the archive writes it: one signed byte when it fits, else a tag
// and two or four bytes, low byte first.
inline void put_number(std::vector<unsigned char>& out, std::int64_t n) {
  if (n >= -110 && n < 128) {
    out.push_back(static_cast<unsigned char>(n));
    return;
  }
  int width = (n >= -32768 && n < 32768) ? 2 : 4;
  out.push_back(width == 2 ? 0x81 : 0x82);
  for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(n >> (8 * i)));
}

inline void put_new_string(std::vector<unsigned char>& out, std::string_view text) {
  out.push_back(0x84);
  put_number(out, static_cast<std::int64_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The archive of an attributed string holding `text` with one attribute run: the header, the
// attributed string's class chain, its characters as a string object, then the run. With
// `mutable_forms`, the mutable classes, each with its superclass chain.
inline std::vector<unsigned char> archived_attributed_string(std::string_view text,
                                                             bool mutable_forms = false) {
  std::vector<unsigned char> out{0x04};
  put_number(out, 11);
  for (char c : std::string_view("streamtyped")) out.push_back(static_cast<unsigned char>(c));
  for (unsigned char c : {0x81, 0xe8, 0x03}) out.push_back(c);  // system version 1000
  put_new_string(out, "@");       // shared strings: 0 "@"
  out.push_back(0x84);            // objects: 0 the attributed string
  out.push_back(0x84);            // its class, new
  if (mutable_forms) {
    put_new_string(out, "NSMutableAttributedString");
    out.push_back(0x00);
    out.push_back(0x84);          // its superclass, new
  }
  put_new_string(out, "NSAttributedString");
  out.push_back(0x00);
  out.push_back(0x84);
  put_new_string(out, "NSObject");
  out.push_back(0x00);
  out.push_back(0x85);            // NSObject has no superclass
  out.push_back(0x92);            // the value's type: "@" again, by reference
  out.push_back(0x84);            // the string object
  out.push_back(0x84);
  put_new_string(out, mutable_forms ? "NSMutableString" : "NSString");
  out.push_back(0x01);
  if (mutable_forms) {
    out.push_back(0x84);          // NSMutableString's superclass NSString, new too
    put_new_string(out, "NSString");
    out.push_back(0x01);
  }
  out.push_back(mutable_forms ? 0x95 : 0x94);  // then NSObject, by reference
  put_new_string(out, "+");
  put_number(out, static_cast<std::int64_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x86);
  put_new_string(out, "iI");
  out.push_back(0x01);
  put_number(out, static_cast<std::int64_t>(text.size()));
  out.push_back(0x86);
  return out;
}

}  // namespace testing
