#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>

#include "browser/bridge/BridgeSession.h"
#include "browser/bridge/SiteOrigin.h"

// window.external inside the web process: an object whose every property
// read and method call is a request to the launcher, which owns the real
// object and answers once the call has run there. Page script waits for the
// answer, as it waits for any call of its own. Only documents of the login
// site's origin get the object. A read or call that the launcher refused,
// or that got no answer, throws an exception in page script: the script
// must not take it for one that gave no value.
class ExternalBridge {
 public:
  // secret admits the connections to the launcher's socket (BridgeSecret.h).
  ExternalBridge(std::string socketPath, std::string secret, std::optional<SiteOrigin> allowedOrigin);

  // Whether documents at this address may see window.external.
  bool Admits(const char* address) const;
  // Defines window.external on the global object of the context.
  void DefineIn(JSCContext* context);

  // What page script sees when it reads `name`: nullptr lets the engine look
  // the name up as usual (undefined, or the object's own prototype members),
  // or goes with an exception thrown in context.
  JSCValue* Read(JSCContext* context, const char* name);
  // Calls the member `dispid` with the script's arguments.
  JSCValue* Call(JSCContext* context, std::int32_t dispid, GPtrArray* arguments);

 private:
  BridgeSession::Outcome Exchange(const bridge::Request& request);

  std::optional<SiteOrigin> m_allowedOrigin;
  // Connected when the first document gets the object; connected again when
  // the launcher closed the connection.
  BridgeSession m_session;
};
