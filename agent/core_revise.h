#pragma once
// The model operation as the core's services carry it: one call of `revise` for the typing
// assistant's suggestions, edits and text window.
#include <string>

#include "base/json.h"
#include "core/services.h"

namespace agent {

std::string core_revise(const std::string& text, const base::Json& settings,
                        const std::string& api_key, const core::ReviseCall& call);

}  // namespace agent
