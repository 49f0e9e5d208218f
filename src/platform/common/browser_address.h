// The address a browser is sent to. Neither browser engine completes a bare
// host (with a port, say) by itself; the system means the http address of it.
#pragma once

#include "platform/text.h"

namespace platform {

inline Text BrowserAddress(const Text& url) {
  if (!url.empty() && url.find("://") == Text::npos) return "http://" + url;
  return url;
}

}  // namespace platform
