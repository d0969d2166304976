/*
 * Each ModalLoop owns a GLib main loop on the default context; while Run() blocks, that loop sits
 * in a shared list, so the one quit listener can end every nested loop at once, and Run() takes it
 * out again however it ended.
 */
#include "platform/gui/ModalLoop.h"

#include <algorithm>
#include <vector>

#include "platform/core/QuitRequest.h"

namespace {

std::vector<GMainLoop*>& Running() {
  static std::vector<GMainLoop*> loops;
  return loops;
}

// Installed once: a posted quit request ends every loop that runs.
void ListenForQuit() {
  static const bool installed = [] {
    QuitRequest::SetListener([] {
      for (GMainLoop* loop : Running()) g_main_loop_quit(loop);
    });
    return true;
  }();
  (void)installed;
}

}  // namespace

ModalLoop::ModalLoop() : m_loop(g_main_loop_new(nullptr, FALSE)) { ListenForQuit(); }

ModalLoop::~ModalLoop() { g_main_loop_unref(m_loop); }

bool ModalLoop::Run() {
  // A quit posted earlier would never stop this loop, so Run() returns at once.
  if (QuitRequest::IsPosted()) return true;
  Running().push_back(m_loop);
  g_main_loop_run(m_loop);
  auto& loops = Running();
  loops.erase(std::remove(loops.begin(), loops.end(), m_loop), loops.end());
  return QuitRequest::IsPosted();
}

void ModalLoop::End() { g_main_loop_quit(m_loop); }

bool ModalLoop::IsRunning() const { return g_main_loop_is_running(m_loop); }
