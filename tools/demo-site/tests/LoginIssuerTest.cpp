// The login the site issues, checked without a server.
#include <gtest/gtest.h>

#include <set>

#include "LoginIssuer.h"

namespace {

TEST(LoginIssuerTest, PlayerNumberIsFixedByTheNameAlone) {
  // Pinned values (64-bit FNV-1a of the UTF-8 name, reduced to nine digits):
  // a change here would move every demo player to a new number.
  EXPECT_EQ(UidForUser("alice"), "349266183");
  EXPECT_EQ(UidForUser("张三"), "758357307");

  // Eight names, including ones differing only by case or a trailing space, must give eight
  // distinct numbers.
  std::set<std::string> numbers;
  for (const char* name : {"alice", "Alice", "alice ", "bob", "张三", "李四", "a", "b"}) {
    const std::string uid = UidForUser(name);
    EXPECT_EQ(uid.size(), 9u) << name;
    // Nine digits with no leading zero: every number is exactly nine characters of 0 to 9.
    EXPECT_NE(uid.front(), '0') << name;
    EXPECT_EQ(uid.find_first_not_of("0123456789"), std::string::npos) << name;
    numbers.insert(uid);
  }
  EXPECT_EQ(numbers.size(), 8u) << "two names share a number";
}

TEST(LoginIssuerTest, SignIsAnHmacOverAllFourMembers) {
  // Computed independently with: printf '%s' '123456789&abcdef&1&alice' |
  //   openssl dgst -sha256 -hmac morvale-demo-site-signing-key
  const std::string sign = SignLogin("123456789", "abcdef", "1", "alice");
  EXPECT_EQ(sign, "4dd0c25b8fa7cc9ff00a8cdfcf5900405592a135408c74e9d0d2c7f0cb35daa8");

  // Any changed member changes the sign.
  const std::set<std::string> signs = {
      sign,
      SignLogin("123456780", "abcdef", "1", "alice"),
      SignLogin("123456789", "abcdee", "1", "alice"),
      SignLogin("123456789", "abcdef", "2", "alice"),
      SignLogin("123456789", "abcdef", "1", "alicf"),
  };
  EXPECT_EQ(signs.size(), 5u);
}

TEST(LoginIssuerTest, IssuedLoginsAreConsistentAndFresh) {
  // Two logins for one name share uid, server id and name, while each has its own 32-character
  // token and a sign made over that token.
  const LoginResult first = IssueLogin("Guild Master");
  const LoginResult second = IssueLogin("Guild Master");
  for (const LoginResult* login : {&first, &second}) {
    EXPECT_EQ(login->uid, UidForUser("Guild Master"));
    EXPECT_EQ(login->serverId, "1");
    EXPECT_EQ(login->other, "Guild Master");
    EXPECT_EQ(login->token.size(), 32u);
    EXPECT_EQ(login->sign, SignLogin(login->uid, login->token, login->serverId, login->other));
    // LoginResultToJson names serverId as server_id; the other members keep their field names.
    const Json::Value json = LoginResultToJson(*login);
    EXPECT_EQ(json["uid"].asString(), login->uid);
    EXPECT_EQ(json["token"].asString(), login->token);
    EXPECT_EQ(json["server_id"].asString(), login->serverId);
    EXPECT_EQ(json["other"].asString(), login->other);
    EXPECT_EQ(json["sign"].asString(), login->sign);
  }
  EXPECT_NE(first.token, second.token);
}

TEST(LoginIssuerTest, UserNamesThatWouldBreakTheLaunchLineAreRefused) {
  // Apostrophe, caret and comma are allowed and give an empty problem; empty, &, quote, tab,
  // newline, DEL and 65 characters each give a non-empty one.
  for (const char* usable : {"alice", "Guild Master", "张三", "o'neil", "a^b", "x,y"}) {
    EXPECT_EQ(UserNameProblem(usable), "") << usable;
  }
  for (const std::string& unusable :
       {std::string(), std::string("a&b"), std::string("a\"b"), std::string("a\tb"), std::string("a\nb"),
        std::string("a\x7f"), std::string(65, 'n')}) {
    EXPECT_NE(UserNameProblem(unusable), "") << unusable;
  }
}

}  // namespace
