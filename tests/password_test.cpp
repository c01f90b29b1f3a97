#include "password.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Password, HashIsSaltedStoredFormThatVerifiesOnlyItsPassword) {
  const std::string a = password::hash("123");
  const std::string b = password::hash("123");
  EXPECT_TRUE(a.starts_with("$argon2id$")) << a;
  EXPECT_NE(a, b); // salted: the same password never gives the same stored form
  EXPECT_TRUE(password::isStoredForm(a));
  EXPECT_TRUE(password::verify("123", a));
  EXPECT_TRUE(password::verify("123", b));
  for (const char *wrong : {"", "12", "1234", "123 ", " 123", "ABC"})
    EXPECT_FALSE(password::verify(wrong, a)) << wrong;
}

TEST(Password, NonAsciiAndLongPasswordsRoundTrip) {
  const std::string longOne(10000, 'k');
  for (const std::string &p : {std::string("pässwörd ünïcödé"), longOne, std::string("'; --")}) {
    const std::string stored = password::hash(p);
    EXPECT_TRUE(password::verify(p, stored));
    EXPECT_FALSE(password::verify(p + "x", stored));
  }
}

TEST(Password, PlainTextFromAnOlderFileIsComparedExactly) {
  struct Case {
    const char *typed;
    const char *stored;
    bool ok;
  };
  const Case cases[] = {
      {"123", "123", true},   {"123", "123 ", false},       {"abc", "ABC", false},
      {"", "", false},        {"x", "", false},             {"$argon2id$", "$argon2id$", false},
      {"secret", "secret", true}, {"$argon2i$v", "$argon2i$v", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.stored);
    EXPECT_EQ(password::verify(c.typed, c.stored), c.ok);
  }
  EXPECT_FALSE(password::isStoredForm("123"));
  EXPECT_FALSE(password::isStoredForm("$argon2i$v=19$"));
}

} // namespace
