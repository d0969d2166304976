#include "tests/e2e/DemoSignIn.h"

#include "tests/gui/LauncherRun.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// The middle of the user name and password fields, in the page.
constexpr int kFieldX = 434, kUserY = 126, kPasswordY = 193;

// Whether the sign-in form's field at (x, y) of the page shows the focus:
// its top border turns gold.
bool FieldFocused(LauncherRun& run, int x, int y) {
  const auto main = run.Main();
  const auto border = run.PixelAt(main.x + 560 + x, main.y + 177 + y - 16);
  return border.r > 150 && border.r > border.b + 60;
}

// Clicks the form's field at (x, y) of the page and waits until it has the focus.
bool FocusField(LauncherRun& run, int x, int y) {
  const auto main = run.Main();
  return run.probe.MouseMove(main.x + 560 + x, main.y + 177 + y) && run.probe.Click(1) &&
         guitest::WaitFor([&] { return FieldFocused(run, x, y); }, 10s);
}

}  // namespace

testing::AssertionResult SignInOnDemoSite(LauncherRun& run, const std::string& user, const std::string& password,
                                          const std::string& screenshotName) {
  if (!run.FocusAndWait(run.mainWindow)) return testing::AssertionFailure() << "the launcher did not take the focus";
  if (!FocusField(run, kFieldX, kUserY)) return testing::AssertionFailure() << "the sign-in form is not shown";
  // From here on only keys: the browser handles them in the order they come,
  // while a click could overtake keys still on their way to the page.
  if (!run.probe.Type(user) || !run.probe.Key("Tab")) return testing::AssertionFailure() << "cannot type the name";
  if (!guitest::WaitFor([&] { return FieldFocused(run, kFieldX, kPasswordY); }, 10s)) {
    return testing::AssertionFailure() << "Tab did not reach the password field";
  }
  if (!run.probe.Type(password)) return testing::AssertionFailure() << "cannot type the password";
  run.Shoot(screenshotName);
  if (!run.probe.Key("Return")) return testing::AssertionFailure() << "cannot press Enter";
  return testing::AssertionSuccess();
}
