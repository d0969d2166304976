#pragma once

// Why the browser could not load a page, as far as the player needs to know.
enum class LoadFailure {
  Refused,   // the server is there but takes no connection (down, or another port)
  NotFound,  // its name does not resolve
  TimedOut,  // it took the connection and never answered
  Other,     // anything else the network or the engine reports
};
