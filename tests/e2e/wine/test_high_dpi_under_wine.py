"""The Windows program on screens of 150 % and 200 % (144 and 192 DPI) under
Wine: MainWindow and NoticeWindow laid out at the DPI, their controls' places
and sizes and the browser box's raised border scaled from the designs, at
200 % the 2x artwork on the screen pixel for pixel, and a window laid out
again when told it moved to a screen of the other DPI. Each DPI has a Wine
prefix of its own (Wine reads LogPixels when it starts); 96 DPI is what every
other Wine test runs at."""

import os
import struct
import tempfile
import unittest
import zlib

from tests.e2e.wine.product import NOTICE, NOTICE_TITLE, close_session, open_session, windows_titled
from tests.harness.display import close_to
from tests.harness.shop import Shop
from tests.harness.wine import PREFIX, wait_for

ASSETS = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..", "assets"))
# Room for MainWindow at 200 % (1890 x 948 and its decorations).
SCREEN = (2400, 1400)
DPIS = [144, 192]

# The designs at 96 DPI: client sizes, and controls by child id with their
# places and sizes in the parent's client area.
MAIN_CLIENT = (945, 474)
MAIN_CONTROLS = {
    100: [6, 6, 180, 89],  # the home tile
    101: [6, 98, 76, 163],
    106: [193, 2, 750, 465],  # the group box around the browser box
    107: [4, 7, 744, 454],  # the browser box, in the group box
    108: [330, 164, 100, 100],  # the loading indicator, in the group box
    109: [859, 10, 80, 80],  # the badge
    110: [20, 18, 47, 53],  # the badge's words, in the badge
}
NOTICE_CLIENT = (374, 232)
NOTICE_CONTROLS = {
    100: [0, 0, 380, 200],  # the notice
    101: [203, 200, 80, 29],  # update
    102: [291, 200, 80, 29],  # ignore
}


def scaled(value, dpi):
    """Design pixels at a DPI, rounded half away from zero as MulDiv rounds."""
    return (value * dpi + 48) // 96


def scaled_place(rect, dpi):
    """A control's place at a DPI: its edges scaled, so neighbours keep touching."""
    left, top, width, height = rect
    x, y = scaled(left, dpi), scaled(top, dpi)
    return [x, y, scaled(left + width, dpi) - x, scaled(top + height, dpi) - y]


def read_asset_png(name):
    """An RGBA PNG of the asset generator (8 or 16 bits a channel, unfiltered
    rows): its size and 8-bit RGBA pixels, row by row."""
    with open(os.path.join(ASSETS, name), "rb") as f:
        data = f.read()
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert colour == 6 and depth in (8, 16), f"{name}: not an RGBA PNG"
    chunks, at = [], 8
    while at < len(data):
        (length,), kind = struct.unpack(">I", data[at:at + 4]), data[at + 4:at + 8]
        if kind == b"IDAT":
            chunks.append(data[at + 8:at + 8 + length])
        at += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    sample = depth // 8
    stride = 1 + width * 4 * sample
    pixels = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        assert row[0] == 0, f"{name}: a filtered row"
        values = row[1::sample]  # the high byte of each channel
        pixels.append([tuple(values[x * 4:x * 4 + 4]) for x in range(width)])
    return width, height, pixels


class HighDpiCase:
    """One DPI's session, MainWindow of the show_main_window driver with the
    badge and the indicator, and its record; subclasses name the DPI."""

    dpi = None

    @classmethod
    def setUpClass(cls):
        cls.home, cls.session = open_session("tolvane-wine-dpi-home-", prefix=f"{PREFIX}-dpi{cls.dpi}",
                                             dpi=cls.dpi, screen=SCREEN)
        try:
            cls.program, cls.window, cls.children = cls.session.start_main_window(
                "show_main_window.exe", ["badge", "indicator"], what="the driver's MainWindow")
            cls.shot = cls.session.x.screenshot()
        except BaseException:
            close_session(cls.home, cls.session)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.program.kill()
        close_session(cls.home, cls.session)

    def test_wine_reports_the_dpi(self):
        lines, _ = self.session.probe("metrics")
        self.assertEqual(lines[0]["dpi"], self.dpi)

    def test_main_window_client_area_scales(self):
        wanted = [scaled(side, self.dpi) for side in MAIN_CLIENT]
        self.assertEqual(self.window["client_size"], wanted)

    def test_main_window_controls_scale(self):
        for control, rect in MAIN_CONTROLS.items():
            with self.subTest(control=control):
                self.assertIn(control, self.children)
                self.assertEqual(self.children[control]["rect"], scaled_place(rect, self.dpi))

    def test_browser_box_raised_border_scales(self):
        box = self.children[107]
        border = scaled(3, self.dpi)  # 3 pixels each side at 96 DPI
        self.assertEqual([outer - inner for outer, inner in zip(box["rect"][2:], box["client_size"])],
                         [2 * border, 2 * border])

    def open_notice_window(self):
        """NoticeWindow of its test driver, over the driver's MainWindow: its record."""
        shop = Shop(script={"/": {"hold": 30}})
        self.addCleanup(shop.close)
        notice = os.path.join(tempfile.mkdtemp(prefix="notice-", dir=self.home.path), "notice.txt")
        with open(notice, "wb") as f:
            f.write(NOTICE)
        program = self.session.start("show_notice_window.exe", ["Z:" + notice.replace("/", "\\")])
        self.addCleanup(program.kill)
        found = wait_for(lambda: windows_titled(self.session, NOTICE_TITLE, 500), timeout=60)
        self.assertTrue(found, "NoticeWindow never appeared")
        return found[0]

    def assert_notice_controls_at(self, dpi):
        lines, _ = self.session.probe("windows", "--title", NOTICE_TITLE)
        children = {line["id"]: line for line in lines if line["kind"] == "child"}
        for control, rect in NOTICE_CONTROLS.items():
            with self.subTest(control=control, dpi=dpi):
                self.assertIn(control, children)
                self.assertEqual(children[control]["rect"], scaled_place(rect, dpi))

    def test_notice_window_and_its_controls_scale(self):
        notice = self.open_notice_window()
        self.assertEqual(notice["client_size"], [scaled(side, self.dpi) for side in NOTICE_CLIENT])
        self.assert_notice_controls_at(self.dpi)

    def test_moved_to_a_screen_of_another_dpi_the_window_lays_out_again(self):
        self.open_notice_window()
        other = next(dpi for dpi in DPIS if dpi != self.dpi)
        _, code = self.session.probe("dpi-changed", "--title", NOTICE_TITLE, other)
        self.assertEqual(code, 0, "WM_DPICHANGED was not taken")
        self.assert_notice_controls_at(other)


class At150Percent(HighDpiCase, unittest.TestCase):
    dpi = 144


class At200Percent(HighDpiCase, unittest.TestCase):
    dpi = 192

    def test_home_tile_is_the_2x_artwork_pixel_for_pixel(self):
        width, height, pixels = read_asset_png("tile_home@2x.png")
        left, top = self.window["client_origin"]
        tile_x, tile_y = self.children[100]["rect"][:2]
        wrong = []
        for y in range(0, height, 2):
            for x in range(0, width, 2):
                red, green, blue, alpha = pixels[y][x]
                if alpha != 255:
                    continue
                seen = self.shot.pixel(left + tile_x + x, top + tile_y + y)
                if not close_to(seen, (red, green, blue)):
                    wrong.append(((x, y), seen, (red, green, blue)))
        self.assertEqual(wrong[:5], [], f"{len(wrong)} pixels differ from tile_home@2x.png")


if __name__ == "__main__":
    unittest.main()
