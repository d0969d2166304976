#pragma once

#include <initializer_list>
#include <thread>
#include <vector>

#include "platform/gui/Resources.h"

// The work of the launcher's start that needs no window, done on a thread
// of its own while the main thread brings up GTK and makes the windows (the
// theme's style sheet above all), so that a second core shortens the way to
// the first frame: decoding the images of that frame, the skin first, and
// finding the skin's shape. Then it checks that some font can write
// Chinese, and says on standard error which package is missing if none can.
//
// The web engine module is not loaded here: its loading holds the dynamic
// loader's lock for some 45 ms, and GTK loads a library and looks up a type
// through that lock while it shows the first window (measured: the skin
// came 60 ms later).
class StartupWork {
 public:
  // Starts decoding the PNG resources of `resources`, in this order.
  StartupWork(HMODULE resources, std::initializer_list<int> pngIds);
  // Waits for the work to end.
  ~StartupWork();
  StartupWork(const StartupWork&) = delete;
  StartupWork& operator=(const StartupWork&) = delete;

 private:
  void Run() const;
  static void WarnWithoutChineseFont();

  HMODULE m_resources;
  std::vector<int> m_pngIds;
  std::thread m_thread;
};
