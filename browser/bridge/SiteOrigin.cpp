/*
 * Parses an address with GLib's GUri and reduces it to a lower-case scheme and host and a port.
 * Addresses with an embedded NUL, that fail to parse or that have no host give nothing.
 */
#include "browser/bridge/SiteOrigin.h"

#include <glib.h>

#include <memory>

namespace {

// Deleters so the parsed URI and any parse error are freed on every return.
struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

std::string LowerAscii(const char* text) {
  std::string lower(text);
  for (char& c : lower) c = g_ascii_tolower(c);
  return lower;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return 0;
}

}  // namespace

std::optional<SiteOrigin> SiteOrigin::Of(std::string_view address) {
  // GLib reads up to the first NUL; an address with one inside would be judged by its front alone.
  const std::string text(address);
  if (text.find('\0') != std::string::npos) return std::nullopt;

  GError* rawError = nullptr;
  const std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &rawError));
  const std::unique_ptr<GError, ErrorFree> error(rawError);
  if (!uri) return std::nullopt;

  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if (!scheme || !host || !*host) return std::nullopt;

  SiteOrigin origin;
  origin.scheme = LowerAscii(scheme);
  origin.host = LowerAscii(host);
  const int port = g_uri_get_port(uri.get());
  origin.port = port >= 0 ? port : DefaultPort(origin.scheme);
  return origin;
}
