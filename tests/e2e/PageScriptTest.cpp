// What page script sees of window.external in the real launcher: the
// members by name, that the object cannot be replaced, and that only
// documents of the login site's own origin have it, frames included.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"

namespace {

// Builds one page whose script evaluates every row, sends all the results back as a single report
// named table, and then checks each label's value against the row's expected text.
TEST(PageScript, SeesTheMembersByTheirFirstThreeCharactersAndCannotReplaceTheObject) {
  struct Row {
    const char* label;
    const char* expression;
    const char* seen;
  };
  // The rows expect a name to count when its first three characters match. So xxyQ, and xxy
  // written in full-width letters, give the same string as xxyyzz. Ap, x and appLogin, whose first
  // letter is lower case, give undefined.
  const Row rows[] = {
      {"external", "typeof window.external", "object"},
      {"xxyyzz", "describe(external.xxyyzz)", "string:Wibble"},
      {"xxy-prefix", "describe(external.xxyQ)", "string:Wibble"},
      {"full-width-xxyyzz", "describe(external['\\uFF58\\uFF58\\uFF59yzz'])", "string:Wibble"},
      {"AppLogin", "describe(external.AppLogin)", "function"},
      {"Apple", "describe(external.Apple)", "function"},
      {"full-width-AppLogin", "describe(external['\\uFF21\\uFF50\\uFF50Login'])", "function"},
      {"lower-case-appLogin", "describe(external.appLogin)", "undefined"},
      {"Ap", "describe(external.Ap)", "undefined"},
      {"x", "describe(external.x)", "undefined"},
      {"after-assigning", "(window.external = 1, window.external === external ? 'same' : 'replaced')", "same"},
      {"after-deleting", "(delete window.external, window.external === external ? 'same' : 'replaced')", "same"},
  };
  // Each expression is read in its own try, so one that throws shows as such.
  std::string script = "var external = window.external; var seen = {};";
  // Labels and expressions go into the script as they stand, so a label must hold no single quote.
  // A row that throws is stored as 'threw ' followed by the error.
  for (const Row& row : rows) {
    script += "try { seen['" + std::string(row.label) + "'] = " + row.expression + "; } catch (e) { seen['" +
              row.label + "'] = 'threw ' + e; }";
  }
  script += "report('table', seen);";
  // kReportScript comes before the test's own script, so report and describe are defined by the
  // time that script runs.
  PlayedSite site({.pages = {{"/micro/", std::string("<!doctype html>") + kReportScript + "<script>" + script +
                                             "</script>"}}});
  LauncherRun run({});
  run.Start();

  // Waits up to the default deadline of twenty seconds for the one table report.
  const auto table = site.WaitForReport("table");
  ASSERT_TRUE(table);
  for (const Row& row : rows) {
    const auto seen = table->find(row.label);
    ASSERT_NE(seen, table->end()) << row.label;
    EXPECT_EQ(seen->second, row.seen) << row.label;
  }
  // No request for the client launcher download reached the site. Reading AppLogin and Apple only
  // described them as functions and did not call them.
  EXPECT_FALSE(site.Asked(kRemoteLauncher)) << "reading members calls nothing";
  EXPECT_TRUE(run.launcher->IsRunning());
}

// Five documents report in a chain: the top page and its two frames, then a page of the other
// origin, then a page back on the site.
TEST(PageScript, OnlyDocumentsOfTheSiteOriginHaveTheObjectFramesIncluded) {
  // Each document reports what it sees and where it runs. The top page goes
  // on to a page of another origin once both frames have reported, and that
  // page back to the site.
  const std::string frame =
      std::string("<!doctype html>") + kReportScript +
      "<script>report(location.pathname, {origin: location.origin, external: typeof window.external,"
      " xxyyzz: window.external ? describe(window.external.xxyyzz) : 'none'})"
      ".then(function () { parent.postMessage('reported', '*'); });</script>";
  // waiting counts the frames' messages. The top page leaves only after both frames have posted
  // 'reported', so a frame's report is not lost when the page navigates away.
  const std::string top =
      std::string("<!doctype html>") + kReportScript +
      "<script>"
      "var waiting = 2;"
      "addEventListener('message', function (event) {"
      "  if (event.data === 'reported' && --waiting === 0) location.href = '" + kOtherOrigin + "/elsewhere';"
      "});"
      "report('top', {origin: location.origin, external: typeof window.external});"
      "</script>"
      "<iframe src='/same-origin-frame'></iframe>"
      "<iframe src='" + kOtherOrigin + "/other-origin-frame'></iframe>";
  // Goes back only once its own report's fetch has resolved, so the report reaches the site before
  // the document is left.
  const std::string elsewhere =
      std::string("<!doctype html>") + kReportScript +
      "<script>report('elsewhere', {origin: location.origin, external: typeof window.external})"
      ".then(function () { location.href = '" + kSiteOrigin + "/back'; });</script>";
  const std::string back = std::string("<!doctype html>") + kReportScript +
                           "<script>report('back', {origin: location.origin, external: typeof window.external,"
                           " xxyyzz: describe(window.external.xxyyzz)});</script>";
  PlayedSite site({.pages = {{"/micro/", top},
                             {"/same-origin-frame", frame},
                             {"/other-origin-frame", frame},
                             {"/elsewhere", elsewhere},
                             {"/back", back}}});
  LauncherRun run({});
  run.Start();

  // kOtherOrigin is the same server reached under localhost, so a document loaded from it has
  // another origin but is served the same pages.
  const std::string ours = kSiteOrigin, other = kOtherOrigin;
  const std::vector<std::pair<std::string, Report>> expected = {
      {"top", {{"origin", ours}, {"external", "object"}}},
      {"/same-origin-frame", {{"origin", ours}, {"external", "object"}, {"xxyyzz", "string:Wibble"}}},
      {"/other-origin-frame", {{"origin", other}, {"external", "undefined"}, {"xxyyzz", "none"}}},
      {"elsewhere", {{"origin", other}, {"external", "undefined"}}},
      // Coming back to the site's origin gives the new document the object again.
      {"back", {{"origin", ours}, {"external", "object"}, {"xxyyzz", "string:Wibble"}}},
  };
  // Each expected entry is taken by value so that page can be added. report() always sets page to
  // the name, so the stored report holds that field as well.
  for (auto [name, seen] : expected) {
    const auto report = site.WaitForReport(name);
    ASSERT_TRUE(report) << name;
    seen["page"] = name;
    EXPECT_EQ(*report, seen) << name;
  }
  EXPECT_TRUE(run.launcher->IsRunning());
}

TEST(PageScript, WithoutAWayToTheLauncherThePlayerIsToldAndThePageStillShows) {
  using namespace std::chrono_literals;
  PlayedSite site({.pages = {{"/micro/", std::string("<!doctype html>") + kReportScript +
                                             "<script>report('shown', {external: typeof window.external});</script>"}}});
  LauncherRun run({});
  // Neither the runtime folder nor the temporary one can hold the bridge's socket.
  const std::string notAFolder = run.folder / "not-a-folder";
  // A regular file stands where a folder is expected, so no path beneath it can be created.
  std::ofstream(notAFolder) << "x";
  run.env = {{"XDG_RUNTIME_DIR", notAFolder}, {"TMPDIR", notAFolder}};
  run.Start();

  // The box is found by its exact title, with up to twenty seconds for it to appear.
  const auto box = run.probe.WaitForWindowByName("【登录不可用】", 20s);
  ASSERT_TRUE(box) << "the player is told";
  run.Shoot("no-bridge-box");
  // The box is answered before the page is checked. The report is then awaited with the default
  // deadline.
  ASSERT_TRUE(run.FocusAndWait(*box));
  ASSERT_TRUE(run.probe.Key("Return"));

  // The page reports only the type of window.external, so it reports whether or not the object
  // exists.
  const auto shown = site.WaitForReport("shown");
  ASSERT_TRUE(shown) << "the page still shows";
  EXPECT_TRUE(run.launcher->IsRunning());
}

}  // namespace
