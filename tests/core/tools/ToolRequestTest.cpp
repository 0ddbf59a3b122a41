/*
 * Checks how JSON text becomes a ToolRequest and how its parameters are read. parse gives a whole
 * request or nothing, and params keeps each value with its JSON type. The readers integer, string
 * and strings then look up a name and give an empty optional when the value has the wrong type.
 * The last test covers JSONValue alone, decoding and encoding bare values.
 */
#include <gtest/gtest.h>

#include "core/tools/ToolRequest.h"
#include "tests/support/TestSupport.h"

TEST(ToolRequest, ParsesOnlyWellFormedCalls) {
  // id has to be a string and method has to be there. params may be missing, null or an object,
  // but not an array or a string. Unknown keys are ignored.
  const struct {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"id":"1","method":"store.list"})", true},
      {R"({"id":"1","method":"store.list","params":null,"extra":[1]})", true},
      {R"({"id":1,"method":"store.list"})", false},
      {R"({"id":"1"})", false},
      {R"({"id":"1","method":"x","params":[]})", false},
      {R"({"id":"1","method":"x","params":"a"})", false},
      {R"(["id"])", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto r = ToolRequest::parse(c.json);
    EXPECT_EQ(r.has_value(), c.ok) << c.json;
    if (r && c.ok) {
      // Missing and null params both end up as an empty object, so callers need not tell them
      // apart.
      EXPECT_TRUE(r->params.isEmpty()) << c.json;
    }
  }
}

TEST(ToolRequest, KeepsEveryJsonCase) {
  const auto r = ToolRequest::parse(
      R"({"id":"7","method":"m","params":{"t":true,"n":1,"s":"1","z":null,"a":[1,[2,{"k":"v"}]],"o":{"x":false}}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "7");
  EXPECT_EQ(r->params["t"], JSONValue::boolean(true));
  EXPECT_EQ(r->params["n"], JSONValue::number(1.0));
  EXPECT_EQ(r->params["s"], JSONValue::string("1"));
  EXPECT_EQ(r->params["z"], JSONValue());
  EXPECT_EQ(
      r->params["a"],
      JSONValue::array({JSONValue::number(1),
                        JSONValue::array({JSONValue::number(2),
                                          JSONValue::object({{"k", JSONValue::string("v")}})})}));
  EXPECT_EQ(r->params["o"], JSONValue::object({{"x", JSONValue::boolean(false)}}));
  // Number and boolean stay distinct types; 1 does not pass for true.
  EXPECT_NE(JSONValue::number(1), JSONValue::boolean(true));
}

TEST(ToolRequest, TypedReaders) {
  const auto r = ToolRequest::parse(
      R"({"id":"1","method":"m","params":{"sixty":60,"a":59.99,"b":-0.5,"c":-2.9,"digits":"12",
          "yes":true,"big":1e19,"low":-9223372036854775808,"empty":"",
          "mixed":["a",1,null,"b"],"none":[2],"single":"x"}})");
  ASSERT_TRUE(r);
  // Fractions are cut toward zero: 59.99 gives 59, -0.5 gives 0 and -2.9 gives -2. Strings of
  // digits and booleans are not converted. 1e19 lies above the qint64 maximum of about 9.2e18 and
  // gives nothing, while the smallest qint64 still fits.
  const struct {
    const char* name;
    std::optional<qint64> value;
  } ints[] = {{"sixty", 60}, {"a", 59},       {"b", 0},
              {"c", -2},     {"digits", {}},  {"yes", {}},
              {"big", {}},   {"missing", {}}, {"low", std::numeric_limits<qint64>::min()}};
  for (const auto& c : ints) EXPECT_EQ(r->integer(c.name), c.value) << c.name;

  // An empty string is a value of its own, not a missing one.
  EXPECT_EQ(r->string("empty"), QString(""));
  EXPECT_EQ(r->string("sixty"), std::nullopt);
  // Elements that are not strings are skipped, so an array without strings gives an empty list. A
  // value that is no array gives an empty optional instead.
  EXPECT_EQ(r->strings("mixed"), (QStringList{"a", "b"}));
  EXPECT_EQ(r->strings("none"), QStringList());
  EXPECT_EQ(r->strings("single"), std::nullopt);
}

TEST(JSONValue, BareValuesRoundTrip) {
  // The texts are written compactly, without spaces, because encoding has to give back the very
  // same bytes.
  const struct {
    const char* text;
    JSONValue value;
  } cases[] = {{"\"Hallo \\\"du\\\"\"", JSONValue::string("Hallo \"du\"")},
               {"null", JSONValue()},
               {"true", JSONValue::boolean(true)},
               {"2.5", JSONValue::number(2.5)},
               {"[1,\"a\"]", JSONValue::array({JSONValue::number(1), JSONValue::string("a")})},
               {"{\"k\":{}}", JSONValue::object({{"k", JSONValue::object({})}})}};
  for (const auto& c : cases) {
    EXPECT_EQ(JSONValue::decode(c.text), c.value) << c.text;
    EXPECT_EQ(c.value.encoded(), QByteArray(c.text)) << c.text;
  }
  // The whole input has to be one value; a valid start with something left over is refused.
  EXPECT_FALSE(JSONValue::decode("1,2"));
  EXPECT_FALSE(JSONValue::decode("{"));
  EXPECT_FALSE(JSONValue::decode(""));
}
