#pragma once

#include <gtest/gtest.h>

#include <string>

class LauncherRun;

// A player signing in on the demo site's form in the launcher's page: a
// click into the user name field, the name typed, Tab, the password typed,
// a screenshot under screenshotName, and Enter. Needs the page shown (see
// LauncherRun::WaitForFirstPage). Fails with the step that did not happen.
testing::AssertionResult SignInOnDemoSite(LauncherRun& run, const std::string& user, const std::string& password,
                                          const std::string& screenshotName);
