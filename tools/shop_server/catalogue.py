"""The catalogue behind the shop's pages (demo/shop/catalog.json), and the
checks that refuse a broken one at start."""

from common import ConfigError, read_json

SECTION_URLS = {
    "nine": "/?mod=goods&ac=nine",
    "nineteen": "/?mod=goods&ac=nineteen",
    "jingpin": "/?mod=goods&ac=jingpin",
    "brand": "/?mod=brand",
}
GOODS_SECTIONS = ("nine", "nineteen", "jingpin")


class Catalog:
    def __init__(self, data):
        self.shop_name = data["shop_name"]
        self.slogan = data["slogan"]
        self.banner = data["banner"]
        self.sections = data["sections"]
        self.by_key = {s["key"]: s for s in self.sections}

    @classmethod
    def load(cls, path):
        data = read_json(path, "catalogue")
        problems = validate_catalog(data)
        if problems:
            raise ConfigError(f"bad catalogue {path}: " + "; ".join(problems))
        return cls(data)


def validate_catalog(data):
    """Return a list of problems; empty when the catalogue is usable."""
    problems = []
    if not isinstance(data, dict):
        return ["top level must be an object"]
    for key in ("shop_name", "slogan", "banner"):
        if not isinstance(data.get(key), str) or not data.get(key):
            problems.append(f"{key} must be a non-empty string")
    sections = data.get("sections")
    if not isinstance(sections, list):
        return problems + ["sections must be a list"]
    keys = [s.get("key") for s in sections if isinstance(s, dict)]
    if sorted(keys) != sorted(SECTION_URLS) or len(keys) != len(sections):
        problems.append(f"sections must be exactly {sorted(SECTION_URLS)}, got {keys}")
    for s in sections:
        if not isinstance(s, dict):
            continue
        where = s.get("key", "?")
        for key in ("nav", "title", "blurb"):
            if not isinstance(s.get(key), str):
                problems.append(f"{where}: {key} must be a string")
        items = s.get("items")
        if not isinstance(items, list) or not items:
            problems.append(f"{where}: items must be a non-empty list")
            continue
        for i, item in enumerate(items):
            if not isinstance(item, dict):
                problems.append(f"{where}[{i}]: must be an object")
                continue
            for key in ("name", "color", "glyph"):
                if not isinstance(item.get(key), str) or not item.get(key):
                    problems.append(f"{where}[{i}]: {key} must be a non-empty string")
            for key in ("price", "was"):
                if not isinstance(item.get(key), (int, float)) or item.get(key) <= 0:
                    problems.append(f"{where}[{i}]: {key} must be a positive number")
            if not isinstance(item.get("sold", 0), int):
                problems.append(f"{where}[{i}]: sold must be an integer")
            if not all(isinstance(t, str) for t in item.get("tags", [])):
                problems.append(f"{where}[{i}]: tags must be strings")
    return problems
