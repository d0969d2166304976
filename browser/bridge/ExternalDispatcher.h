#pragma once

#include <functional>

#include "browser/bridge/BridgeMessage.h"
#include "platform/core/Unknown.h"

// Serves the web process's window.external requests with the application's
// dispatch object. A read resolves the name with GetIDsOfNames and reads it
// with Invoke as a property; when that gives no value, the member is a method
// and its calls go to Invoke with the script's arguments stored last-first,
// text as BSTR with any NUL kept. The object is asked for afresh for every
// request, the way the browser asks its site, and released afterwards.
class ExternalDispatcher {
 public:
  // Returns the object with one new reference, or null when there is none.
  using ExternalSource = std::function<IDispatch*()>;

  explicit ExternalDispatcher(ExternalSource source);

  bridge::Reply Serve(const bridge::Request& request) const;

 private:
  ExternalSource m_source;
};
