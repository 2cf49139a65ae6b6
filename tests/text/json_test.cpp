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

TEST(Json, DumpIsCompactAndNeverThrows) {
  EXPECT_EQ(dump_json(Json{{"a", 1}, {"b", nullptr}}), R"({"a":1,"b":null})");
  EXPECT_EQ(dump_json(Json("x\xFFy")), "\"x\xEF\xBF\xBDy\"");
  EXPECT_EQ(dump_json(Json(std::string("a\0b", 3))), "\"a\\u0000b\"");
}

}  // namespace
}  // namespace ruvo::text
