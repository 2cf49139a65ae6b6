/*
 * Serves UI files from a GResource bundle linked in between the two symbols declared below. open()
 * wraps that range without copying it and builds the resource; contains() and read() look paths up
 * in it under one fixed prefix. release_pages() works on the raw address range instead, so it
 * needs no change to the resource.
 */
#include "platform/embedded_assets.h"

#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gio/gio.h>

extern "C" const char ruvo_ui_bundle_begin[];
extern "C" const char ruvo_ui_bundle_end[];

namespace ruvo::platform {

namespace {

std::string resource_path(std::string_view path) { return "/dev/ruvo/ui/" + std::string(path); }

}  // namespace

Result<EmbeddedAssets> EmbeddedAssets::open() {
  // The linked range lasts as long as the process, so static bytes need no free function.
  GBytesPtr data(g_bytes_new_static(ruvo_ui_bundle_begin,
                                    static_cast<gsize>(ruvo_ui_bundle_end - ruvo_ui_bundle_begin)));
  GErrorSlot error;
  GResource* resource = g_resource_new_from_data(data.get(), error.out());
  if (!resource) return make_error(std::string("embedded UI bundle is unreadable: ") + error.message());
  return EmbeddedAssets(GResourcePtr(resource));
}

bool EmbeddedAssets::contains(std::string_view path) const {
  gsize size = 0;
  guint32 flags = 0;
  return g_resource_get_info(resource_.get(), resource_path(path).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                             &size, &flags, nullptr);
}

std::optional<GBytesPtr> EmbeddedAssets::read(std::string_view path) const {
  GBytes* bytes = g_resource_lookup_data(resource_.get(), resource_path(path).c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return std::nullopt;
  return GBytesPtr(bytes);
}

void EmbeddedAssets::release_pages() const {
  // Only whole pages inside the bundle: its first and last page may hold other read-only data.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // The start rounds up and the end rounds down, which relies on a power-of-two page size: with
  // 4096, 0x1010 to 0x5ff0 becomes 0x2000 to 0x5000. A bundle within one page leaves end <= begin.
  const auto begin = (reinterpret_cast<std::uintptr_t>(ruvo_ui_bundle_begin) + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(ruvo_ui_bundle_end) & ~(page - 1);
  // The bundle is a read-only mapping of the executable: dropped pages are read from it again.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace ruvo::platform
