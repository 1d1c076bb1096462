#pragma once
// The kinds of field the core asks about, decided from the labels a field shows: search
// boxes, boxes for writing a message and boxes where people's names are picked.
#include <string>
#include <string_view>
#include <vector>

namespace mac::detail {

// `label`: the field's description, title and placeholder joined by spaces.
bool _search_label(std::string_view role, std::string_view subrole, std::string_view label);
// `label`: the field's placeholder, description and title joined by spaces and trimmed.
bool _message_label(std::string_view label);
// Whether labels of a field (and of its two nearest ancestors) ask for people's names; `role`
// and `subrole` are the field's own.
bool _names_labels(std::string_view role, std::string_view subrole,
                   const std::vector<std::string>& labels);

// The page hosts of the web clients that pick people: Slack's, with its subdomains, and Google
// Calendar's.
bool _slack_host(std::string_view host);
bool _calendar_host(std::string_view host);

}  // namespace mac::detail
