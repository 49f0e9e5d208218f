// The six tiles: each press shows its page, in the embedded browser or, for
// the merchant tile, in the user's default web browser.
#include "main_window/tiles.h"

#include "main_window/main_window_design.h"
#include "main_window/navigation.h"
#include "platform/start_trace.h"
#include "remote/hosts.h"

namespace main_window {

namespace {

struct Tile {
  const char* control;
  void (*operation)(const platform::Text&);
  platform::Text (*url)();
};

const Tile kTiles[] = {
    {kHomeTile, &ShowPage, &remote::ShopBareHost},
    {kBrandTile, &ShowPage, &remote::BrandPageUrl},
    {kNineTile, &ShowPage, &remote::NinePageUrl},
    {kNineteenTile, &ShowPage, &remote::NineteenPageUrl},
    {kJingpinTile, &ShowPage, &remote::JingpinPageUrl},
    {kBusinessTile, &OpenExternal, &remote::BusinessPageUrl},
};

}  // namespace

void BindTiles(platform::Bindings& bindings) {
  for (const Tile& tile : kTiles) {
    bindings.push_back({tile.control, platform::Event::LeftButtonDown, [&tile] {
                          platform::TraceStart("tile pressed");
                          tile.operation(tile.url());
                        }});
  }
}

}  // namespace main_window
