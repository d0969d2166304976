#pragma once

#include <chrono>
#include <functional>

#include "platform/core/GSourcePtr.h"

// Runs a function once on the GLib main loop after a delay, unless cancelled
// first. Starting it again replaces what was waiting; destroying it cancels.
class OneShotTimer {
 public:
  OneShotTimer() = default;
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  void Start(std::chrono::milliseconds delay, std::function<void()> fire);
  void Cancel();
  bool IsRunning() const { return static_cast<bool>(m_source); }

 private:
  static gboolean OnFire(gpointer self);

  GSourcePtr m_source;
  std::function<void()> m_fire;
};
