#pragma once
// The notes and documents the user changed lately, for the memory's indexing of sources:
// Notes' notes through its script, and the documents Spotlight finds in the home folder.
#include <filesystem>
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace mac {

inline constexpr double NOTES_TIMEOUT = 120;     // seconds
inline constexpr double SPOTLIGHT_TIMEOUT = 60;  // seconds
inline constexpr std::uintmax_t DOCUMENT_BYTES = 20000000;  // a file this large or larger is skipped
inline constexpr std::size_t DOCUMENTS_PER_FOLDER = 3;
inline constexpr std::size_t DOCUMENT_CHARACTERS = 100000;

// The notes changed in the last `days` (no password-protected one), then at most `count`
// documents changed since the start of the day `days` - 1 days ago, newest first and at most 3
// of one folder. A failure of the Notes script is logged ("Reading Notes failed: ...") and the
// documents are still read; a Spotlight search past its time-out throws std::runtime_error.
std::vector<core::DocumentRow> recent_documents(int days = 2, int count = 40);

namespace detail {

extern const char* const _NOTES_SCRIPT;
extern const char* const _DOCUMENTS;  // the Spotlight term of the documents looked for

// A path worth reading as a document: under the home folder, in no hidden folder nor a folder
// of tools' output (node_modules, build, ...), and outside ~/Library except its cloud folders.
bool _kept_path(const std::filesystem::path& path);

}  // namespace detail
}  // namespace mac
