"""The Windows programs under Wine: a fresh Wine prefix on a private Xvfb
display, our probe to read and drive the windows, the X server's own view of
the pointer, and a program run.

tests/e2e/wine/run_wine_tests.sh says which build to use (TOLVANE_WINE_*):
the 32-bit product under wine32, or, on a machine that runs no 32-bit code,
the x86_64 build of the same sources under wine64. The soak and the
benchmarks give a session their own prefix, loader and build."""

import atexit
import json
import os
import shutil
import subprocess
import tempfile
import time

from .display import SCREEN, XSession
from .program import REPO, TITLE  # noqa: F401  (TITLE: the Wine tests take it from here)
from .waiting import wait_for  # noqa: F401  (the Wine tests take it from here)
from .xlib import pointer_name

BIN = os.environ.get("TOLVANE_WINE_BIN", os.path.join(REPO, "build", "windows", "bin"))
LOADER = os.environ.get("TOLVANE_WINE_LOADER", "wine")
WINEARCH = os.environ.get("TOLVANE_WINEARCH", "win32")
PRODUCT = os.environ.get("TOLVANE_PRODUCT_EXE", os.path.join(REPO, "build", "windows", "bin", "tolvane.exe"))
PREFIX = os.environ.get("TOLVANE_WINE_PREFIX", os.path.join(REPO, "build", f"wine-prefix-{WINEARCH}"))

MAIN_CLASS = "TolvaneWindow"

# Wine takes the ANSI code page and the fonts of the user interface from the C
# library's locale. The tests run it as a Chinese Windows runs the program:
# code page 936, and a default GUI font that maps to SimSun, here the CJK
# font. A Western locale (code page 1252, no Chinese in that font) is for what
# must hold on any Windows: the conversion of the program's texts at the Win32
# boundary.
CHINESE_LOCALE = "zh_CN.UTF-8"
WESTERN_LOCALE = "C.UTF-8"
CJK_FACE = "Noto Sans CJK SC"
# The Chinese faces of Windows, and the one this machine has in their place.
WINDOWS_CJK_FACES = ["SimSun", "NSimSun", "SimHei", "Microsoft YaHei"]


def _registry_file(screen):
    lines = ["REGEDIT4", "",
             # Every window inside one desktop window that Wine draws itself,
             # frames and title bars included, the size of the X screen.
             r"[HKEY_CURRENT_USER\Software\Wine\Explorer]", '"Desktop"="Default"', "",
             r"[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]",
             f'"Default"="{screen[0]}x{screen[1]}"', "",
             r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
    lines += [f'"{face}"="{CJK_FACE}"' for face in WINDOWS_CJK_FACES]
    return "\r\n".join(lines) + "\r\n"


# The folders of HOME that a new prefix links its user folders to (the
# desktop, the documents...), where they exist; HOME itself in their place.
HOME_FOLDERS = ["Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Templates",
                os.path.join(".config", "user-dirs.dirs")]
# Of the environment a prefix is made in, what differs from one session to
# the next without making the prefix differ.
SESSION_VARIABLES = {"DISPLAY", "XAUTHORITY", "HOME"}

# The prefixes this process has made, as wineboot left them, by what they were
# made of: a later session asking for the same prefix gets a copy of that in
# a fraction of wineboot's time, rather than the one a previous session used.
_pristine = {}


def _forget_pristine():
    for copy, _ in _pristine.values():
        shutil.rmtree(copy, ignore_errors=True)


atexit.register(_forget_pristine)


def _home_layout(home):
    return tuple(os.path.exists(os.path.join(home, folder)) for folder in HOME_FOLDERS)


def _link_user_folders(prefix, old_home, new_home):
    """Points the prefix's links into one HOME at the same places in another."""
    for folder, folders, files in os.walk(os.path.join(prefix, "drive_c", "users")):
        for name in folders + files:  # a link to a folder is among the folders
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                continue
            target = os.readlink(path)
            if target == old_home or target.startswith(old_home + os.sep):
                os.remove(path)
                os.symlink(new_home + target[len(old_home):], path)


def _locale_available(name):
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    wanted = name.lower().replace("utf-8", "utf8")
    return any(entry.lower().replace("utf-8", "utf8") == wanted for entry in listed)


class WineSession:
    def __init__(self, locale=CHINESE_LOCALE, prefix=PREFIX, loader=LOADER, arch=WINEARCH, bin_dir=BIN,
                 env=None, dpi=None, screen=SCREEN, reuse_prefix=True):
        """dpi: the screen's DPI that Windows programs see (96 where not
        given); screen: the X screen's size, which Wine's desktop takes;
        reuse_prefix: the prefix as made for an earlier session of this
        process with the same settings, copied, in place of a new one (each
        session starts from a prefix no program has run in either way)."""
        self.reuse_prefix = reuse_prefix
        if not _locale_available(locale):
            raise RuntimeError(f"the locale {locale} is not generated: run scripts/setup-windows-deps.sh")
        # A prefix for each locale: Wine records the locale's settings in it.
        self.prefix = prefix if locale == CHINESE_LOCALE else f"{prefix}-{locale.split('.')[0].lower()}"
        self.loader, self.bin = loader, bin_dir
        self.dpi, self.screen = dpi, screen
        self.x = XSession(window_manager=False, size=screen)
        self.env = dict(self.x.env, WINEPREFIX=self.prefix, WINEARCH=arch, WINEDEBUG="-all",
                        LC_ALL=locale, LANG=locale, **(env or {}))
        try:
            self._make_prefix()
        except BaseException:
            self.close()
            raise

    def _make_prefix(self):
        shutil.rmtree(self.prefix, ignore_errors=True)
        # No Mono and no Gecko in the new prefix, and so no offer to download them.
        boot_env = dict(self.env, WINEDLLOVERRIDES="mscoree,mshtml=")
        home = self.env.get("HOME", "")
        made_of = (self.prefix, self.loader, self.dpi, tuple(self.screen), _home_layout(home),
                   tuple(sorted((k, v) for k, v in boot_env.items() if k not in SESSION_VARIABLES)))
        if self.reuse_prefix and made_of in _pristine:
            self.kill_server()
            copy, made_in_home = _pristine[made_of]
            subprocess.run(["cp", "-a", copy, self.prefix], check=True)
            _link_user_folders(self.prefix, made_in_home, home)
        else:
            self._boot_prefix(boot_env)
            if self.reuse_prefix:
                copy = f"{self.prefix}.pristine"
                shutil.rmtree(copy, ignore_errors=True)
                subprocess.run(["cp", "-a", self.prefix, copy], check=True)
                _pristine[made_of] = (copy, home)
        # A server that stays between programs keeps Wine's services and the
        # desktop up, rather than bringing them up anew for every probe.
        subprocess.run(["wineserver", "-p"], env=self.env, timeout=60, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.probe("metrics")

    def _boot_prefix(self, boot_env):
        subprocess.run([self.loader, "wineboot", "-i"], env=boot_env, timeout=240, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False, encoding="ascii") as reg:
            reg.write(_registry_file(self.screen))
        try:
            subprocess.run([self.loader, "regedit", "/S", reg.name], env=boot_env, timeout=120, check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        finally:
            os.unlink(reg.name)
        if self.dpi:
            # What Wine's user32 and GDI read the screen's DPI from.
            subprocess.run([self.loader, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                            "/t", "REG_DWORD", "/d", str(self.dpi), "/f"], env=boot_env, timeout=120,
                           check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        # Debian keeps Wine's own fonts (Marlett draws the caption buttons)
        # where this Wine does not look: they go into the prefix.
        fonts = os.path.join(self.prefix, "drive_c", "windows", "Fonts")
        for name in ["marlett.ttf", "tahoma.ttf", "tahomabd.ttf"]:
            source = os.path.join("/usr/share/wine/fonts", name)
            if os.path.exists(source) and os.path.isdir(fonts):
                shutil.copy(source, fonts)
        # Its registry written out.
        self.kill_server()

    def kill_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        try:
            self.kill_server()
        finally:
            self.x.close()

    def probe(self, *args, timeout=30):
        """The probe's JSON lines, and its exit code."""
        # Its output goes through a file: the Wine services that the first
        # program of a server starts inherit its standard output and would
        # hold a pipe open long after the probe has ended.
        with tempfile.TemporaryFile() as output:
            result = subprocess.run([self.loader, os.path.join(self.bin, "probe.exe"), *map(str, args)],
                                    env=self.env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.DEVNULL, timeout=timeout)
            output.seek(0)
            text = output.read().decode("utf-8")
        lines = [json.loads(line) for line in text.splitlines() if line.startswith("{")]
        return lines, result.returncode

    def main_window(self, wait_ms=0):
        """The main window's record and its children by control id."""
        lines, _ = self.probe("windows", "--class", MAIN_CLASS, "--wait", wait_ms)
        windows = [line for line in lines if line["kind"] == "window"]
        if not windows:
            return None, {}
        children = {}
        for line in lines:
            if line["kind"] == "child":
                children.setdefault(line["id"], line)
        return windows[0], children

    def main_window_shown(self, wait_ms=500):
        """main_window() once the window is visible; None before."""
        window, children = self.main_window(wait_ms=wait_ms)
        return (window, children) if window and window["visible"] else None

    def start(self, program, args=(), cwd=None, output=None):
        return WineProgram(self, os.path.join(self.bin, program), args, cwd, output)

    def start_main_window(self, program, args=(), what="MainWindow", timeout=60):
        """Starts a program of the build (a test driver) and waits until its
        MainWindow is on the screen: the program, the window's record and its
        children. A window that never shows fails the caller, the program
        ended."""
        if not os.path.exists(os.path.join(self.bin, program)):
            raise AssertionError(f"no {program} in this build")
        started = self.start(program, args)
        try:
            found = wait_for(self.main_window_shown, timeout=timeout)
            if not found:
                raise AssertionError(f"{what} never appeared")
        except BaseException:
            started.kill()
            raise
        return (started, *found)

    def pointer_at(self, x, y):
        """The X server's name for the pointer shown at a point of the screen:
        Wine shows the system pointers as the X cursor theme's (hand2, left_ptr)."""
        self.probe("pointer", x, y)
        return pointer_name(self.x.display)


class WineProgram:
    """A program started under a session's Wine, from a directory of its own,
    not the program's; its output goes to output (a file) where given."""

    def __init__(self, session, path, args=(), cwd=None, output=None):
        self.cwd = cwd or tempfile.mkdtemp(prefix="tolvane-wine-cwd-")
        env = dict(session.env)
        env.pop("WINEDLLOVERRIDES", None)  # the browser control gets Wine's HTML engine module
        self.process = subprocess.Popen([session.loader, path, *args], cwd=self.cwd, env=env,
                                        stdin=subprocess.DEVNULL, stdout=output or subprocess.DEVNULL,
                                        stderr=subprocess.STDOUT if output else subprocess.DEVNULL)
        self.pid = self.process.pid

    def wait(self, timeout=30):
        """The exit code as Windows gives it (0 to 0xFFFFFFFF, from its low byte under Wine)."""
        return self.process.wait(timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)


def windows_path(path):
    """A path of this machine as a Windows program under Wine names it."""
    return "Z:" + path.replace("/", "\\")
