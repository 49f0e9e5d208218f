"""Puts an answer on the client's socket, byte by byte: the normal one as
routing made it, the one a script asks for, or the one chaos bent."""

import socket
import time

import chaos
from common import SERVER_NAME, reason_phrase
from pages import esc, status_page
from scripted import MISSING


def send_normal(sock, req, resp, close):
    """Sends resp as it is; gives True when the connection stays open."""
    headers = [("Server", SERVER_NAME), ("Content-Type", resp.ctype),
               ("Content-Length", str(len(resp.body)))]
    headers += resp.headers + _connection_header(req, close)
    data = _head(req, resp.code, None, headers)
    if req.method != "HEAD":
        data += resp.body
    sock.sendall(data)
    return not close


def send_scripted(sock, req, resp, ans):
    """Sends the scripted answer ans, taking what it leaves out from the
    normal answer resp; gives True when the connection stays open."""
    if ans.delay:
        time.sleep(ans.delay)
    if ans.raw is not None:
        sock.sendall(ans.raw)
        _finish_close(sock, ans)
        return False

    # A scripted body is a page of its own: 200 unless told, even where the path has none.
    if ans.code is not None:
        code = ans.code
    else:
        code = 200 if ans.body is not None else resp.code
    if ans.body is not None:
        body = ans.body
    elif ans.redirect is not None:
        body = status_page(code, f'<a href="{esc(ans.redirect)}">{esc(ans.redirect)}</a>')
    elif ans.code is not None and ans.code != resp.code:
        body = status_page(code)
    else:
        body = resp.body
    ctype = ans.ctype or resp.ctype

    sent_len = len(body) if ans.length is MISSING else ans.length
    close = (req.wants_close() or ans.close or ans.length is not MISSING
             or ans.cut is not None or ans.linger > 0)
    headers = [("Server", SERVER_NAME), ("Content-Type", ctype)]
    if sent_len is not None:
        headers.append(("Content-Length", str(sent_len)))
    if ans.redirect is not None:
        headers.append(("Location", ans.redirect))
    if ans.body is None and ans.code is None:
        headers += resp.headers
    headers += _connection_header(req, close)
    # Script headers replace same-named defaults; null drops them; Set-Cookie adds up.
    replaced = {n.lower() for n, _ in ans.headers if n.lower() != "set-cookie"}
    headers = [(n, v) for n, v in headers if n.lower() not in replaced]
    headers += [(n, v) for n, v in ans.headers if v is not None]
    if any(n.lower() == "connection" and v.lower() == "close" for n, v in headers):
        close = True

    sock.sendall(_head(req, code, ans.reason, headers))
    if req.method != "HEAD":
        if ans.cut is not None:
            body = body[:ans.cut]
        first = body[:ans.pause_after] if ans.pause else body
        if first:
            sock.sendall(first)
        if ans.pause:
            time.sleep(ans.pause)
            rest = body[ans.pause_after:]
            if rest:
                sock.sendall(rest)
    if close:
        _finish_close(sock, ans)
        return False
    return True


def send_bent(sock, req, resp, plan):
    """Sends the normal answer resp bent the way chaos planned; gives True
    when the connection stays open."""
    normal = (resp.code, reason_phrase(resp.code), resp.ctype, resp.headers, resp.body)
    return chaos.send(sock, req.answer_version, req.method, req.target, not req.wants_close(), normal,
                      plan, SERVER_NAME)


def _head(req, code, reason, headers):
    """Status line and headers, in the request's HTTP version."""
    line = f"{req.answer_version} {code} {reason if reason is not None else reason_phrase(code)}\r\n"
    return (line + "".join(f"{n}: {v}\r\n" for n, v in headers) + "\r\n").encode("latin-1")


def _connection_header(req, close):
    if close:
        return [("Connection", "close")]
    return [("Connection", "keep-alive")] if req.version == "HTTP/1.0" else []


def _finish_close(sock, ans):
    if ans.linger:
        time.sleep(ans.linger)
    try:
        sock.shutdown(socket.SHUT_WR)
    except OSError:
        pass
