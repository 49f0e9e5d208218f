"""The HTML pages of both sites, built from the catalogue."""

import html

from catalogue import SECTION_URLS
from common import BIND_HOST, reason_phrase
from page_style import CSS


def esc(text):
    return html.escape(str(text), quote=True)


def money(value):
    return f"{value:.1f}"


# The head's first lines on every page. The Windows client's browser control
# takes the newest document mode the machine has only when the page asks for it.
HEAD_META = '<meta charset="utf-8">\n<meta http-equiv="X-UA-Compatible" content="IE=edge">\n'


def page(title, header_html, nav_html, main_html, foot_html):
    return (
        "<!DOCTYPE html>\n"
        '<html lang="zh-CN">\n<head>\n' + HEAD_META +
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        f"<title>{esc(title)}</title>\n<style>{CSS}</style>\n</head>\n<body>\n"
        f"{header_html}\n{nav_html}\n<div class=\"wrap\">\n{main_html}\n"
        f"<div class=\"foot\">{foot_html}</div>\n</div>\n</body>\n</html>\n"
    ).encode("utf-8")


class Pages:
    """Renders both sites' pages from the catalogue and the known ports."""

    def __init__(self, catalog, ports):
        self.catalog = catalog
        self.ports = ports  # site name -> port, filled in once bound

    def site_url(self, site, path="/"):
        return f"http://{BIND_HOST}:{self.ports[site]}{path}"

    # -- shop

    def shop_header(self):
        c = self.catalog
        return (f'<div class="top"><a class="logo" href="/"><b>包邮</b>{esc(c.shop_name)}</a>'
                f'<span class="slogan">{esc(c.slogan)}</span></div>')

    def shop_nav(self, active):
        links = [("home", "/", "首页")]
        links += [(s["key"], SECTION_URLS[s["key"]], s["nav"]) for s in self.catalog.sections]
        parts = []
        for key, url, label in links:
            cls = ' class="on"' if key == active else ""
            parts.append(f'<a{cls} href="{esc(url)}">{esc(label)}</a>')
        biz = self.site_url("official", "/?mod=business")
        parts.append(f'<a class="side" href="{esc(biz)}">商家报名</a>')
        return '<div class="nav">' + "".join(parts) + "</div>"

    def shop_foot(self):
        return (f"&copy; {esc(self.catalog.shop_name)} 演示商城 · 全场包邮 · 假一赔十"
                f'<br><a href="{esc(self.site_url("official"))}">官方网站</a>'
                f'<a href="{esc(self.site_url("official", "/?mod=business"))}">商家报名</a>')

    @staticmethod
    def card(item):
        price, was = item["price"], item["was"]
        discount = f"{price / was * 10:.1f}折" if was > price else ""
        flags = item.get("tags", [])
        flag = f'<span class="flag">{esc(flags[0])}</span>' if flags else ""
        off = f'<span class="off">{esc(discount)}</span>' if discount else ""
        brand = f'<em>【{esc(item["brand"])}】</em>' if item.get("brand") else ""
        return (
            '<div class="card"><div class="in">'
            f'<div class="pic" style="background-color:{esc(item["color"])}">{flag}{off}{esc(item["glyph"])}</div>'
            f'<div class="name" title="{esc(item["name"])}">{brand}{esc(item["name"])}</div>'
            f'<div class="row"><span class="price"><i>¥</i>{money(price)}</span>'
            f'<del class="was">¥{money(was)}</del><span class="tag">包邮</span></div>'
            f'<div class="sold">已售 {int(item.get("sold", 0))} 件</div>'
            "</div></div>"
        )

    def grid(self, items):
        return '<div class="grid">' + "".join(self.card(i) for i in items) + "</div>"

    def shop_home(self):
        c = self.catalog
        parts = [f'<div class="banner">{esc(c.banner)}</div>']
        for s in c.sections:
            parts.append(
                f'<div class="head"><h2>{esc(s["title"])}</h2><span>{esc(s["blurb"])}</span>'
                f'<a class="more" href="{esc(SECTION_URLS[s["key"]])}">更多 &gt;</a></div>'
                + self.grid(s["items"][:4]))
        return page(f"{c.shop_name} - {c.slogan}", self.shop_header(),
                    self.shop_nav("home"), "\n".join(parts), self.shop_foot())

    def shop_section(self, key):
        c = self.catalog
        s = c.by_key[key]
        main = (f'<div class="head"><h2>{esc(s["title"])}</h2><span>{esc(s["blurb"])}</span>'
                f'<span class="more">共 {len(s["items"])} 件</span></div>' + self.grid(s["items"]))
        return page(f'{s["title"]} - {c.shop_name}', self.shop_header(),
                    self.shop_nav(key), main, self.shop_foot())

    # -- official site

    def official_header(self):
        return (f'<div class="top"><a class="logo" href="/"><b>官方</b>{esc(self.catalog.shop_name)}</a>'
                '<span class="slogan">官方网站 · 桌面客户端</span></div>')

    def official_nav(self, active):
        links = [("home", "/", "首页"), ("business", "/?mod=business", "商家报名")]
        parts = []
        for key, url, label in links:
            cls = ' class="on"' if key == active else ""
            parts.append(f'<a{cls} href="{esc(url)}">{esc(label)}</a>')
        parts.append(f'<a href="{esc(self.site_url("shop"))}">进入商城</a>')
        return '<div class="nav">' + "".join(parts) + "</div>"

    def official_foot(self):
        return f"&copy; {esc(self.catalog.shop_name)} 官方网站 · 演示站点"

    def official_home(self):
        name = self.catalog.shop_name
        main = (
            f'<div class="hero"><h1>{esc(name)} 桌面客户端</h1>'
            "<p>每天10点准时上新，9块9起全场包邮，打开客户端即可浏览当日特卖。</p>"
            f'<a class="btn" href="{esc(self.site_url("shop"))}">进入商城</a>'
            '<a class="btn" href="/?mod=business">商家报名</a></div>'
            '<div class="cols">'
            '<div class="col"><div class="box"><b>每日上新</b>每天上午10点更新数百款特价商品，错过再等一天。</div></div>'
            '<div class="col"><div class="box"><b>全场包邮</b>9块9、19块9频道商品全部包邮，偏远地区除外。</div></div>'
            '<div class="col"><div class="box"><b>品质保障</b>商家经人工审核，支持七天无理由退换。</div></div>'
            "</div>"
            '<div class="box"><h2>版本说明</h2>客户端启动时会检查服务状态并显示最新公告；'
            "如遇打不开商城，请稍后重试。</div>")
        return page(f"{name} 官方网站", self.official_header(), self.official_nav("home"),
                    main, self.official_foot())

    def business(self, fields=None):
        name = self.catalog.shop_name
        if fields is not None:
            shop = fields.get("shop", "").strip() or "（未填写）"
            main = ('<div class="box"><h2>报名已提交</h2>'
                    f'<p class="ok">店铺「{esc(shop)}」的报名已收到。</p>'
                    "<p>我们会在3个工作日内完成审核，并通过您留下的电话联系您。</p>"
                    '<a class="btn red" href="/?mod=business">返回</a></div>')
        else:
            form_fields = [("shop", "店铺名称"), ("contact", "联系人"), ("phone", "手机号码"),
                           ("item", "商品链接"), ("price", "活动价")]
            inputs = "".join(f'<div class="f"><label for="{k}">{esc(t)}</label>'
                             f'<input id="{k}" name="{k}" type="text"></div>'
                             for k, t in form_fields)
            main = ('<div class="box"><h2>商家报名</h2><ul class="rules">'
                    "<li>活动价须为近30天最低价，9块9、19块9频道须全国包邮（偏远地区除外）；</li>"
                    "<li>店铺信誉一钻以上，动态评分不低于4.7；</li>"
                    "<li>报名后3个工作日内审核，通过后安排排期上线。</li></ul></div>"
                    '<div class="box"><form method="post" action="/?mod=business">'
                    f'{inputs}<div class="f"><label></label>'
                    '<button class="btn red" type="submit">提交报名</button></div></form></div>')
        return page(f"商家报名 - {name} 官方网站", self.official_header(),
                    self.official_nav("business"), main, self.official_foot())

    @staticmethod
    def not_found(target):
        body = ("<!DOCTYPE html>\n<html><head>" + HEAD_META + "<title>404 页面不存在</title>"
                f"<style>{CSS}</style></head><body><div class=\"missing\"><h1>404</h1>"
                f"<p>页面不存在：{esc(target)}</p><p><a href=\"/\">返回首页</a></p></div></body></html>\n")
        return body.encode("utf-8")


def status_page(code, text=None):
    """Small HTML body for error and redirect answers."""
    phrase = reason_phrase(code)
    extra = f"<p>{text}</p>" if text else ""
    return ("<!DOCTYPE html>\n<html><head>" + HEAD_META + f"<title>{code} {esc(phrase)}</title>"
            f"</head><body><h1>{code} {esc(phrase)}</h1>{extra}</body></html>\n").encode("utf-8")
