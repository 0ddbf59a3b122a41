/*
 * Checks that an account's full name is the part of its GECOS text before the first comma.
 */
#include "platform/AccountName.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

TEST(AccountNameTest, TakesTheGecosFieldUpToItsFirstComma) {
  const QList<std::pair<QByteArray, QString>> cases{
      {"Ada Lovelace,Raum 4,+49 30 1234,,", "Ada Lovelace"},
      {"Jürgen Weiß", "Jürgen Weiß"},
      {",Raum 4", ""},
      {"", ""},
  };
  for (const auto& [gecos, name] : cases)
    EXPECT_EQ(AccountName::fromGecos(gecos), name) << gecos.constData();
}

TEST(AccountNameTest, ReadsTheCurrentAccount) {
  const passwd* pw = getpwuid(getuid());
  // Reads the same account database as a reference, so the test holds on any machine, also where
  // the account has no entry.
  const QString expected =
      pw && pw->pw_gecos ? AccountName::fromGecos(QByteArray(pw->pw_gecos)) : QString();
  EXPECT_EQ(AccountName::fullName(), expected);
}
