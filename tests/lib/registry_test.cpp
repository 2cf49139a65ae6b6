/*
 * Takes commands through the whole table: a row is added with its argument specs, dispatch finds
 * it by name, decodes the JSON arguments against the specs, runs the handler and hands back an
 * Answer. Most tests share a fixture whose probe command echoes its decoded arguments, so decoding
 * can be judged from the reply. The others build their own registry, or call decode_args,
 * Answer::from or ManagedState directly. Failures come back as error answers or failed results
 * with exact texts, which the tests compare word for word.
 */
#include "lib/registry.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/app_commands.h"

namespace ruvo {
namespace {

// Host needs an event sink, but these tests look at no events, so each one is dropped and reported
// as delivered.
struct NullEvents : EventSink {
  bool emit(std::string_view, const Json&) override { return true; }
};

// Each test gets a new fixture, so the counters start at zero and no row is left over from another
// test. The handlers capture this, which ties the registry to the fixture's lifetime.
struct Fixture : ::testing::Test {
  Fixture() {
    (void)registry.add({"probe",
                        {{"path", ArgType::String},
                         {"cols", ArgType::U16},
                         {"id", ArgType::U32, true},
                         {"recursive", ArgType::Bool, true},
                         {"onEvent", ArgType::Channel, true}},
                        [this](const Args& a, Host&) {
                          // Counts entries into the handler, so a test can prove that a rejected
                          // call never reached it.
                          ++runs;
                          Json out{{"path", a.str("path")}, {"cols", a.u16("cols")}};
                          // An optional argument that was not given is echoed as null. A false or
                          // 0 that was given stays visible as such, which keeps the two cases
                          // apart.
                          out["id"] = a.opt_u32("id") ? Json(*a.opt_u32("id")) : Json(nullptr);
                          out["recursive"] = a.opt_bool("recursive") ? Json(*a.opt_bool("recursive")) : Json(nullptr);
                          out["channel"] = a.has("onEvent") ? Json(a.channel("onEvent").id()) : Json(nullptr);
                          return Answer::value(out);
                        }});
    EXPECT_TRUE(register_app_commands(registry).ok());
  }
  Answer call(std::string_view name, const Json& args) { return registry.dispatch(name, args, host); }

  Registry registry;
  ManagedState state;
  NullEvents events;
  int quits = 0;
  // Built from state and events, so it must stay declared after them: members are initialized in
  // declaration order. The last entry is the quit callback, which here only counts.
  Host host{state, nullptr, events, [this] { ++quits; }};
  int runs = 0;
};

TEST_F(Fixture, UnknownCommandRunsNothing) {
  auto a = call("nope", Json::object());
  ASSERT_TRUE(a.is_error());
  EXPECT_EQ(a.error_text(), "Command nope not found");
  // Names match exactly: no case folding, no trimming.
  EXPECT_TRUE(call("Probe", {{"path", "/a"}, {"cols", 1}}).is_error());
  // The second call has valid arguments for probe, so only the capital P can have made it fail.
  EXPECT_EQ(runs, 0);
}

// A required key that is missing and one that is null fail differently: the first is reported as
// missing, the second as a wrong type. Null in place of the whole argument object acts like an
// empty object, but an array is an error. Range limits are tested from outside: 70000 is above the
// u16 maximum of 65535, and 4294967296 is one above the u32 maximum.
TEST_F(Fixture, DecodingErrorsNameKeyAndCommandInTableOrder) {
  struct Case {
    Json args;
    std::string error;
  };
  std::vector<Case> cases = {
      {Json::object(), "command probe missing required key path"},
      {Json(nullptr), "command probe missing required key path"},
      {{{"cols", 1}}, "command probe missing required key path"},
      // The first failing key in table order wins, whatever the object's order.
      {{{"cols", "x"}, {"path", 5}},
       "invalid args `path` for command `probe`: invalid type: integer `5`, expected a string"},
      {{{"path", "/a"}, {"cols", 70000}},
       "invalid args `cols` for command `probe`: invalid value: integer `70000`, expected u16"},
      {{{"path", "/a"}, {"cols", -1}},
       "invalid args `cols` for command `probe`: invalid value: integer `-1`, expected u16"},
      {{{"path", "/a"}, {"cols", 1.5}},
       "invalid args `cols` for command `probe`: invalid type: floating point `1.5`, expected u16"},
      {{{"path", nullptr}, {"cols", 1}},
       "invalid args `path` for command `probe`: invalid type: null, expected a string"},
      {{{"path", "/a"}, {"cols", 1}, {"id", 4294967296ULL}},
       "invalid args `id` for command `probe`: invalid value: integer `4294967296`, expected u32"},
      {{{"path", "/a"}, {"cols", 1}, {"recursive", "yes"}},
       "invalid args `recursive` for command `probe`: invalid type: string \"yes\", expected a boolean"},
      {{{"path", "/a"}, {"cols", 1}, {"onEvent", 3}},
       "invalid args `onEvent` for command `probe`: invalid type: integer `3`, expected a channel "
       "reference \"__RUVO_CHANNEL__:<id>\""},
      {{{"path", "/a"}, {"cols", 1}, {"onEvent", "__RUVO_CHANNEL__:x"}},
       "invalid args `onEvent` for command `probe`: invalid value: string \"__RUVO_CHANNEL__:x\", "
       "expected a channel reference \"__RUVO_CHANNEL__:<id>\""},
      {{{"path", "/a"}, {"cols", 1}, {"onEvent", "__RUVO_CHANNEL__:"}},
       "invalid args `onEvent` for command `probe`: invalid value: string \"__RUVO_CHANNEL__:\", "
       "expected a channel reference \"__RUVO_CHANNEL__:<id>\""},
      {Json::array({1}),
       "invalid args `path` for command `probe`: invalid type: sequence, expected a map of arguments"},
  };
  // Channel ids outside u32 or with anything but digits after the prefix: never channel 0 or a
  // wrapped id, which would route another call's messages.
  for (const char* reference : {"__RUVO_CHANNEL__:99999999999", "__RUVO_CHANNEL__:4294967296",
                                "__RUVO_CHANNEL__:-1", "__RUVO_CHANNEL__:+1", "__RUVO_CHANNEL__:1 ",
                                "__RUVO_CHANNEL__: 1", "__RUVO_CHANNEL__:0x1"}) {
    // The expected text quotes the reference unchanged, so the trailing or leading space must show
    // up in the message too. Cut to 32 bits, 4294967296 would become 0, a valid id.
    cases.push_back({{{"path", "/a"}, {"cols", 1}, {"onEvent", reference}},
                     "invalid args `onEvent` for command `probe`: invalid value: string \"" +
                         std::string(reference) +
                         "\", expected a channel reference \"__RUVO_CHANNEL__:<id>\""});
  }
  for (const auto& c : cases) {
    auto a = call("probe", c.args);
    ASSERT_TRUE(a.is_error()) << c.args.dump();
    EXPECT_EQ(a.error_text(), c.error) << c.args.dump();
  }
  // One check after the loop covers all cases: decoding finishes before the handler starts, so no
  // failed call has side effects.
  EXPECT_EQ(runs, 0);
}

TEST_F(Fixture, OptionalKeysAbsentAndNullMeanTheSame) {
  // 65535 is the largest value cols accepts; the second call adds explicit nulls and a key the row
  // does not list, which is ignored.
  Json absent = call("probe", {{"path", "/a"}, {"cols", 65535}}).json();
  Json nulls = call("probe", {{"path", "/a"}, {"cols", 65535}, {"id", nullptr}, {"recursive", nullptr},
                              {"onEvent", nullptr}, {"unlisted", 1}})
                   .json();
  EXPECT_EQ(absent, nulls);
  EXPECT_EQ(absent["cols"], 65535);
  EXPECT_TRUE(absent["recursive"].is_null());

  // The other ends of the ranges: 0 for cols, and the u32 maximum for both the id and the channel
  // number.
  Json given = call("probe", {{"path", "/a"}, {"cols", 0}, {"id", 4294967295U}, {"recursive", false},
                              {"onEvent", "__RUVO_CHANNEL__:4294967295"}})
                   .json();
  EXPECT_EQ(given["id"], 4294967295U);
  // A given false must not turn into null, or a handler could not tell it from an absent key.
  EXPECT_EQ(given["recursive"], false);
  EXPECT_EQ(given["channel"], 4294967295U);
}

// For ArgType::Any, null is a legitimate value even when the key is required, unlike for a string
// argument, where it is a type error. Only a key that is absent counts as missing.
TEST(JsonArgs, PassedThroughWithNullAsAValue) {
  const std::vector<ArgSpec> specs{{"value", ArgType::Any}, {"extra", ArgType::Any, true}};
  for (const Json& v : {Json(nullptr), Json(0), Json("x"), Json::array({1, "a"}), Json{{"k", {1}}}}) {
    auto args = decode_args("set", specs, {{"value", v}}, nullptr);
    ASSERT_TRUE(args.ok()) << v.dump();
    EXPECT_EQ(args->json("value"), v);
    // An absent optional gives a null pointer, which differs from a pointer to a JSON null.
    EXPECT_EQ(args->opt_json("extra"), nullptr);
  }
  auto missing = decode_args("set", specs, Json::object(), nullptr);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "command set missing required key value");
}

TEST_F(Fixture, AppCommands) {
  auto info = call("app_info", Json::object());
  ASSERT_TRUE(info.is_value());
  EXPECT_EQ(info.json()["name"], "app");
  EXPECT_EQ(info.json()["version"], "0.2.0");
  EXPECT_EQ(info.json()["os"], "linux");
  // The page sees the keys in record order, not sorted.
  std::vector<std::string> keys;
  // Iteration follows the order in which the keys are stored, so this fails if the record is ever
  // built in another order.
  for (const auto& [key, value] : info.json().items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "version", "os", "arch"}));
  auto hello = call("greet", {{"name", "Ada"}});
  ASSERT_TRUE(hello.is_value());
  // Only the start of the greeting is fixed; the rest of the text may change without breaking this
  // test.
  EXPECT_TRUE(hello.json().get<std::string>().starts_with("Hello, Ada!"));

  // quit_app answers null and leaves ending the process to the host.
  auto quit = call("quit_app", Json::object());
  ASSERT_TRUE(quit.is_value());
  EXPECT_TRUE(quit.json().is_null());
  // The handler called the host's quit callback exactly once.
  EXPECT_EQ(quits, 1);
}

// A handler that throws (a bug, or memory running out) is answered like a failed command, so the
// exception never unwinds into the host's event loop; the registry keeps answering afterwards.
TEST(RegistryDispatch, AnExceptionFromAHandlerIsAnsweredAsAnErrorText) {
  struct Case {
    const char* name;
    Handler handler;
    const char* error;
  } cases[] = {
      {"throws_std", [](const Args&, Host&) -> Answer { throw std::runtime_error("disk on fire"); },
       "command throws_std failed: disk on fire"},
      {"throws_alloc", [](const Args&, Host&) -> Answer { throw std::bad_alloc(); },
       "command throws_alloc failed: std::bad_alloc"},
      {"throws_other", [](const Args&, Host&) -> Answer { throw 42; }, "command throws_other failed"},
  };
  Registry registry;
  ManagedState state;
  NullEvents events;
  Host host{state, nullptr, events, [] {}};
  // All throwing rows are in place before the first dispatch, so each later call also shows that
  // the earlier exceptions did no lasting harm to the table.
  for (const Case& c : cases) ASSERT_TRUE(registry.add({c.name, {}, c.handler}).ok());
  ASSERT_TRUE(registry.add({"fine", {}, [](const Args&, Host&) { return Answer::value("still here"); }}).ok());
  for (const Case& c : cases) {
    Answer answer = registry.dispatch(c.name, Json::object(), host);
    ASSERT_TRUE(answer.is_error()) << c.name;
    // A standard exception adds its what() text after a colon. The thrown 42 has no text, so that
    // message ends at "failed".
    EXPECT_EQ(answer.error_text(), c.error);
  }
  // Runs after three handlers have thrown.
  EXPECT_EQ(registry.dispatch("fine", Json::object(), host).json(), "still here");
}

TEST(RegistryTable, SecondRowWithSameNameIsRefused) {
  Registry r;
  auto handler = [](const Args&, Host&) { return Answer::null(); };
  EXPECT_TRUE(r.add({"x", {}, handler}).ok());
  // The same name is enough for a refusal, even when the rest of the row is identical.
  EXPECT_FALSE(r.add({"x", {}, handler}).ok());
}

// The result's type picks the kind of answer: bytes stay bytes, a failed result becomes an error
// whatever its value type, and a successful void result becomes JSON null.
TEST(AnswerKinds, FromResults) {
  EXPECT_TRUE(Answer::from(Result<RawBytes>(RawBytes{"\x00\x01"})).is_bytes());
  EXPECT_TRUE(Answer::from(Result<std::string>(make_error("notFound"))).is_error());
  EXPECT_TRUE(Answer::from(Result<void>()).json().is_null());
}

// The C++ type is the key, so one object per type can be held and looking up a type that was not
// added gives null.
TEST(ManagedStateTest, SecondRegistrationOfATypeFails) {
  ManagedState s;
  EXPECT_TRUE(s.manage(std::make_unique<int>(1), "int").ok());
  auto again = s.manage(std::make_unique<int>(2), "int");
  ASSERT_FALSE(again.ok());
  // The refused object does not replace the first one: the value is still 1, not 2.
  EXPECT_EQ(*s.find<int>(), 1);
  EXPECT_EQ(s.find<double>(), nullptr);
}

}  // namespace
}  // namespace ruvo
