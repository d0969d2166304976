#pragma once

#include <webkit2/webkit2.h>

#include <string>

// A web context whose sites keep their cookies and storage in dataDirectory
// from run to run, and their cache in cacheDirectory (in dataDirectory when
// that is empty). Without a data directory, the context keeps everything in
// memory and writes nothing.
WebKitWebContext* NewSiteContext(const std::string& dataDirectory, const std::string& cacheDirectory);
