#include "platform/kit/pixbuf_library.h"


#include "base/shared_library.h"

namespace platform {

PixbufLibrary open_pixbuf(const std::string& soname) {
  const base::SharedLibrary library(soname, "GdkPixbuf");
  PixbufLibrary p{};
  library.look_up("gdk_pixbuf_new_from_file", p.new_from_file);
  library.look_up("gdk_pixbuf_loader_new", p.loader_new);
  library.look_up("gdk_pixbuf_loader_write", p.loader_write);
  library.look_up("gdk_pixbuf_loader_close", p.loader_close);
  library.look_up("gdk_pixbuf_loader_get_pixbuf", p.loader_get_pixbuf);
  library.look_up("gdk_pixbuf_apply_embedded_orientation", p.apply_embedded_orientation);
  library.look_up("gdk_pixbuf_get_width", p.get_width);
  library.look_up("gdk_pixbuf_get_height", p.get_height);
  library.look_up("gdk_pixbuf_get_n_channels", p.get_n_channels);
  library.look_up("gdk_pixbuf_get_rowstride", p.get_rowstride);
  library.look_up("gdk_pixbuf_get_has_alpha", p.get_has_alpha);
  library.look_up("gdk_pixbuf_read_pixels", p.read_pixels);
  library.look_up("g_object_ref", p.object_ref);
  library.look_up("g_object_unref", p.object_unref);
  return p;  // the library stays open for the rest of the process
}

const PixbufLibrary& pixbuf() {
  // The soname the development package's link would have named; a failed open throws out of
  // the initialiser, so the next use tries again.
  static const PixbufLibrary* library = new PixbufLibrary(open_pixbuf("libgdk_pixbuf-2.0.so.0"));
  return *library;
}

}  // namespace platform
