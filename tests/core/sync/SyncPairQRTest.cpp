#include <gtest/gtest.h>

#include "core/sync/SyncPairQR.h"
#include "tests/support/TestSupport.h"

using SyncPairQR::Payload;

TEST(SyncPairQR, WritesTheUriWithAnEscapedName) {
  EXPECT_EQ(SyncPairQR::encode(
                {"042001", 8787, QString::fromUtf8("Büro-Mac 2"), {"192.168.1.20", "10.0.0.5"}}),
            "tamblo://pair?v=1&c=042001&p=8787&n=B%C3%BCro-Mac%202&h=192.168.1.20,10.0.0.5");
  EXPECT_EQ(SyncPairQR::encode({"1", 1, "-._", {}}), "tamblo://pair?v=1&c=1&p=1&n=-._&h=");
  EXPECT_EQ(SyncPairQR::encode({"1", 1, "", {"h"}}), "tamblo://pair?v=1&c=1&p=1&n=&h=h");
}

TEST(SyncPairQR, ReadsBackWhatItWrites) {
  // The ports -5 and 99999 come back unchanged: neither function holds a port to the range of TCP.
  const QList<Payload> payloads{
      {"000007", 8787, QString::fromUtf8("Büro-Mac 2 + ÄÖ"), {"192.168.1.20", "10.0.0.5"}},
      {"x", -5, "", {"h"}},
      {"123456", 99999, "a%b&c=d", {"fe80::1"}},
  };
  for (const Payload& p : payloads) {
    EXPECT_EQ(SyncPairQR::decode(SyncPairQR::encode(p)), p) << p.name.toStdString();
  }
  EXPECT_EQ(SyncPairQR::decode(SyncPairQR::encode({"1", 1, "n", {}})), std::nullopt);
}

TEST(SyncPairQR, ReadsTheGrammarStrictly) {
  const std::optional<Payload> none;
  // A repeated key takes its last value, so c=1&c=2 gives "2". A name that cannot be decoded, such
  // as %FF, which is no UTF-8, falls back to empty, whereas a bad port or an empty code rejects
  // the link.
  const QList<std::pair<QString, std::optional<Payload>>> cases{
      {"tamblo://pair?h=a,b&p=+12&c=9&v=1", Payload{"9", 12, "", {"a", "b"}}},
      {"tamblo://pair?v=1&c=1&c=2&p=1&h=h", Payload{"2", 1, "", {"h"}}},
      {"tamblo://pair?v=1&c=1&p=1&h=h&x==y&==&=v=1", Payload{"1", 1, "", {"h"}}},
      {"tamblo://pair?v=1&c=1&p=1&h=h&n=%FF", Payload{"1", 1, "", {"h"}}},
      {"tamblo://pair?v=1&c=1&p=1&h=h&n=a%zz", Payload{"1", 1, "", {"h"}}},
      {"tamblo://pair?v=1&c=1&p=1&h=h&n=a+b%20c", Payload{"1", 1, "a+b c", {"h"}}},
      {"tamblo://pair?v=2&c=1&p=1&h=h", none},
      {"tamblo://pair?v=1&p=1&h=h", none},
      {"tamblo://pair?v=1&c=&p=1&h=h", none},
      {"tamblo://pair?v=1&c=1&p=1a&h=h", none},
      {"tamblo://pair?v=1&c=1&p=&h=h", none},
      {"tamblo://pair?v=1&c=1&p=99999999999999999999&h=h", none},
      {"tamblo://pair?v=1&c=1&p=1", none},
      {"tamblo://pair?v=1&c=1&p=1&h=,,", none},
      {"TAMBLO://PAIR?v=1&c=1&p=1&h=h", none},
      {"tamblo://join?v=1&c=1&p=1&h=h", none},
  };
  for (const auto& [uri, expected] : cases) {
    EXPECT_EQ(SyncPairQR::decode(uri), expected) << uri.toStdString();
  }
}
