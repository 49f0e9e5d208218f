"""MainWindow at GDK_SCALE=2 on X: the tiles drawn from their 2x artwork (or
from their own pictures, stretched, where that is missing or cut), one
loading indicator of 2x pictures that fills its box, and NoticeWindow at
twice its design's size."""

import base64
import glob
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from tests.harness.class_resources import for_the_class
from tests.harness.display import Picture, XSession
from tests.harness.processes import thread_names
from tests.harness.program import REPO, Program, program_copy
from tests.harness.shop import Shop
from tests.harness.xlib import Screen

SCALE = 2
# Room for MainWindow and NoticeWindow at twice their size.
SCREEN = (2560, 1600)
MAIN_TITLE = "Tolvane V1.0.1.0"
NOTICE_TITLE = "有新版本啦……"
NOTICE_CLIENT = (380 - 6, 261 - 29)  # its design's outer size less the window decorations
BUTTON_FACE = (240, 240, 240)
NINE = "/?mod=goods&ac=nine"
NINE_TILE = (134, 137)
HOLD = 15
# In design pixels of the client area: left, top of each box, and its picture.
HOME_TILE = (6, 6, "tile_home.png")
# The program's copy has no 2x artwork for the brand tile, and a cut one for the nine tile.
BRAND_TILE = (6, 98, "tile_brand.png")
NINE_TILE_BOX = (83, 98, "tile_nine.png")
INDICATOR = (523, 166, 100, 100)  # left, top, width, height of the box
LOADING = "loading.gif"


def asset(file_name):
    return os.path.join(REPO, "assets", file_name)


def double_size(file_name):
    stem, extension = os.path.splitext(file_name)
    return f"{stem}@2x{extension}"


def pictures_of(path, *options):
    """The file's pictures (each one whole), over the button face where
    transparent, through ImageMagick's options."""
    folder = tempfile.mkdtemp(prefix="tolvane-pictures-")
    try:
        subprocess.run(["convert", path, "-coalesce", "-background", "rgb(%d,%d,%d)" % BUTTON_FACE,
                        "-alpha", "remove", *options, "-depth", "8", os.path.join(folder, "%03d.ppm")],
                       check=True, timeout=60)
        return [Picture.from_ppm(p) for p in sorted(glob.glob(os.path.join(folder, "*.ppm")))]
    finally:
        shutil.rmtree(folder)


def region(shot, left, top, width, height):
    return Picture(width, height, b"".join(
        shot.data[((top + y) * shot.width + left) * 3:((top + y) * shot.width + left + width) * 3]
        for y in range(height)))


def grabbed(screen, left, top, width, height):
    """A rectangle of the screen read at once (XGetImage): between two
    pictures of the animation, never across them."""
    data = screen.grab((left, top, width, height))
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
    return Picture(width, height, bytes(rgb))


def quarter(picture):
    """The top left quarter, where a picture of the design's size would go."""
    return region(picture, 0, 0, picture.width // SCALE, picture.height // SCALE)


def edge_strength(picture):
    """The mean of a Laplacian's magnitude over the picture's inner pixels:
    small where a picture was stretched, large where its edges are sharp."""
    data, width, total = picture.data, picture.width * 3, 0
    for y in range(1, picture.height - 1):
        for x in range(3, width - 3):
            i = y * width + x
            total += abs(4 * data[i] - data[i - 3] - data[i + 3] - data[i - width] - data[i + width])
    return total / ((picture.height - 2) * (picture.width - 2) * 3)


def difference(a, b):
    """The mean difference of two pictures of one size, per channel."""
    return sum(abs(p - q) for p, q in zip(a.data, b.data)) / len(a.data)


class HighDpiOnX(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = for_the_class(cls, XSession(size=SCREEN))
        notice = {"body_b64": base64.b64encode("新版本来了\r\n".encode("gbk")).decode()}
        cls.shop = for_the_class(cls, Shop(script={
            "/": {"body": "<html><body></body></html>", "type": "text/html"},
            "/new.txt": notice, NINE: {"hold": HOLD}}, status="no"))
        folder = program_copy()
        cls.addClassCleanup(shutil.rmtree, folder)
        os.remove(os.path.join(folder, "assets", double_size(BRAND_TILE[2])))
        with open(os.path.join(folder, "assets", double_size(NINE_TILE_BOX[2])), "r+b") as cut:
            cut.truncate(200)
        cls.program = Program(cls.x, program=os.path.join(folder, "tolvane"), env={"GDK_SCALE": str(SCALE)})
        cls.addClassCleanup(cls.program.kill)
        cls.seen = cls.watch()

    @classmethod
    def watch(cls):
        """What the screen shows: NoticeWindow at the start, the tiles once it
        is closed, the indicator while the nine tile's page is held."""
        x, pid = cls.x, cls.program.pid
        main, notice = x.find_window(MAIN_TITLE, pid=pid), x.find_window(NOTICE_TITLE, pid=pid)
        assert main and notice, "MainWindow or NoticeWindow never appeared"
        seen = {"notice": x.client_geometry(notice)[2:]}
        x.press_key(notice, "Escape")
        time.sleep(2)
        left, top = x.client_geometry(main)[:2]
        seen["origin"] = (left, top)
        seen["tiles"] = x.screenshot()
        x.click(left + NINE_TILE[0] * SCALE, top + NINE_TILE[1] * SCALE)
        assert cls.shop.wait_for_request(NINE), "the nine tile's page was not asked for"
        screen = Screen(x.display)
        try:
            box = [left + INDICATOR[0] * SCALE, top + INDICATOR[1] * SCALE,
                   INDICATOR[2] * SCALE, INDICATOR[3] * SCALE]
            deadline = time.time() + 15
            while len(set(grabbed(screen, *box).data)) < 3 and time.time() < deadline:
                time.sleep(0.1)  # the plain page until the indicator shows
            time.sleep(0.5)
            seen["indicator"] = []
            for _ in range(10):  # the pictures change every 70 ms
                seen["indicator"].append(grabbed(screen, *box))
                time.sleep(0.1)
        finally:
            screen.close()
        seen["threads"] = thread_names(pid)
        return seen

    def on_screen(self, shot, box, size):
        """A box's picture, size being that of the design's, in the screen's pixels."""
        left, top = self.seen["origin"]
        return region(shot, left + box[0] * SCALE, top + box[1] * SCALE, size[0] * SCALE, size[1] * SCALE)

    def tile(self, box):
        design = pictures_of(asset(box[2]))[0]
        shown = self.on_screen(self.seen["tiles"], box, (design.width, design.height))
        stretched = pictures_of(asset(box[2]), "-filter", "Triangle", "-resize", f"{SCALE * 100}%")[0]
        return edge_strength(shown), edge_strength(stretched), difference(shown, stretched)

    def check_sharp_tile(self, box):
        shown, stretched, _ = self.tile(box)
        self.assertGreater(shown, 1.5 * stretched, "the tile is its 1x picture stretched")

    def check_stretched_tile(self, box):
        # Not nothing, and not the 2x artwork, which is further from it (7).
        _, _, apart = self.tile(box)
        self.assertLess(apart, 3, "the tile does not show its own picture stretched")

    def check_one_spinner_at_2x(self):
        large = pictures_of(asset(double_size(LOADING)))
        small = pictures_of(asset(LOADING))
        for number, shown in enumerate(self.seen["indicator"]):
            nearest = min(large, key=lambda picture: difference(shown, picture))
            self.assertLess(difference(shown, nearest), 2, f"sample {number}: no 2x picture fills the box")
            # A picture of the design's size copied into the box's window
            # lands in its top left quarter.
            nearest_small = min(difference(quarter(shown), picture) for picture in small)
            self.assertLess(difference(quarter(shown), quarter(nearest)), nearest_small,
                            f"sample {number}: a 1x picture in the top left quarter")

    def check_played_by_its_own_thread(self):
        self.assertGreater(len({shown.data for shown in self.seen["indicator"]}), 1, "it stands still")
        self.assertIn("animation", self.seen["threads"])

    def check_notice_window_size(self):
        self.assertEqual(self.seen["notice"], (NOTICE_CLIENT[0] * SCALE, NOTICE_CLIENT[1] * SCALE))

    CASES = [
        ("a tile drawn from its 2x artwork is sharp", check_sharp_tile, HOME_TILE),
        ("a tile whose 2x artwork is missing shows its own picture stretched", check_stretched_tile,
         BRAND_TILE),
        ("a tile whose 2x artwork is cut shows its own picture stretched", check_stretched_tile,
         NINE_TILE_BOX),
        ("one spinner of 2x pictures fills the indicator's box", check_one_spinner_at_2x),
        ("the indicator plays from a thread of its own", check_played_by_its_own_thread),
        ("NoticeWindow is twice its design's size", check_notice_window_size),
    ]

    def test_twice_the_size_and_sharp(self):
        for case, check, *arguments in self.CASES:
            with self.subTest(case):
                check(self, *arguments)


if __name__ == "__main__":
    unittest.main()
