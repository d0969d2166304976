#pragma once

#include <optional>
#include <string>
#include <string_view>

// The origin of a web address: scheme, host and port, the part that decides
// which pages may use window.external. Scheme and host are compared without
// case; a missing port is the scheme's default one.
struct SiteOrigin {
  std::string scheme;
  std::string host;
  int port = 0;

  // Nothing for addresses without a host (about:blank, data:, file:) or that cannot be parsed.
  static std::optional<SiteOrigin> Of(std::string_view address);

  bool operator==(const SiteOrigin&) const = default;
};
