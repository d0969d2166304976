/*
 * Drives and queries an X display by running xdotool and xwininfo as child processes, each bounded
 * by a deadline, and reading their text output. Every command goes through Run, which adds the
 * client options for this probe's display. Search turns xdotool's output of one id per line into
 * window ids, and the name lookups narrow its case-blind matches to exact names by reading each
 * name back. The Wait functions poll a one-shot search until their deadline, and only closing a
 * window talks to the server through Xlib directly.
 */
#include "tests/gui/support/X11Probe.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <thread>

#include "tests/gui/support/XServer.h"
#include "tests/gui/support/XlibDisplay.h"

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The shortest time one poll of a wait is given, even when the wait's own
// deadline is nearer, so that the last look is a real one.
constexpr milliseconds kShortestCommand{250};
// The pause between polls in WaitForWindow, cut short when less time than this is left before the
// deadline.
constexpr milliseconds kPollInterval{15};

// xdotool matches names as case-blind extended regular expressions; this
// pattern matches name and names that differ from it only in case, which
// the caller then tells apart by reading each name back.
std::string ExactPattern(const std::string& name) {
  // The anchors keep a name from matching inside a longer one; for example "a.b" becomes "^a\.b$",
  // and an empty name becomes "^$".
  std::string pattern = "^";
  for (char c : name) {
    // Only extended-regex metacharacters get a backslash; every other character passes through
    // unchanged.
    if (std::string_view("\\.^$|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// from_chars skips no whitespace, so leading blanks are dropped here; anything after the digits is
// ignored, so " 42 px" gives 42, while empty or non-numeric text gives nullopt.
std::optional<long> ParseLong(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// getline splits on '\n', so a trailing newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Clamped at zero, so a deadline already past yields 0 ms instead of a negative span.
milliseconds Remaining(Clock::time_point end) {
  return std::max(std::chrono::duration_cast<milliseconds>(end - Clock::now()), milliseconds(0));
}

}  // namespace

// The condition is asked before any sleep, so one that already holds returns at once; with a zero
// deadline it is still asked twice.
bool WaitFor(const std::function<bool()>& condition, milliseconds deadline, milliseconds interval) {
  const auto end = Clock::now() + deadline;
  while (!condition()) {
    const auto now = Clock::now();
    if (now >= end) return condition();
    std::this_thread::sleep_for(std::min<Clock::duration>(interval, end - now));
  }
  return true;
}

X11Probe::X11Probe(std::string display, milliseconds commandDeadline)
    : m_display(std::move(display)), m_commandDeadline(commandDeadline) {}

// Every command gets DISPLAY for this probe's display, GDK_BACKEND=x11 and no WAYLAND_DISPLAY,
// from X11ClientOptions.
CommandResult X11Probe::Run(const std::vector<std::string>& argv, milliseconds deadline) {
  return RunCommand(argv, X11ClientOptions(m_display), deadline);
}

CommandResult X11Probe::Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

std::vector<WindowId> X11Probe::Search(std::vector<std::string> args, bool onlyVisible, milliseconds deadline) {
  std::vector<std::string> argv{"xdotool", "search"};
  if (onlyVisible) argv.push_back("--onlyvisible");
  argv.insert(argv.end(), args.begin(), args.end());
  // xdotool exits with 1 when nothing matched; its output is what counts.
  const CommandResult result = Run(argv, deadline);
  std::vector<WindowId> windows;
  if (!result.exitCode) return windows;
  for (const std::string& line : Lines(result.out)) {
    // Lines that do not parse as a number, and ids of zero or below, are skipped.
    if (auto id = ParseLong(line); id && *id > 0) windows.push_back(static_cast<WindowId>(*id));
  }
  return windows;
}

std::vector<WindowId> X11Probe::FindByName(const std::string& name, bool onlyVisible) {
  std::vector<WindowId> exact;
  // The case-blind pattern can also match "Foo" for "foo"; only windows whose name reads back
  // exactly equal are kept, and a window whose name cannot be read gives nullopt, which never
  // equals name.
  for (WindowId window : Search({"--name", ExactPattern(name)}, onlyVisible, m_commandDeadline)) {
    if (WindowName(window) == name) exact.push_back(window);
  }
  return exact;
}

std::vector<WindowId> X11Probe::FindByPid(pid_t pid, bool onlyVisible) {
  return Search({"--pid", std::to_string(pid)}, onlyVisible, m_commandDeadline);
}

std::optional<WindowId> X11Probe::WaitForWindow(const std::function<std::vector<WindowId>(milliseconds)>& search,
                                                milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    // Each poll gets the time left, capped at m_commandDeadline and floored at kShortestCommand:
    // with 100 ms left and a 10 s command deadline a poll gets 250 ms, and with 30 s left it gets
    // 10 s, so the last poll may run past the overall deadline.
    const std::vector<WindowId> found = search(std::max(kShortestCommand, std::min(Remaining(end), m_commandDeadline)));
    // The first id in xdotool's output order is the one returned.
    if (!found.empty()) return found.front();
    // The deadline is checked only after a search, so even a zero deadline makes one real look.
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, end - Clock::now()));
  }
}

std::optional<WindowId> X11Probe::WaitForWindowByName(const std::string& name, milliseconds deadline,
                                                      bool onlyVisible) {
  return WaitForWindow(
      [&](milliseconds left) {
        std::vector<WindowId> exact;
        for (WindowId window : Search({"--name", ExactPattern(name)}, onlyVisible, left)) {
          if (WindowName(window) == name) exact.push_back(window);
        }
        return exact;
      },
      deadline);
}

std::optional<WindowId> X11Probe::WaitForWindowByPid(pid_t pid, milliseconds deadline, bool onlyVisible) {
  return WaitForWindow(
      [&](milliseconds left) { return Search({"--pid", std::to_string(pid)}, onlyVisible, left); }, deadline);
}

std::optional<std::string> X11Probe::WindowName(WindowId window) {
  CommandResult result = Run({"xdotool", "getwindowname", std::to_string(window)});
  if (!result.Succeeded()) return std::nullopt;
  // Exactly one trailing newline is removed, so a name that itself ends in a newline keeps it.
  if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
  return result.out;
}

std::optional<WindowGeometry> X11Probe::Geometry(WindowId window) {
  const CommandResult result = Run({"xwininfo", "-id", std::to_string(window)});
  if (!result.Succeeded()) return std::nullopt;
  WindowGeometry geometry;
  // Counts the fields that were read; Map State counts as one of the five.
  int seen = 0;
  for (const std::string& line : Lines(result.out)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(0, key.find_first_not_of(' '));
    const std::string_view value = std::string_view(line).substr(colon + 1);
    // A field is set and counted only when its value parses as a number.
    auto number = [&](int& field) {
      if (auto n = ParseLong(value)) {
        field = static_cast<int>(*n);
        ++seen;
      }
    };
    if (key == "Absolute upper-left X") number(geometry.x);
    else if (key == "Absolute upper-left Y") number(geometry.y);
    else if (key == "Width") number(geometry.width);
    else if (key == "Height") number(geometry.height);
    else if (key == "Map State") {
      std::string state(value);
      state.erase(0, state.find_first_not_of(' '));
      geometry.mapState = state;
      ++seen;
    }
  }
  // Unless five fields were counted, the geometry is treated as unreadable.
  if (seen != 5) return std::nullopt;
  return geometry;
}

std::optional<std::pair<int, int>> X11Probe::MouseLocation() {
  const CommandResult result = Run({"xdotool", "getmouselocation", "--shell"});
  if (!result.Succeeded()) return std::nullopt;
  std::optional<long> x;
  std::optional<long> y;
  for (const std::string& line : Lines(result.out)) {
    // rfind with position 0 tests only for the prefix "X=".
    if (line.rfind("X=", 0) == 0) x = ParseLong(std::string_view(line).substr(2));
    if (line.rfind("Y=", 0) == 0) y = ParseLong(std::string_view(line).substr(2));
  }
  // Both coordinates must have parsed, or the location is unknown.
  if (!x || !y) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(*x), static_cast<int>(*y));
}

bool X11Probe::MouseMove(int x, int y) {
  // Not --sync: it waits for the pointer to leave where it was, so it stalls
  // when the pointer already is at the point. Reading the position back
  // tells the same and has an end.
  if (!Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).Succeeded()) return false;
  // Also false when the location cannot be read back.
  return MouseLocation() == std::pair<int, int>(x, y);
}

bool X11Probe::Click(int button) { return Run({"xdotool", "click", std::to_string(button)}).Succeeded(); }

bool X11Probe::ButtonDown(int button) { return Run({"xdotool", "mousedown", std::to_string(button)}).Succeeded(); }

bool X11Probe::ButtonUp(int button) { return Run({"xdotool", "mouseup", std::to_string(button)}).Succeeded(); }

bool X11Probe::Key(const std::string& keys) { return Run({"xdotool", "key", keys}).Succeeded(); }

// "--" keeps text that begins with '-' from being read as an xdotool option.
bool X11Probe::Type(const std::string& text) { return Run({"xdotool", "type", "--", text}).Succeeded(); }

bool X11Probe::Focus(WindowId window) {
  return Run({"xdotool", "windowfocus", std::to_string(window)}).Succeeded();
}

bool X11Probe::AskWindowManagerToClose(WindowId window) {
  XDisplayHandle display = OpenXDisplay(m_display);
  // No connection to the display means no request was sent.
  if (!display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<::Window>(window);
  // With False the atom is created when the server does not know it yet.
  event.xclient.message_type = XInternAtom(display.get(), "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or tool, which a window manager obeys without question
  const ::Window root = DefaultRootWindow(display.get());
  // Sent to the root window with the substructure masks, so that the window manager, which selects
  // substructure redirect there, receives it.
  const Status sent =
      XSendEvent(display.get(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Waits until the server has processed the request, so it is not lost when the connection
  // closes.
  XSync(display.get(), False);
  // Nonzero only means the event was sent; whether the window closes is up to the window manager.
  return sent != 0;
}

}  // namespace guitest
