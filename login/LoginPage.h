#pragma once

#include <string>

// What the page script bridge needs of the login page dialog: the place
// where an "AppLogin" call's text goes.
class LoginPage {
 public:
  virtual void ProcessLoginResult(std::u16string text) = 0;

 protected:
  ~LoginPage() = default;
};
