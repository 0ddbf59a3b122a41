#include <gtest/gtest.h>

#include "core/sync/SyncDTO.h"
#include "tests/support/TestSupport.h"

using namespace SyncDTO;

TEST(SyncDTO, HelloIsWrittenWithTheKeyProtocol) {
  const QByteArray json = encode(Hello{1, "D", "Büro", "V"});
  const QJsonObject o = *decodeObject(json);
  EXPECT_EQ(o.value("protocol").toInteger(), 1);
  EXPECT_FALSE(o.contains("proto"));
  EXPECT_FALSE(json.contains(' ') || json.contains('\n'));
  EXPECT_EQ(Hello::fromJson(o), (Hello{1, "D", "Büro", "V"}));
}

TEST(SyncDTO, PutRequestOptionalsAreLeftOutAndNullIsAbsent) {
  EXPECT_EQ(decode<PutRequest>(R"({"id":"main","text":"x"})"),
            (PutRequest{"main", "x", std::nullopt, std::nullopt}));
  EXPECT_EQ(decode<PutRequest>(R"({"id":"main","text":"x","baseHash":null,"force":false})"),
            (PutRequest{"main", "x", std::nullopt, false}));
  EXPECT_EQ(decode<PutRequest>(R"({"id":"main","text":"x","extra":{"a":[1]}})")->id, "main");
  EXPECT_EQ(encode(PutRequest{"main", "x", std::nullopt, std::nullopt}),
            QByteArray(R"({"id":"main","text":"x"})"));
  EXPECT_EQ(*decode<PutRequest>(encode(PutRequest{"a", "b", "h", true})),
            (PutRequest{"a", "b", "h", true}));
}

TEST(SyncDTO, UnreadableBodiesAreRejectedWhole) {
  const QList<QByteArray> putBodies{"",
                                    "null",
                                    "[]",
                                    "42",
                                    "{",
                                    R"({"id":"main"})",
                                    R"({"id":null,"text":"x"})",
                                    R"({"id":3,"text":"x"})",
                                    R"({"id":"a","text":"x","force":"true"})",
                                    R"({"id":"a","text":"x","force":1})",
                                    R"({"id":"a","text":"x","baseHash":5})"};
  for (const QByteArray& body : putBodies) {
    EXPECT_EQ(decode<PutRequest>(body), std::nullopt) << body.toStdString();
  }
  const QByteArray conflict =
      R"({"id":"a","displayName":"A","senderText":"s","senderHash":"h","receiverText":"r","receiverHash":"g"})";
  EXPECT_TRUE(decode<CommitRequest>(
      R"({"roundId":"r","notes":[{"id":"a","hash":"h","x":1}],"conflicts":[)" + conflict +
      R"(],"resolved":["a"]})"));
  const QList<QByteArray> commitBodies{
      R"({"roundId":"r","notes":[],"conflicts":[]})",
      R"({"roundId":"r","notes":[],"conflicts":[],"resolved":{}})",
      R"({"roundId":"r","notes":[{"id":"a"}],"conflicts":[],"resolved":[]})",
      R"({"roundId":"r","notes":[],"conflicts":[{"id":"a","displayName":"A"}],"resolved":[]})",
      R"({"roundId":"r","notes":[],"conflicts":[],"resolved":[1]})",
      R"({"roundId":"r","notes":[5],"conflicts":[],"resolved":[]})"};
  for (const QByteArray& body : commitBodies) {
    EXPECT_EQ(decode<CommitRequest>(body), std::nullopt) << body.toStdString();
  }
  EXPECT_EQ(decode<PairRequest>(R"({"code":"123456","deviceId":"P"})"), std::nullopt);
  EXPECT_EQ(decode<Hello>(R"({"protocol":1.5,"deviceId":"D","deviceName":"N","vaultId":"V"})"),
            std::nullopt);
}

TEST(SyncDTO, EmptyListsAndEmptyConflictTextsAreWritten) {
  EXPECT_EQ(encode(AssetList{"main", {}}), QByteArray(R"({"id":"main","names":[]})"));
  const QJsonObject conflict = *decodeObject(encode(ConflictResponse{"", ""}));
  EXPECT_EQ(conflict.value("hash"), "");
  EXPECT_EQ(conflict.value("text"), "");
  CommitRequest commit{"r", {{"a", "h"}}, {{"a", "A", "s", "sh", "r", "rh"}}, {"a"}};
  EXPECT_EQ(decode<CommitRequest>(encode(commit)), commit);
  EXPECT_EQ(decode<CommitRequest>(encode(CommitRequest{"r", {}, {}, {}})),
            (CommitRequest{"r", {}, {}, {}}));
  PairResponse pair{"t", "d", "n", "v"};
  EXPECT_EQ(decode<PairResponse>(encode(pair)), pair);
  EXPECT_EQ(decode<NotePayload>(encode(NotePayload{"i", "h", "t"})), (NotePayload{"i", "h", "t"}));
  EXPECT_EQ(decode<PutResponse>(encode(PutResponse{"h"})), PutResponse{"h"});
}
