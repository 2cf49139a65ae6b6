/*
 * Serves a table of settings over GDBus and announces changes to it. The constructor exports the
 * object, own_name() makes it reachable under the portal's well-known name, and on_call() answers
 * from the values_ table that store() and set() fill. Settings a client should find on its first
 * read must be stored before the name is taken. Calls are dispatched by the main context that was
 * the thread default at construction, so that context has to run for clients to get answers.
 */
#include "fake_portal.h"

#include "platform/services/color_scheme.h"

namespace ruvo::platform::testing {
namespace {

// GDBus checks incoming calls against this description, so on_call() sees just the methods
// declared here, with arguments of the declared types.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

GVariant* get_version(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
  return g_variant_new_uint32(1);
}

}  // namespace

// Takes its own reference, so the caller may drop its one while the portal lives.
FakePortal::FakePortal(GDBusConnection* bus) : bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {&FakePortal::on_call, &get_version, nullptr, {}};
  // The object's address is registered as user data for on_call(), so the portal must stay where
  // it is until it is unregistered. A failed registration leaves the id at 0.
  registration_ = g_dbus_connection_register_object(bus_, PortalColorScheme::kObjectPath, node->interfaces[0],
                                                    &vtable, this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

// The object is unregistered before the values are released, because on_call() reads them.
FakePortal::~FakePortal() {
  // Released with an answer, so the next test's portal can take the name at once.
  if (owns_name_) {
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReleaseName",
                                                  g_variant_new("(s)", PortalColorScheme::kBusName), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  for (auto& [name, value] : values_) g_variant_unref(value);
  g_object_unref(bus_);
}

Result<void> FakePortal::own_name() {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", PortalColorScheme::kBusName, 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    std::string text = std::string("RequestName: ") + error->message;
    g_error_free(error);
    return make_error(std::move(text));
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // An answer other than 1 means that another connection holds the name. owns_name_ then stays
  // false, and the destructor will not try to release it.
  if (answer != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) return make_error("the portal's name is taken");
  owns_name_ = true;
  return {};
}

void FakePortal::store(const std::string& ns, const std::string& key, GVariant* value) {
  // A reference into the map: a new key starts as a null pointer, and an existing one has its old
  // value released before it is replaced.
  GVariant*& slot = values_[{ns, key}];
  if (slot) g_variant_unref(slot);
  // Sinking turns a floating reference into an owned one; a value that is not floating gains a
  // reference instead. Either way the table owns one, which the destructor gives back.
  slot = g_variant_ref_sink(value);
}

void FakePortal::set(const std::string& ns, const std::string& key, GVariant* value) {
  // Stored first, so a client that reads in response to the signal gets the new value. It also
  // gives the table its reference before the signal's tuple takes another.
  store(ns, key, value);
  g_dbus_connection_emit_signal(bus_, nullptr, PortalColorScheme::kObjectPath, PortalColorScheme::kInterface,
                                "SettingChanged",
                                g_variant_new("(ssv)", ns.c_str(), key.c_str(), values_[{ns, key}]), nullptr);
  // Emitting merely queues the message; flushing blocks until it has been written to the bus.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void FakePortal::on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* portal = static_cast<FakePortal*>(self);
  const std::string name = method;
  if (name == "Read") {
    ++portal->reads_;
    const char* ns = nullptr;
    const char* key = nullptr;
    // "&s" borrows the strings from parameters, so they are not freed here.
    g_variant_get(parameters, "(&s&s)", &ns, &key);
    auto found = portal->values_.find({ns, key});
    if (found == portal->values_.end()) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      // Each invocation is answered exactly once, so the error must not fall through to the
      // replies below.
      return;
    }
    // The portal's Read boxes the value once more than its signature says.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(v)", g_variant_new_variant(found->second)));
    return;
  }
  // ReadAll: every namespace, whatever was asked.
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
  // The table is keyed by (namespace, key) pairs, but the reply needs one dictionary per
  // namespace: two keys under the same namespace become one outer entry with two inner ones. The
  // pointers here are borrowed from values_.
  std::map<std::string, std::map<std::string, GVariant*>> by_namespace;
  for (const auto& [name_key, value] : portal->values_) by_namespace[name_key.first][name_key.second] = value;
  for (const auto& [ns, entries] : by_namespace) {
    GVariantBuilder inner;
    g_variant_builder_init(&inner, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [key, value] : entries) g_variant_builder_add(&inner, "{sv}", key.c_str(), value);
    // Passing a builder for "a{sv}" ends it and uses up its contents, so inner needs no clearing
    // and is set up afresh for the next namespace. The same holds for all in the reply below.
    g_variant_builder_add(&all, "{sa{sv}}", ns.c_str(), &inner);
  }
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
}

}  // namespace ruvo::platform::testing
