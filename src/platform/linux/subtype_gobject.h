// Subtypes made at run time of GTK's own types, whose structures are not
// ours to derive from in C++: the sizes are theirs, read from the type system.
#pragma once

#include <glib-object.h>

namespace platform::gtk {

inline GType Subtype(GType parent, const char* name, GClassInitFunc class_init) {
  GTypeQuery query;
  g_type_query(parent, &query);
  return g_type_register_static_simple(parent, name, query.class_size, class_init,
                                       query.instance_size, nullptr, GTypeFlags(0));
}

}  // namespace platform::gtk
