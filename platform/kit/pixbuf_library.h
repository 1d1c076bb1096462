#pragma once
// GdkPixbuf, which reads pictures of every format, opened at the first picture read rather than
// as the program starts: it brings GLib, GIO and half a dozen more, whose loading and symbol
// lookups every start of the helper paid though few of its runs read a picture
// (base/shared_library.h). Its types and constants come from its header as usual.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace platform {

struct PixbufLibrary {
  decltype(&::gdk_pixbuf_new_from_file) new_from_file;
  decltype(&::gdk_pixbuf_loader_new) loader_new;
  decltype(&::gdk_pixbuf_loader_write) loader_write;
  decltype(&::gdk_pixbuf_loader_close) loader_close;
  decltype(&::gdk_pixbuf_loader_get_pixbuf) loader_get_pixbuf;
  decltype(&::gdk_pixbuf_apply_embedded_orientation) apply_embedded_orientation;
  decltype(&::gdk_pixbuf_get_width) get_width;
  decltype(&::gdk_pixbuf_get_height) get_height;
  decltype(&::gdk_pixbuf_get_n_channels) get_n_channels;
  decltype(&::gdk_pixbuf_get_rowstride) get_rowstride;
  decltype(&::gdk_pixbuf_get_has_alpha) get_has_alpha;
  decltype(&::gdk_pixbuf_read_pixels) read_pixels;
  decltype(&::g_object_ref) object_ref;  // GObject's, which the library brings
  decltype(&::g_object_unref) object_unref;
};

// The library of that soname; throws std::runtime_error "cannot open GdkPixbuf: ..." when it
// cannot be opened or lacks an entry point.
PixbufLibrary open_pixbuf(const std::string& soname);

// The installed library, opened by the first caller; throws as open_pixbuf does.
const PixbufLibrary& pixbuf();

}  // namespace platform
