#include "notice_window/notice_handlers.h"

#include "app/notice_text.h"
#include "notice_window/notice_window_design.h"
#include "remote/hosts.h"

namespace notice_window {

void FillNotice(platform::WindowId window) {
  platform::SetControlText(window, kNoticeBox, app::NoticeText().value_or(platform::Text()));
}

void BindHandlers(platform::Bindings& bindings, const Opener& opener) {
  // Update: the official site opens outside; the notice stays open.
  bindings.push_back(
      {kUpdateButton, platform::Event::Clicked,
       [open_external = opener.open_external] { open_external(remote::OfficialRootUrl()); }});
  // Ignore: back to the shop, and the notice closes once the page has loaded.
  bindings.push_back({kIgnoreButton, platform::Event::Clicked, [show_page = opener.show_page] {
                        show_page(remote::ShopRootUrl());
                        RequestClosing();
                      }});
}

}  // namespace notice_window
