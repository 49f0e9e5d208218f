// The created handler of MainWindow: skin, window, first-run shortcut, and the
// shop's status deciding how the start ends.
#include "main_window/startup_sequence.h"

#include <utility>

#include "app/fatal_stop.h"
#include "app/notice_text.h"
#include "main_window/badge.h"
#include "main_window/main_window.h"
#include "main_window/main_window_design.h"
#include "main_window/navigation.h"
#include "platform/desktop.h"
#include "platform/event_queue.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "platform/skin_library.h"
#include "platform/start_trace.h"
#include "platform/ui.h"
#include "remote/fetch_text.h"
#include "remote/hosts.h"

namespace main_window {

namespace {

using platform::Text;

constexpr const char* kSkinFile = "skin.she";
constexpr const char* kSkinEntry = "SkinH_AttachEx";
constexpr const char* kSettingsFile = "pz.ini";
constexpr const char* kFirstRunSection = "kj";
constexpr const char* kFirstRunKey = "kj";
constexpr const char* kShortcutName = "Tolvane（九块九包邮购）";
constexpr const char* kNetworkMessage = "当前网络不通畅或数据服务器正在维护中……";

Text InProgramDirectory(const char* name) {
  return platform::ProgramDirectory() + platform::PathSeparator() + name;
}

void AttachSkin() {
  const Text library = platform::SkinLibraryFileName();
  if (!platform::BindSkinLibrary(InProgramDirectory(library.c_str()), library, kSkinEntry)) {
    app::FatalStop("无法找到指定DLL库文件“" + library + "”中的输出命令“" + kSkinEntry + "”", 0);
  }
  platform::AttachSkin(InProgramDirectory(kSkinFile), Text());
}

void MakeFirstRunShortcut() {
  const Text settings = InProgramDirectory(kSettingsFile);
  if (!platform::ReadSetting(settings, kFirstRunSection, kFirstRunKey).empty()) return;
  platform::CreateShortcut(platform::DesktopDirectory() + kShortcutName,
                           InProgramDirectory(platform::ProgramFileName().c_str()));
  // Written whatever became of the shortcut, so no later start tries again.
  platform::WriteSetting(settings, kFirstRunSection, kFirstRunKey, "1");
}

// The windows answer the user while a fetch waits; one who closes MainWindow
// then ends the start there, with nothing more asked, shown or written. So
// does a quit request that came meanwhile (from outside: the frame posts
// none before its loop), left queued for the event loop.
bool Ending() {
  return !platform::WindowExists(Window()) ||
         platform::PeekQueueHead() == platform::QueueHead::Quit;
}

void CheckStatus() {
  const Text status = remote::FetchText(remote::StatusFileUrl());
  if (Ending()) return;
  if (status == "yes") {
    ShowPage(remote::ShopBareHost());
    return;
  }
  platform::TraceStart("status fetched, not yes");
  // A second, fresh request: the file may have changed since the first.
  const Text second_status = remote::FetchText(remote::StatusFileUrl());
  if (Ending()) return;
  // MainWindow takes no input under NoticeWindow or the message box: what
  // the user did meanwhile goes.
  if (second_status == "no") {
    platform::TraceStart("status fetched again: no");
    Text notice = remote::FetchText(remote::NoticeFileUrl());
    if (Ending()) return;
    app::ReplaceNoticeText(std::move(notice));
    platform::TraceStart("notice fetched");
    platform::SetControlVisible(Window(), kBadge, true);
    platform::SetControlVisible(Window(), kBadgeLabel, true);
    platform::DropHeldInput();
    OpenNoticeWindow();
  } else {
    platform::DropHeldInput();
    platform::ShowMessageBox(kNetworkMessage, "信息：",
                             platform::MessageBoxStyle::TaskModalInformation);
  }
}

}  // namespace

void StartupSequence() {
  platform::TraceStart("window created");
  AttachSkin();
  platform::TraceStart("skin attached");
  platform::SetWindowVisible(Window(), true);
  platform::TraceStart("window shown");
  MakeFirstRunShortcut();
  platform::TraceStart("shortcut done");
  CheckStatus();
  platform::TraceStart("start sequence done");
}

}  // namespace main_window
