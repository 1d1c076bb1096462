#pragma once
// The tool readPage: a web page's text for the model, part by part, never from the machine
// itself or a private network.
#include <functional>
#include <memory>
#include <string_view>

#include "base/http.h"
#include "vimbry/tools.h"

namespace vimbry::places {

// Whether the address may be read, judged from its text and, for a host written as an address,
// the machine's own addresses: http or https, a host with a dot that is not the machine's own
// name, a private network's leading numbers or an address a connection would refuse.
bool allowed(std::string_view url);

// How readPage's requests travel: the HTTPS client, each request marked to refuse a local or
// private peer. A C++ test alone replaces it, to let its loopback fixture answer addresses
// that allowed() accepts; no flag, variable or file of the program reaches it. An empty
// function puts the HTTPS client back.
using PageTransport = std::function<base::HttpResponse(const base::HttpRequest&)>;
void setPageTransport(PageTransport transport);

std::shared_ptr<Tool> makeReadPage();

}  // namespace vimbry::places
