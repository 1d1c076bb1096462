#pragma once
// The prompt server (--serve): one-off prompts, one a line, on a model loaded once.
namespace vimbry {

// Answers JSON-string lines until input ends. Prompts never see each other: each gets a
// fresh session with no tools and no instructions.
void serve();

}  // namespace vimbry
