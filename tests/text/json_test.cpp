#include "text/json.h"

#include <gtest/gtest.h>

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
