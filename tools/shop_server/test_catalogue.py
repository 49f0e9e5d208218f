#!/usr/bin/env python3
"""The shipped catalogue, and the checks that refuse a broken one."""

import json
import unittest

import shop_server
from shop_test_support import DATA


class CatalogueDataTest(unittest.TestCase):
    def test_shipped_catalogue(self):
        data = json.loads((DATA / "catalog.json").read_text(encoding="utf-8"))
        self.assertEqual(shop_server.validate_catalog(data), [])
        names = [i["name"] for s in data["sections"] for i in s["items"]]
        self.assertEqual(len(names), len(set(names)), "a product is listed twice")
        for s in data["sections"]:
            with self.subTest(section=s["key"]):
                self.assertTrue(8 <= len(s["items"]) <= 12)
                for item in s["items"]:
                    self.assertRegex(item["color"], r"^#[0-9a-f]{6}$")
                    self.assertEqual(len(item["glyph"]), 1)
                    if s["key"] == "brand":
                        self.assertTrue(item.get("brand"))

    def test_broken_catalogues_are_reported(self):
        good = json.loads((DATA / "catalog.json").read_text(encoding="utf-8"))

        def broken(change):
            data = json.loads(json.dumps(good))
            change(data)
            return data

        cases = [
            ("section missing", lambda d: d["sections"].pop(), "sections must be exactly"),
            ("section twice", lambda d: d["sections"].append(d["sections"][0]), "sections must be exactly"),
            ("no items", lambda d: d["sections"][0].update(items=[]), "non-empty list"),
            ("price zero", lambda d: d["sections"][1]["items"][0].update(price=0), "price"),
            ("price text", lambda d: d["sections"][1]["items"][0].update(was="9.9"), "was"),
            ("no glyph", lambda d: d["sections"][2]["items"][0].pop("glyph"), "glyph"),
            ("no shop name", lambda d: d.pop("shop_name"), "shop_name"),
        ]
        for label, change, message in cases:
            with self.subTest(label):
                problems = shop_server.validate_catalog(broken(change))
                self.assertTrue(any(message in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
