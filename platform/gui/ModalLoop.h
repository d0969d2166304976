#pragma once

#include <glib.h>

// A nested main loop for a modal window or box. Every running loop ends as
// soon as the quit request is posted; Run() says whether that is why it ended.
class ModalLoop {
 public:
  ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
  ~ModalLoop();

  // Runs until End() or the quit request. Returns true when the quit request ended it.
  bool Run();
  void End();
  bool IsRunning() const;

 private:
  GMainLoop* m_loop;
};
