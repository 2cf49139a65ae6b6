#include "text/json.h"

#include <gtest/gtest.h>

#include <string>

namespace ruvo::text {
namespace {

TEST(Json, ParseReportsFaultsAsValues) {
  auto ok = parse_json(R"({"id":1,"cmd":"x"})");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value()["id"], 1);
  for (const char* bad : {"", "{", "{\"a\":}", "nul", "{\"s\":\"\xFF\"}", "1 2"}) {
    auto r = parse_json(bad);
    EXPECT_FALSE(r.ok()) << bad;
    if (!r.ok()) {
      EXPECT_NE(r.error().find("parse error"), std::string::npos) << r.error();
    }
  }
}

TEST(Json, ParseRefusesOutOfRangeNumbersAndDeepNestingWithoutThrowing) {
  const std::string deep_arrays = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  std::string deep_objects;
  for (std::size_t i = 0; i <= kMaxJsonDepth; ++i) deep_objects += R"({"a":)";
  deep_objects += "1" + std::string(kMaxJsonDepth + 1, '}');
  struct Case {
    std::string text;
    std::string error_part;
  } cases[] = {
      {R"({"id":1e999})", "number overflow"},
      {"[-1e400]", "number overflow"},
      {"1e309", "number overflow"},
      {deep_arrays, "nesting deeper than 512 levels"},
      {deep_objects, "nesting deeper than 512 levels"},
      // Refused before the end, so an unterminated flood costs no more than the cap.
      {std::string(1'000'000, '['), "nesting deeper than 512 levels"},
      {std::string(100'000, '{'), "parse error"},  // a key is missing long before the cap
  };
  for (const auto& c : cases) {
    auto r = parse_json(c.text);
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 40);
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
  }
}

TEST(Json, ParseAcceptsNestingUpToTheCapAndTheValueCopies) {
  const std::string at_cap = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  auto r = parse_json(at_cap);
  ASSERT_TRUE(r.ok()) << r.error();
  const Json copy = r.value();  // copying recurses per level: the cap keeps it shallow enough
  EXPECT_EQ(dump_json(copy), at_cap);
  // Depth counts open containers, not every container seen: siblings never add up.
  std::string wide = "[";
  for (int i = 0; i < 10'000; ++i) wide += i == 0 ? "[[1]]" : ",[[1]]";
  wide += "]";
  EXPECT_TRUE(parse_json(wide).ok());
  // Numbers at the edge of the range still parse.
  EXPECT_TRUE(parse_json("[1.7976931348623157e308, -1e-400, 18446744073709551615]").ok());
}

TEST(Json, DumpMatchesTheLibrarysCompactFormForValidText) {
  const Json samples[] = {
      Json::parse(R"({"b":[1,-2,3.5,true,false,null],"a":{"nested":"q\"uote\\back\/slash"}})"),
      Json("controls \u0001\u001f\b\f\n\r\t del\u007f"),
      Json("caf\u00e9 \u65e5\u672c \xF0\x9F\x98\x80 \u2028"),
      Json::array(),
      Json::object(),
      Json(18446744073709551615ULL),
      Json(-9223372036854775807LL - 1),
      Json(0.1),
  };
  for (const Json& j : samples) EXPECT_EQ(dump_json(j), j.dump()) << j.dump();
}

TEST(Json, DumpIsCompactAndNeverThrows) {
  EXPECT_EQ(dump_json(Json{{"a", 1}, {"b", nullptr}}), R"({"a":1,"b":null})");
  EXPECT_EQ(dump_json(Json("x\xFFy")), "\"x\xEF\xBF\xBDy\"");
  // One replacement per maximal subpart, keys included.
  EXPECT_EQ(dump_json(Json{{"k\xE2\x82", "\xF0\x9F\x98"}}), "{\"k\xEF\xBF\xBD\":\"\xEF\xBF\xBD\"}");
  EXPECT_EQ(dump_json(Json(std::string("a\0b", 3))), "\"a\\u0000b\"");
}

}  // namespace
}  // namespace ruvo::text
