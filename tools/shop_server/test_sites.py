#!/usr/bin/env python3
"""The pages and files of both sites as the client gets them, with the
request log on, and the choices of --status."""

import json
import re
import socket
import tempfile
import unittest
from pathlib import Path

from shop_test_support import DATA, Reply, Server, exchange, fetch


CATALOGUES = {
    "/?mod=goods&ac=nine": "9块9包邮",
    "/?mod=goods&ac=nineteen": "19块9包邮",
    "/?mod=goods&ac=jingpin": "精品推荐",
    "/?mod=brand": "品牌团",
}
CARD_PRICE = re.compile(r'<span class="price"><i>¥</i>(\d+\.\d)</span><del class="was">¥(\d+\.\d)</del>')


class SitesTest(unittest.TestCase):
    """Normal pages and files of both sites, with the request log on."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.log = Path(cls.tmp.name) / "requests.jsonl"
        cls.server = Server("--log", str(cls.log))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.tmp.cleanup()

    def cards(self, page):
        prices = [(float(p), float(w)) for p, w in CARD_PRICE.findall(page)]
        self.assertEqual(len(prices), page.count('class="card"'), "every card shows a price pair")
        self.assertEqual(page.count('<span class="tag">包邮</span>'), len(prices))
        return prices

    def test_shop_pages(self):
        # path, words the page must show, product count range
        cases = [("/", "九块九包邮购", (16, 16))]
        cases += [(path, title, (8, 12)) for path, title in CATALOGUES.items()]
        for path, title, (low, high) in cases:
            with self.subTest(path=path):
                r = fetch(self.server.shop, path)
                self.assertEqual(r.code, 200)
                self.assertEqual(r.header("Content-Type"), "text/html; charset=utf-8")
                self.assertEqual(int(r.header("Content-Length")), len(r.body))
                page = r.text
                self.assertIn('<meta charset="utf-8">', page)
                self.assertIn('<meta http-equiv="X-UA-Compatible" content="IE=edge">', page)
                self.assertIn("九块九包邮购", page)
                self.assertIn(title, page)
                prices = self.cards(page)
                self.assertTrue(low <= len(prices) <= high, len(prices))
                for price, was in prices:
                    self.assertLess(price, was, "the crossed-out price is the higher one")
                # Nothing may make the embedded browser reach out to the network.
                self.assertNotRegex(page, r"(?i)<script|<img|<link|src=|url\(|@import")
                for url in re.findall(r'href="([^"]+)"', page):
                    self.assertRegex(url, r"^(/|#|http://127\.0\.0\.1:\d+/)", url)

    def test_price_bands_match_catalogue(self):
        for path, price in [("/?mod=goods&ac=nine", 9.9), ("/?mod=goods&ac=nineteen", 19.9)]:
            with self.subTest(path=path):
                prices = self.cards(fetch(self.server.shop, path).text)
                self.assertEqual({p for p, _ in prices}, {price})

    def test_catalogues_have_different_products(self):
        seen = {}
        for path in CATALOGUES:
            names = set(re.findall(r'<div class="name" title="([^"]+)"', fetch(self.server.shop, path).text))
            for other, other_names in seen.items():
                self.assertFalse(names & other_names, f"{path} shares products with {other}")
            seen[path] = names

    def test_nav_links_lead_to_pages(self):
        page = fetch(self.server.shop, "/").text
        nav = re.search(r'<div class="nav">(.*?)</div>', page).group(1)
        hrefs = {h.replace("&amp;", "&") for h in re.findall(r'href="([^"]+)"', nav)}
        self.assertTrue(set(CATALOGUES) <= hrefs, hrefs)
        business = f"http://127.0.0.1:{self.server.official}/?mod=business"
        self.assertIn(business, hrefs, "the merchant link points at the official site's real port")
        for href in CATALOGUES:
            with self.subTest(href=href):
                self.assertEqual(fetch(self.server.shop, href).code, 200)

    def test_request_target_forms(self):
        port = self.server.shop
        # raw request line, words the answer must contain
        cases = [
            (b"GET  HTTP/1.1", "今日10点"),                  # bare host, empty target
            (b"GET HTTP/1.0", "今日10点"),                   # bare host, target left out
            (f"GET http://127.0.0.1:{port}/?mod=brand HTTP/1.1".encode(), "品牌团"),
            (b"GET /index.php?mod=goods&ac=nine HTTP/1.1", "9块9包邮"),
            (b"GET /?ac=jingpin&mod=goods HTTP/1.1", "精品推荐"),
            (b"GET /?mod=goods&ac=nineteen&page=2 HTTP/1.0", "19块9包邮"),
        ]
        for line, words in cases:
            with self.subTest(line=line):
                r = Reply(*exchange(port, line + b"\r\nConnection: close\r\n\r\n"))
                self.assertEqual(r.code, 200)
                self.assertIn(words, r.text)
                self.assertEqual(r.version, line.rsplit(b" ", 1)[1].decode())

    def test_not_found(self):
        cases = [
            ("shop", "/nope"),
            ("shop", "/?mod=goods&ac=bogus"),
            ("shop", "/?mod=goods"),
            ("shop", "/?mod=unknown"),
            ("shop", "/?mod=business"),
            ("shop", "/2.txt"),
            ("official", "/1.txt"),
            ("official", "/?mod=brand"),
            ("official", "/new.txt"),
        ]
        for site, path in cases:
            with self.subTest(site=site, path=path):
                r = fetch(getattr(self.server, site), path)
                self.assertEqual(r.code, 404)
                self.assertTrue(r.header("Content-Type").startswith("text/html"))
                self.assertIn("404", r.text)
                self.assertLess(len(r.body), 16000)

    def test_official_pages(self):
        for path, words in [("/", "桌面客户端"), ("/?mod=business", "商家报名")]:
            with self.subTest(path=path):
                r = fetch(self.server.official, path)
                self.assertEqual(r.code, 200)
                self.assertIn(words, r.text)
                self.assertIn(f'href="http://127.0.0.1:{self.server.shop}/"', r.text)

    def test_business_form_post(self):
        form = "shop=%3Cb%3E%E5%B0%8F%E5%BA%97%3C%2Fb%3E&phone=1".encode()
        r = fetch(self.server.official, "/?mod=business", method="POST", body=form,
                  headers=["Content-Type: application/x-www-form-urlencoded"])
        self.assertEqual(r.code, 200)
        self.assertIn("店铺「&lt;b&gt;小店&lt;/b&gt;」的报名已收到", r.text)

    def test_methods(self):
        cases = [("shop", "POST", "/", 405), ("shop", "DELETE", "/", 405),
                 ("official", "PUT", "/?mod=business", 405), ("shop", "POST", "/nope", 404)]
        for site, method, path, code in cases:
            with self.subTest(method=method, path=path):
                r = fetch(getattr(self.server, site), path, method=method, body=b"x=1")
                self.assertEqual(r.code, code)

    def test_head_has_length_but_no_body(self):
        full = fetch(self.server.shop, "/?mod=brand")
        head = fetch(self.server.shop, "/?mod=brand", method="HEAD")
        self.assertEqual(head.code, 200)
        self.assertEqual(head.body, b"")
        self.assertEqual(head.header("Content-Length"), str(len(full.body)))

    def test_status_file_exact_bytes(self):
        r = fetch(self.server.shop, "/1.txt")
        self.assertEqual((r.code, r.body), (200, b"yes"))
        self.assertEqual(r.header("Content-Type"), "text/plain")
        self.assertEqual(r.header("Content-Length"), "3")

    def test_notice_is_gbk_with_crlf(self):
        r = fetch(self.server.shop, "/new.txt")
        self.assertEqual(r.code, 200)
        self.assertEqual(r.body, (DATA / "new.txt").read_bytes())
        self.assertIn("gbk", r.header("Content-Type"))
        text = r.body.decode("gbk")
        self.assertTrue(text.startswith("新版本 V1.0.2.0 已发布！\r\n"))
        self.assertNotIn("\ufeff", text)
        self.assertEqual(text.count("\n"), text.count("\r\n"), "every line ends in CRLF")
        with self.assertRaises(UnicodeDecodeError, msg="saved as UTF-8 instead of GBK"):
            r.body.decode("utf-8")

    def test_keep_alive(self):
        port = self.server.shop
        crlf = f"GET /1.txt HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
        bare_lf = f"GET /1.txt HTTP/1.1\nHost: 127.0.0.1:{port}\n\n".encode()
        # Two requests pipelined on one connection get two answers, whichever
        # line ends their heads use.
        for name, sent in [("both CR LF", crlf + crlf), ("bare LF, then CR LF", bare_lf + crlf)]:
            with self.subTest(name), socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.sendall(sent)
                data = b""
                while data.count(b"yes") < 2:
                    chunk = s.recv(4096)
                    self.assertTrue(chunk, "only one answer came")
                    data += chunk
                self.assertEqual(data.count(b"HTTP/1.1 200 OK"), 2)
        # HTTP/1.0 without keep-alive ends after one answer: exchange() returns only on close.
        raw, _ = exchange(port, b"GET /1.txt HTTP/1.0\r\n\r\n")
        self.assertTrue(raw.startswith(b"HTTP/1.0 200") and raw.endswith(b"\r\n\r\nyes"), raw)

    def test_bad_requests(self):
        cases = [b"GARBAGE\r\n\r\n", b"GET / HTTP/2.0\r\n\r\n", b"GET / HTTP/1.1\r\nNoColon\r\n\r\n",
                 b"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n"]
        for data in cases:
            with self.subTest(data=data):
                r = Reply(*exchange(self.server.shop, data))
                self.assertEqual(r.code, 400)

    def test_request_log_has_exact_bytes(self):
        port = self.server.shop
        sent = [
            (b"GET /?mod=brand HTTP/1.1\r\nHost: 127.0.0.1\r\nuser-agent:  Odd  Agent \r\n"
             b"X-Dup: 1\r\nX-Dup: 2\r\nAccept-Language: zh-cn\xff\r\nConnection: close\r\n\r\n", "/?mod=brand"),
            (b"GET  HTTP/1.0\r\n\r\n", ""),
            (b"GET /1.txt?t=\x01 HTTP/1.0\n\n", "/1.txt?t=\x01"),
        ]
        for data, _ in sent:
            exchange(port, data)
        entries = [json.loads(line) for line in self.log.read_text(encoding="ascii").splitlines()]
        for data, path in sent:
            with self.subTest(data=data):
                match = [e for e in entries if e["raw"].encode("latin-1") == data]
                self.assertEqual(len(match), 1, "the head is logged once, byte for byte")
                self.assertEqual(match[0]["port"], port)
                self.assertEqual(match[0]["path"], path)


class StatusOptionTest(unittest.TestCase):
    def test_status_sources(self):
        with tempfile.TemporaryDirectory() as tmp:
            status_file = Path(tmp) / "1.txt"
            status_file.write_bytes(b"no")
            # --status value, bytes expected
            for value, expected in [("no", b"no"), ("yes", b"yes"), (str(status_file), b"no")]:
                with self.subTest(status=value):
                    server = Server("--site", "shop", "--status", value, sites=1)
                    try:
                        r = fetch(server.shop, "/1.txt")
                        self.assertEqual((r.code, r.body, r.header("Content-Length")),
                                         (200, expected, str(len(expected))))
                    finally:
                        server.stop()

    def test_status_file_is_read_on_every_request(self):
        with tempfile.TemporaryDirectory() as tmp:
            status_file = Path(tmp) / "1.txt"
            status_file.write_bytes(b"yes")
            server = Server("--site", "shop", "--status", str(status_file), sites=1)
            try:
                self.assertEqual(fetch(server.shop, "/1.txt").body, b"yes")
                status_file.write_bytes(b"no")
                self.assertEqual(fetch(server.shop, "/1.txt").body, b"no")
                status_file.unlink()
                self.assertEqual(fetch(server.shop, "/1.txt").code, 404)
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
