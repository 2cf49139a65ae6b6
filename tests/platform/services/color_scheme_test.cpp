/*
 * Checks how the desktop's light or dark preference is decoded, combined with the GTK theme, and
 * followed over D-Bus. The value tests call plain functions; the portal tests run a FakePortal and
 * a PortalColorScheme on separate connections to a private bus. Both ends live in this process, so
 * their messages are dispatched when a test iterates the default main context. A test therefore
 * stores a value, takes the portal's name, creates the watch, and then iterates until the callback
 * has recorded what it expects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fake_portal.h"
#include "platform/services/color_scheme.h"

namespace ruvo::platform {
namespace {

using testing::FakePortal;
using Clock = std::chrono::steady_clock;
using Seen = std::vector<std::optional<ColorScheme>>;

// Runs the default main context until `done` holds or `limit` has passed.
template <class Pred>
bool iterate_until(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // The steady clock keeps the limit independent of changes to the wall clock. The iteration below
  // does not block, so the deadline is looked at again even when no event arrives.
  const auto deadline = Clock::now() + limit;
  while (!done() && Clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  // Asked once more, because the last iteration may have fulfilled the condition just as the
  // deadline passed.
  return done();
}

// The condition never holds, so this runs for the full 200 ms. It gives an unwanted callback time
// to arrive before a test asserts that none did.
void settle() {
  iterate_until([] { return false; }, std::chrono::milliseconds(200));
}

// The result is a floating reference, which the receiver takes over: store() sinks it, and
// g_variant_new() consumes it as a "v" argument. Callers have nothing to release.
GVariant* u32(guint32 n) { return g_variant_new_uint32(n); }

TEST(ColorSchemeValue, UnboxesTheUint32AndRefusesEverythingElse) {
  // Boxes are opened before the type is checked: <<uint32 2>> gives kLight after two layers, while
  // five layers are refused. The type must match exactly, so int32 1 gives no value although its
  // number would be valid.
  struct Case {
    const char* text;  // GVariant text format
    std::optional<ColorScheme> expected;
  } cases[] = {
      {"uint32 0", ColorScheme::kNoPreference},
      {"uint32 1", ColorScheme::kDark},
      {"uint32 2", ColorScheme::kLight},
      {"<uint32 1>", ColorScheme::kDark},       // as SettingChanged carries it
      {"<<uint32 2>>", ColorScheme::kLight},    // as Read answers it
      {"uint32 3", std::nullopt},
      {"int32 1", std::nullopt},
      {"'dark'", std::nullopt},
      {"<<<<<uint32 1>>>>>", std::nullopt},     // boxed past any portal's habit
      {"(uint32 1,)", std::nullopt},
  };
  for (const Case& c : cases) {
    // g_variant_parse returns a full reference, not a floating one, hence the unref at the end of
    // the loop.
    GVariant* value = g_variant_parse(nullptr, c.text, nullptr, nullptr, nullptr);
    ASSERT_NE(value, nullptr) << c.text;
    EXPECT_EQ(color_scheme_from_variant(value), c.expected) << c.text;
    g_variant_unref(value);
  }
  EXPECT_EQ(color_scheme_from_variant(nullptr), std::nullopt);
}

TEST(ColorSchemeValue, ThePortalsChoiceWinsAndGtkFillsIn) {
  // GTK decides both when the portal has no preference and when it gave no answer. An explicit
  // kLight beats a dark GTK theme.
  struct Case {
    std::optional<ColorScheme> portal;
    bool gtk_dark;
    bool expected;
  } cases[] = {
      {ColorScheme::kDark, false, true},
      {ColorScheme::kLight, true, false},
      {ColorScheme::kNoPreference, true, true},
      {ColorScheme::kNoPreference, false, false},
      {std::nullopt, true, true},
      {std::nullopt, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(prefers_dark(c.portal, c.gtk_dark), c.expected);
}

TEST(ColorSchemeValue, GtkThemeIsDarkByItsDarkVariantOrItsName) {
  // The name counts as dark when it ends in "-dark" in any letter case: Arc-Dark does, while
  // Yaru-dark-blue, Darkish and a bare "dark" do not. The prefer_dark flag is enough by itself,
  // and a null name is allowed.
  struct Case {
    bool prefer_dark;
    const char* name;
    bool expected;
  } cases[] = {
      {false, "Adwaita", false},   {false, "Adwaita-dark", true}, {false, "Arc-Dark", true},
      {true, "Adwaita", true},     {false, "Darkish", false},     {false, "dark", false},
      {false, "Yaru-dark-blue", false}, {false, nullptr, false},  {false, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gtk_theme_is_dark(c.prefer_dark, c.name), c.expected) << (c.name ? c.name : "(null)");
}

// One private bus for the suite, with nothing on it but what a test puts there.
class PortalColorSchemeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  // Runs after the test body, whose portal and watch are gone by then. That order matters, since
  // FakePortal's destructor still calls the bus over its connection to release the name.
  void TearDown() override {
    for (GDBusConnection* c : connections_) {
      g_dbus_connection_close_sync(c, nullptr, nullptr);
      g_object_unref(c);
    }
  }

  // A connection of its own, as each process on the desktop has.
  GDBusConnection* connect() {
    GError* error = nullptr;
    // MESSAGE_BUS_CONNECTION makes GDBus send the Hello call that gives the connection its unique
    // name. Without that the bus would not route its messages.
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(c, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    connections_.push_back(c);
    return c;
  }

  static GTestDBus* bus_;
  std::vector<GDBusConnection*> connections_;
};

GTestDBus* PortalColorSchemeTest::bus_ = nullptr;

TEST_F(PortalColorSchemeTest, ReadsTheValueThenFollowsEachChange) {
  FakePortal portal(connect());
  portal.store(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(1));
  ASSERT_TRUE(portal.own_name().ok());

  // Declared before the watch, so it is destroyed after it; the callback holds a reference to it.
  Seen seen;
  PortalColorScheme watch(connect(), [&](std::optional<ColorScheme> s) { seen.push_back(s); });
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], ColorScheme::kDark);
  // Just calls to Read are counted, so this also shows that the first value did not come through
  // ReadAll.
  EXPECT_EQ(portal.reads(), 1);

  for (auto [value, expected] : {std::pair{2u, ColorScheme::kLight}, std::pair{0u, ColorScheme::kNoPreference},
                                 std::pair{1u, ColorScheme::kDark}}) {
    // The sequence 2, 0, 1 starts from dark, so each step is a real change and must add exactly
    // one entry.
    const size_t before = seen.size();
    portal.set(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(value));
    ASSERT_TRUE(iterate_until([&] { return seen.size() == before + 1; })) << value;
    EXPECT_EQ(seen.back(), expected) << value;
  }
}

TEST_F(PortalColorSchemeTest, IgnoresOtherKeysBadValuesAndSendersThatAreNotThePortal) {
  FakePortal portal(connect());
  portal.store(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(2));
  ASSERT_TRUE(portal.own_name().ok());
  Seen seen;
  PortalColorScheme watch(connect(), [&](std::optional<ColorScheme> s) { seen.push_back(s); });
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 1; }));

  // Each of these four signals is wrong in one respect: the namespace, the key, the value's type,
  // or its range.
  portal.set("org.gnome.desktop.interface", PortalColorScheme::kKey, u32(1));
  portal.set(PortalColorScheme::kNamespace, "contrast", u32(1));
  portal.set(PortalColorScheme::kNamespace, PortalColorScheme::kKey, g_variant_new_string("prefer-dark"));
  portal.set(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(9));
  // Another program on the bus announcing the same change is not the portal.
  GDBusConnection* impostor = connect();
  // Path, interface, member and arguments equal a genuine announcement, so the sender is the one
  // thing that tells them apart. The value is dark while the current one is light, so accepting it
  // would show up in seen.
  g_dbus_connection_emit_signal(impostor, nullptr, PortalColorScheme::kObjectPath, PortalColorScheme::kInterface,
                                "SettingChanged",
                                g_variant_new("(ssv)", PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(1)),
                                nullptr);
  g_dbus_connection_flush_sync(impostor, nullptr, nullptr);
  settle();
  EXPECT_EQ(seen, (Seen{ColorScheme::kLight}));

  portal.set(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(1));
  ASSERT_TRUE(iterate_until([&] { return seen.size() == 2; }));
  // Waits again after the expected change, so that a late or repeated callback would be caught.
  settle();
  EXPECT_EQ(seen, (Seen{ColorScheme::kLight, ColorScheme::kDark}));
}

TEST_F(PortalColorSchemeTest, AnswersNoValueWithoutAPortalOrWithoutTheKey) {
  {
    Seen seen;
    PortalColorScheme watch(connect(), [&](std::optional<ColorScheme> s) { seen.push_back(s); });
    ASSERT_TRUE(iterate_until([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (Seen{std::nullopt})) << "nobody owns the portal's name";
  }
  // Nothing is stored, so Read answers with the NotFound error, which must reach the callback as
  // no value.
  FakePortal portal(connect());  // an older portal: no appearance namespace
  ASSERT_TRUE(portal.own_name().ok());
  Seen seen;
  PortalColorScheme watch(connect(), [&](std::optional<ColorScheme> s) { seen.push_back(s); });
  ASSERT_TRUE(iterate_until([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, (Seen{std::nullopt}));
}

TEST_F(PortalColorSchemeTest, AWatchDestroyedBeforeTheAnswerIsNeverCalled) {
  FakePortal portal(connect());
  portal.store(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(1));
  ASSERT_TRUE(portal.own_name().ok());
  int calls = 0;
  {
    // No main context iteration happens between construction and destruction, so an answer to the
    // first read cannot have been delivered yet. The change announced afterwards covers the signal
    // subscription as well.
    PortalColorScheme watch(connect(), [&](std::optional<ColorScheme>) { ++calls; });
  }
  portal.set(PortalColorScheme::kNamespace, PortalColorScheme::kKey, u32(2));
  settle();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace ruvo::platform
