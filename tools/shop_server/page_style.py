"""The one style sheet of every page, inline so the pages load nothing."""

CSS = """
*{box-sizing:border-box}
body{margin:0;background:#f4f4f4;color:#333;font:12px/1.5 "Microsoft YaHei","PingFang SC","Noto Sans CJK SC","WenQuanYi Micro Hei",sans-serif}
a{color:inherit;text-decoration:none}
.top{background:#e8383d;color:#fff;height:46px;padding:0 12px}
.top .logo{float:left;font-size:22px;font-weight:bold;line-height:46px;letter-spacing:1px}
.top .logo b{display:inline-block;background:#fff;color:#e8383d;border-radius:4px;font-size:15px;line-height:22px;padding:0 5px;margin-right:6px;vertical-align:3px}
.top .slogan{float:right;line-height:46px;font-size:12px;opacity:.9}
.nav{background:#fff;border-bottom:2px solid #e8383d;height:34px;padding:0 6px;white-space:nowrap;overflow:hidden}
.nav a{display:inline-block;line-height:32px;padding:0 14px;font-size:14px;color:#333}
.nav a.on{background:#e8383d;color:#fff}
.nav .side{float:right;font-size:12px;color:#999}
.wrap{padding:6px 8px 10px}
.banner{background:#ff7a45;background-image:linear-gradient(90deg,#ff5b4a,#ffa53d);color:#fff;height:54px;line-height:54px;font-size:18px;font-weight:bold;text-align:center;border-radius:4px;margin-bottom:6px;letter-spacing:2px}
.head{height:28px;line-height:28px;padding:0 2px}
.head h2{display:inline;margin:0;font-size:15px;color:#e8383d}
.head span{color:#999;margin-left:8px}
.head .more{float:right;color:#999}
.grid{margin:0 -4px}
.grid:after{content:"";display:block;clear:both}
.card{float:left;width:25%;padding:4px}
.card .in{background:#fff;border:1px solid #ececec;border-radius:3px;overflow:hidden}
.pic{position:relative;height:92px;line-height:92px;text-align:center;color:#fff;font-size:42px;font-weight:bold;background-image:radial-gradient(circle at 50% 50%,rgba(255,255,255,.28) 0,rgba(255,255,255,.28) 34px,rgba(255,255,255,0) 35px)}
.pic .off{position:absolute;right:0;top:0;background:rgba(0,0,0,.28);font-size:11px;line-height:17px;padding:0 5px;font-weight:normal;border-bottom-left-radius:3px}
.pic .flag{position:absolute;left:0;top:0;background:#ffd23f;color:#c0392b;font-size:11px;line-height:17px;padding:0 5px;font-weight:normal;border-bottom-right-radius:3px}
.name{padding:4px 6px 0;height:36px;line-height:16px;overflow:hidden;font-size:12px}
.name em{font-style:normal;color:#e8383d}
.row{padding:0 6px 6px;height:26px;line-height:24px;white-space:nowrap;overflow:hidden}
.price{color:#e8383d;font-size:16px;font-weight:bold}
.price i{font-style:normal;font-size:12px}
.was{color:#aaa;text-decoration:line-through;margin-left:3px}
.tag{float:right;margin-top:5px;border:1px solid #e8383d;color:#e8383d;font-size:11px;line-height:13px;padding:0 2px;border-radius:2px}
.sold{color:#aaa;font-size:11px;padding:0 6px 4px;margin-top:-4px}
.foot{clear:both;color:#aaa;text-align:center;padding:10px 0 14px}
.foot a{color:#888;margin:0 6px}
.box{background:#fff;border:1px solid #ececec;border-radius:4px;padding:12px 16px;margin-bottom:8px}
.box h2{margin:0 0 6px;font-size:16px;color:#e8383d}
.hero{background:#e8383d;background-image:linear-gradient(135deg,#e8383d,#ff8a3d);color:#fff;border-radius:4px;padding:18px 22px;margin-bottom:8px}
.hero h1{margin:0;font-size:24px}
.hero p{margin:6px 0 12px;font-size:14px;opacity:.95}
.btn{display:inline-block;background:#fff;color:#e8383d;border-radius:3px;padding:4px 16px;font-size:14px;font-weight:bold;margin-right:8px;border:0}
.btn.red{background:#e8383d;color:#fff}
.cols{margin:0 -4px}
.cols:after{content:"";display:block;clear:both}
.col{float:left;width:33.333%;padding:0 4px}
.col .box{height:92px}
.col b{display:block;font-size:14px;color:#e8383d}
ul.rules{margin:0;padding-left:18px}
form .f{margin:5px 0}
form label{display:inline-block;width:80px;text-align:right;margin-right:6px;color:#666}
form input{width:240px;border:1px solid #ccc;border-radius:2px;padding:3px 5px;font:inherit}
.ok{color:#2e8b57;font-size:14px;font-weight:bold}
.missing{text-align:center;padding:40px 0}
.missing h1{color:#e8383d;font-size:40px;margin:0}
"""
