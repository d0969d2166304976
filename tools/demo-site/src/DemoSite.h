#pragma once

#include <string>

namespace httplib {
class Server;
}

struct DemoSiteOptions {
  // The file served as the client launcher download; empty when there is none.
  std::string clientPath;
};

// Registers every page and API of the demo login site on server, plus the
// one-line-per-request log on stderr and the not-found page.
void InstallDemoSite(httplib::Server& server, const DemoSiteOptions& options);
