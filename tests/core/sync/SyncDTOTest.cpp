/*
 * Checks how the sync messages are written to JSON and read back. encode and decode are tested as
 * a pair, for round trips, and singly, for the exact bytes and for the bodies that must be
 * refused. CommitRequest has two ways in: readCommitInOnePass, and the general reading through
 * decodeObject and fromJson. The last test compares the two and checks that decode agrees with the
 * general one.
 */
#include <gtest/gtest.h>

#include "core/sync/SyncDTO.h"
#include "tests/support/TestSupport.h"

using namespace SyncDTO;

TEST(SyncDTO, HelloIsWrittenWithTheKeyProtocol) {
  const QByteArray json = encode(Hello{1, "D", "Büro", "V"});
  const QJsonObject o = *decodeObject(json);
  EXPECT_EQ(o.value("protocol").toInteger(), 1);
  EXPECT_FALSE(o.contains("proto"));
  // The JSON is written compactly. The check works only because none of the four values contains a
  // blank; a device name with one would fail it.
  EXPECT_FALSE(json.contains(' ') || json.contains('\n'));
  EXPECT_EQ(Hello::fromJson(o), (Hello{1, "D", "Büro", "V"}));
}

TEST(SyncDTO, PutRequestOptionalsAreLeftOutAndNullIsAbsent) {
  // A null baseHash reads the same as a missing one, but a force of false stays distinct from no
  // force. Unknown members such as "extra" are skipped.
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
  // One bad field drops the whole request. Values are not converted: "true" and 1 are no booleans.
  // An optional field may be null or missing, yet a wrong type such as the baseHash 5 is an error,
  // not an absence.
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
  // Shows that a full conflict is valid and that an unknown member in a note does no harm, as a
  // contrast to the refused bodies below.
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
  // The protocol must be a whole number: 1.5 is refused, not cut to 1.
  EXPECT_EQ(decode<Hello>(R"({"protocol":1.5,"deviceId":"D","deviceName":"N","vaultId":"V"})"),
            std::nullopt);
}

TEST(SyncDTO, EmptyListsAndEmptyConflictTextsAreWritten) {
  EXPECT_EQ(encode(AssetList{"main", {}}), QByteArray(R"({"id":"main","names":[]})"));
  const QJsonObject conflict = *decodeObject(encode(ConflictResponse{"", ""}));
  // A missing member would read as undefined, which does not equal an empty string, so this proves
  // that empty texts are written.
  EXPECT_EQ(conflict.value("hash"), "");
  EXPECT_EQ(conflict.value("text"), "");
  // The six values of the conflict all differ, so a mix-up of its fields between writing and
  // reading would show.
  CommitRequest commit{"r", {{"a", "h"}}, {{"a", "A", "s", "sh", "r", "rh"}}, {"a"}};
  EXPECT_EQ(decode<CommitRequest>(encode(commit)), commit);
  EXPECT_EQ(decode<CommitRequest>(encode(CommitRequest{"r", {}, {}, {}})),
            (CommitRequest{"r", {}, {}, {}}));
  PairResponse pair{"t", "d", "n", "v"};
  EXPECT_EQ(decode<PairResponse>(encode(pair)), pair);
  EXPECT_EQ(decode<NotePayload>(encode(NotePayload{"i", "h", "t"})), (NotePayload{"i", "h", "t"}));
  EXPECT_EQ(decode<PutResponse>(encode(PutResponse{"h"})), PutResponse{"h"});
}

// A commit body is read in one pass where it can be; whatever that pass reads must equal the
// general reading, and what it cannot read is left to that reading.
TEST(SyncDTO, CommitBodiesReadInOnePassEqualTheGeneralReading) {
  const QByteArray conflict =
      R"({"id":"a","displayName":"A","senderText":"s","senderHash":"h","receiverText":"r","receiverHash":"g"})";
  // Wraps the notes in a request that is otherwise valid, so the outcome depends on the notes
  // alone.
  auto body = [&](const QByteArray& notes) {
    return R"({"roundId":"r","notes":[)" + notes + R"(],"conflicts":[)" + conflict +
           R"(],"resolved":["a"]})";
  };
  // What a phone sends: read by the pass.
  const QList<QByteArray> direct{
      body(R"({"id":"Projekte/Notiz 1","hash":"ab"},{"hash":"cd","id":"b"})"),
      body(R"({"id":"\"\\\/\b\f\n\r\t\u00e4\u20AC\u0000","hash":"x"})"),
      body("{\"id\":\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80 "
           "\xef\xbf\xbf\x7f\",\"hash\":\"x\"}"),
      " \t\r\n{ \"resolved\" : [ ] , \"conflicts\":[],\"notes\" : [ ] ,\"roundId\":\"\" } \n",
      body(""),
  };
  for (const QByteArray& b : direct) {
    const auto general = CommitRequest::fromJson(*decodeObject(b));
    // Without this, two empty results would compare equal and the row would pass with nothing
    // read.
    ASSERT_TRUE(general) << b.toStdString();
    EXPECT_EQ(readCommitInOnePass(b), general) << b.toStdString();
    EXPECT_EQ(decode<CommitRequest>(b), general) << b.toStdString();
  }
  // A fixed value catches a mistake that both readings share. The NUL is added separately, because
  // fromUtf8 on a C string stops there.
  EXPECT_EQ(readCommitInOnePass(direct[1])->notes.value(0).id,
            QString::fromUtf8("\"\\/\b\f\n\r\t\u00e4\u20ac") + QChar(0));

  // Left to the general reading, which accepts some and rejects others.
  const QList<QByteArray> left{
      body(R"({"id":"a","hash":"h","x":1})"),       // another member
      body(R"({"id":"a","id":"b","hash":"h"})"),    // a repeated one
      body(R"({"id":"\ud83d\ude00","hash":"h"})"),  // surrogate escapes
      body(R"({"id":"\ud83d","hash":"h"})"),
      body(R"({"id":"\q","hash":"h"})"),  // an unknown escape
      body(R"({"id":"\u00g0","hash":"h"})"),
      body("{\"id\":\"\\u\x10"
           "000\",\"hash\":\"h\"}"),
      body("{\"id\":\"tab\there\",\"hash\":\"h\"}"),  // a raw control character
      body("{\"id\":\"\xc0\x80\",\"hash\":\"h\"}"),   // overlong, surrogate, too high
      body("{\"id\":\"\xed\xa0\x80\",\"hash\":\"h\"}"),
      body("{\"id\":\"\xf4\x90\x80\x80\",\"hash\":\"h\"}"),
      body("{\"id\":\"\xc3\",\"hash\":\"h\"}"),
      body(R"({"id":"a","hash":null})"),
      body(R"({"id":"a","hash":1})"),
      body(R"({"id":"a"})"),
      body("5"),
      R"({"roundId":"r","notes":[],"conflicts":[],"resolved":[],"roundId":"s"})",
      R"({"roundId":"r","notes":[],"conflicts":[]})",
      R"({"roundId":"r","notes":[],"conflicts":[],"resolved":[]} x)",
      R"({"roundId":"r","notes":[],"conflicts":[],"resolved":[],})",
      R"({"roundId":"r","notes":[,],"conflicts":[],"resolved":[]})",
      "\xef\xbb\xbf{\"roundId\":\"r\",\"notes\":[],\"conflicts\":[],\"resolved\":[]}",
      R"({"roundId":"r","notes":[],"conflicts":[],"resolved":[)",
      "",
  };
  // In the row with \x10 the literal is split so that the hex escape does not take in the 000
  // after it.
  for (const QByteArray& b : left) {
    // The pass must give up on each of these, even where the general reading accepts the body, as
    // it does with the extra member x.
    EXPECT_EQ(readCommitInOnePass(b), std::nullopt) << b.toStdString();
    const auto object = decodeObject(b);
    // A body that is no JSON object never reaches fromJson and counts as rejected.
    const auto general = object ? CommitRequest::fromJson(*object) : std::nullopt;
    EXPECT_EQ(decode<CommitRequest>(b), general) << b.toStdString();
  }
}
