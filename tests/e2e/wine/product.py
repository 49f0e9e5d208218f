"""The real program under a WineSession, for the Wine suites that start it:
its texts and tiles, a copy of it in a folder of its own, the prefix's
desktop, its windows as the probe reads them, pz.ini, and its end. Each
helper that talks to Wine takes the session."""

import base64
import os
import re
import shutil
import subprocess
import tempfile

from tests.harness.wine import REPO, TITLE, WineSession, wait_for

NOTICE_TITLE = "有新版本啦……"
MESSAGE_TITLE = "信息："
SHORTCUT = "Tolvane（九块九包邮购）.lnk"
BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
NOTICE = ("新版本 V1.0.2.0 已发布！\r\n\r\n" +
          "".join(f"{i}. 修复了若干问题。\r\n" for i in range(1, 8))).encode("gbk")
NOTICE_B64 = base64.b64encode(NOTICE).decode()
NETWORK_MESSAGE = "当前网络不通畅或数据服务器正在维护中……"
SKIN_LIBRARY = "SkinH_EL.dll"

# Each tile's centre in MainWindow's client area, and what a press asks for:
# a shop request target, or (official, url) for the default browser.
SHOP_TILES = [
    ("图片框2", (44, 179), "/?mod=brand"),
    ("图片框3", (134, 137), "/?mod=goods&ac=nine"),
    ("图片框4", (134, 219), "/?mod=goods&ac=nineteen"),
    ("图片框5", (96, 308), "/?mod=goods&ac=jingpin"),
    ("图片框1", (96, 50), "/"),
]


class TemporaryHome:
    """HOME set to a new directory with a Desktop folder, until restore():
    Wine links the prefix's desktop folder into HOME, and its helpers write
    there too, so nothing reaches the real home."""

    def __init__(self, prefix):
        self.saved = os.environ.get("HOME")
        self.path = tempfile.mkdtemp(prefix=prefix)
        os.mkdir(os.path.join(self.path, "Desktop"))
        os.environ["HOME"] = self.path

    def restore(self):
        if self.saved is None:
            os.environ.pop("HOME", None)
        else:
            os.environ["HOME"] = self.saved
        shutil.rmtree(self.path, ignore_errors=True)


def open_session(home_prefix, **session_options):
    """A temporary home and a new Wine session in it (WineSession's options,
    its locale for one), for a whole module."""
    home = TemporaryHome(home_prefix)
    try:
        return home, WineSession(**session_options)
    except BaseException:
        home.restore()
        raise


def close_session(home, session):
    try:
        session.close()
    finally:
        home.restore()


def program_copy(session, under, skin=True, library=True):
    """The program alone with its skin library (unless library is false) and
    skin (the default one, the given text, or none), in a new directory
    under the given one."""
    folder = tempfile.mkdtemp(prefix="tolvane-wine-program-", dir=under)
    for name in ["tolvane.exe", SKIN_LIBRARY] if library else ["tolvane.exe"]:
        source = os.path.join(session.bin, name)
        if not os.path.exists(source):
            raise AssertionError(f"no {name} in {session.bin}")
        shutil.copy(source, folder)
    if isinstance(skin, str):
        with open(os.path.join(folder, "skin.she"), "w", encoding="utf-8") as f:
            f.write(skin)
    elif skin:
        for default in [os.path.join(session.bin, "skin.she"), os.path.join(REPO, "skin", "skin.she")]:
            if os.path.exists(default):
                shutil.copy(default, folder)
                break
    return folder


def fresh_desktop(session, under):
    """Points the prefix user's desktop folder at a new, empty directory
    under the given one."""
    users = os.path.join(session.prefix, "drive_c", "users")
    user = next(name for name in sorted(os.listdir(users)) if name != "Public")
    link = os.path.join(users, user, "Desktop")
    target = tempfile.mkdtemp(prefix="desktop-", dir=under)
    if os.path.islink(link) or os.path.isfile(link):
        os.remove(link)
    elif os.path.isdir(link):
        shutil.rmtree(link)
    os.symlink(target, link)
    return target


def windows_titled(session, title, wait_ms=0):
    lines, _ = session.probe("windows", "--title", title, "--wait", wait_ms)
    return [line for line in lines if line["kind"] == "window" and line["visible"]]


def main_window_shown(session, wait_ms=500):
    return session.main_window_shown(wait_ms)


def main_window_record(session):
    """MainWindow's own record, told from other windows of its class by its title."""
    found = [window for window in windows_titled(session, TITLE) if window["title"] == TITLE]
    return found[0] if found else None


def notice_parts(session, wait_ms=500):
    """NoticeWindow's record and its controls by class and caption: "edit",
    and the buttons by their captions."""
    lines, _ = session.probe("windows", "--title", NOTICE_TITLE, "--wait", wait_ms)
    windows = [line for line in lines if line["kind"] == "window" and line["visible"]]
    if not windows:
        return None, {}
    parts = {}
    for line in lines:
        if line["kind"] == "child" and line["path"].count("/") == 1:
            parts["edit" if line["class"] == "Edit" else line["text"]] = line
    return windows[0], parts


def settings_of(folder):
    """pz.ini's keys by section, or None while there is no such file."""
    path = os.path.join(folder, "pz.ini")
    if not os.path.isfile(path):
        return None
    sections, current = {}, None
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            line = line.strip()
            if re.fullmatch(r"\[.*\]", line):
                current = sections.setdefault(line[1:-1].lower(), {})
            elif "=" in line and current is not None:
                key, _, value = line.partition("=")
                current[key.strip().lower()] = value.strip()
    return sections


def shortcut_target(path):
    """The local path that lnkinfo reads from a shortcut file."""
    result = subprocess.run(["lnkinfo", path], capture_output=True, timeout=30)
    text = result.stdout.decode("utf-8", "replace")
    found = re.search(r"Local path\s*:\s*(.*)", text)
    return found.group(1).strip() if found else text


def screen_box(window, control, inset=3, right=0):
    """A control's inside on the screen, without its border (and a scroll bar)."""
    left, top = window["client_origin"]
    x, y, width, height = control["rect"]
    return (left + x + inset, top + y + inset, left + x + width - inset - right,
            top + y + height - inset)


def most_common(shot, box):
    counts = {}
    for x in range(box[0], box[2], 2):
        for y in range(box[1], box[3], 2):
            pixel = shot.pixel(x, y)
            counts[pixel] = counts.get(pixel, 0) + 1
    return max(counts, key=counts.get)


def end(session, program, timeout=15):
    """Ends a program and waits until its windows are gone."""
    program.kill()
    wait_for(lambda: session.main_window()[0] is None, timeout=timeout)
