#include "password.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <ostream>
#include <string>

namespace password {
void PrintTo(Match m, std::ostream *os) {
  *os << (m == Match::No ? "No" : m == Match::Yes ? "Yes" : "YesRehash");
}
} // namespace password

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
      {"123", "123", true},       {"123", "123 ", false},
      {"abc", "ABC", false},      {"", "", false},
      {"x", "", false},           {"$argon2id$", "$argon2id$", false},
      {"secret", "secret", true}, {"café", "cafe\u0301", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " / " + c.stored);
    EXPECT_EQ(password::verify(c.typed, c.stored), c.ok);
  }
  EXPECT_FALSE(password::isStoredForm("123"));
  EXPECT_FALSE(password::isStoredForm("$argon2i$v=19$"));
}

/// A stored form made by the library with other settings than hash() uses.
std::string argon2(int alg, const std::string &plain, unsigned long long ops, std::size_t memory) {
  EXPECT_GE(sodium_init(), 0);
  char out[crypto_pwhash_STRBYTES];
  const int made = alg == crypto_pwhash_ALG_ARGON2ID13
                       ? crypto_pwhash_argon2id_str(out, plain.data(), plain.size(), ops, memory)
                       : crypto_pwhash_argon2i_str(out, plain.data(), plain.size(), ops, memory);
  EXPECT_EQ(made, 0);
  return out;
}

TEST(Password, AValueBeginningWithADollarIsAHashAndNeverPlainText) {
  // Typing a stored value must never let anyone in, whatever hash form it is in.
  for (const char *stored :
       {"$argon2i$v=19$m=32768,t=4,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA",
        "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA",
        "$2y$10$abcdefghijklmnopqrstuv", "$6$salt$hash", "$", "$plain"}) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(password::check(stored, stored), password::Match::No);
  }
}

TEST(Password, EachStoredFormSaysWhetherItIsToBeReplaced) {
  const std::string pw = "s3cret";
  const std::size_t ours = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  const unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const struct {
    const char *what;
    std::string stored;
    password::Match match;
  } cases[] = {
      {"this program's own", password::hash(pw), password::Match::Yes},
      {"plain text", pw, password::Match::YesRehash},
      {"Argon2id at a lower cost", argon2(crypto_pwhash_ALG_ARGON2ID13, pw, 1, ours / 8),
       password::Match::YesRehash},
      {"Argon2i at the same work", argon2(crypto_pwhash_ALG_ARGON2I13, pw, 4, ours / 2),
       password::Match::YesRehash},
      // A crafted value could make one login take gigabytes or minutes: refused unread.
      {"Argon2id with more memory", argon2(crypto_pwhash_ALG_ARGON2ID13, pw, 1, ours * 2),
       password::Match::No},
      {"Argon2id with more passes", argon2(crypto_pwhash_ALG_ARGON2ID13, pw, ops + 1, ours),
       password::Match::No},
      {"Argon2id asking for 4 GiB",
       "$argon2id$v=19$m=4194304,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaA",
       password::Match::No},
      {"Argon2id with two lanes", "$argon2id$v=19$m=65536,t=2,p=2$c2FsdHNhbHRzYWx0$aGFzaA",
       password::Match::No},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(password::check(pw, c.stored), c.match) << c.stored;
    EXPECT_EQ(password::check(pw + "x", c.stored), password::Match::No);
  }
}

TEST(Password, ALetterTypedComposedOrDecomposedIsTheSamePassword) {
  const std::string composed = "caf\u00e9", decomposed = "cafe\u0301";
  for (const std::string &made : {composed, decomposed}) {
    SCOPED_TRACE(made == composed ? "hashed composed" : "hashed decomposed");
    const std::string stored = password::hash(made);
    EXPECT_EQ(password::check(composed, stored), password::Match::Yes);
    EXPECT_EQ(password::check(decomposed, stored), password::Match::Yes);
    EXPECT_EQ(password::check("cafe", stored), password::Match::No);
  }
  // A hash of the decomposed bytes themselves, as made before passwords were normalised, still
  // admits them and is then replaced.
  const std::string before =
      argon2(crypto_pwhash_ALG_ARGON2ID13, decomposed, crypto_pwhash_OPSLIMIT_INTERACTIVE,
             crypto_pwhash_MEMLIMIT_INTERACTIVE);
  EXPECT_EQ(password::check(decomposed, before), password::Match::YesRehash);
  // Bytes that are not UTF-8 are hashed as they are.
  const std::string raw = "\xff\xfe"
                          "12";
  EXPECT_TRUE(password::verify(raw, password::hash(raw)));
  EXPECT_FALSE(password::verify("\xff\xfd"
                                "12",
                                password::hash(raw)));
}

} // namespace
