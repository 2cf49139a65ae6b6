#pragma once
// The UI files carried inside the executable: one GResource bundle linked in as static data, each
// file zlib-compressed, inflated when it is served.

#include <optional>
#include <string_view>

#include "lib/result.h"
#include "platform/gobject_ptr.h"

namespace ruvo::platform {

class EmbeddedAssets {
 public:
  // Opens the bundle linked into this executable.
  static Result<EmbeddedAssets> open();

  // `path` is relative to the UI root ("index.html", "assets/app.js").
  bool contains(std::string_view path) const;
  std::optional<GBytesPtr> read(std::string_view path) const;

  // Hands the bundle's pages back to the system; the next read pages them in again from the
  // executable. Inflating a file leaves the compressed pages it came from resident, and once the
  // page has loaded nothing reads them for a long time.
  void release_pages() const;

 private:
  explicit EmbeddedAssets(GResourcePtr resource) : resource_(std::move(resource)) {}
  GResourcePtr resource_;
};

}  // namespace ruvo::platform
