#include "browser/webkit/SiteContext.h"

WebKitWebContext* NewSiteContext(const std::string& dataDirectory, const std::string& cacheDirectory) {
  if (dataDirectory.empty()) return webkit_web_context_new_ephemeral();
  // Both directories are named, so that WebKit falls back on none of its own
  // under the user's cache folder.
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", dataDirectory.c_str(), "base-cache-directory",
                                      cacheDirectory.empty() ? dataDirectory.c_str() : cacheDirectory.c_str(),
                                      nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // Local storage follows the data directory by itself; cookies are kept in
  // memory unless given a file.
  const std::string cookies = dataDirectory + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}
