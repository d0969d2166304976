// The launcher's extension of the web process. WebKit loads it into every web
// process of the launcher's browser; it defines window.external in the
// documents of the login site, in the top frame and in frames.
#include <webkit2/webkit-web-extension.h>

#include "browser/webkit/extension/ExternalBridge.h"

namespace {

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer data) {
  auto* bridge = static_cast<ExternalBridge*>(data);
  // Documents of any other origin, third-party frames included, never see it.
  if (!bridge->Admits(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  bridge->DefineIn(context);
  g_object_unref(context);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* data) {
  const gchar* socketPath = nullptr;
  const gchar* secret = nullptr;
  const gchar* origin = nullptr;
  auto* variant = const_cast<GVariant*>(data);
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("(sss)"))) return;
  g_variant_get(variant, "(&s&s&s)", &socketPath, &secret, &origin);
  // One bridge for the web process's life: the process ends with its pages.
  static ExternalBridge bridge(socketPath, secret, SiteOrigin::Of(origin));
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                   &bridge);
}
