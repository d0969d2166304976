#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Runs the default GLib main context until done() holds or the deadline
// passes; returns done(). done() is asked after every pass of the loop, so a
// thread that makes it true only has to wake the context up. Called from a
// source's callback, it is the nested loop a message box would run. passes,
// when given, receives how many passes the loop made: a loop that spins
// makes thousands where a quiet one makes a few.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(10),
                  int* passes = nullptr);

// Wakes the default main context, so that RunLoopUntil looks at its condition again.
void WakeDefaultMainContext();

// Runs work on a thread of its own, the way another process would block in
// a request while our main loop serves it, and wakes the main context when
// it is finished.
template <typename T>
class OffThread {
 public:
  explicit OffThread(std::function<T()> work)
      : m_thread([this, work = std::move(work)] {
          m_result = work();
          m_done = true;
          WakeDefaultMainContext();
        }) {}
  OffThread(const OffThread&) = delete;
  OffThread& operator=(const OffThread&) = delete;
  ~OffThread() { m_thread.join(); }

  bool Done() const { return m_done; }
  // Read only once Done().
  const T& Result() const { return m_result; }

 private:
  std::atomic<bool> m_done{false};
  T m_result{};
  std::thread m_thread;  // last, so that it starts after the members it uses
};

