#!/usr/bin/python3
"""A mail server on loopback for the notification tests: records every message it accepts as a
JSON file (envelope, headers, decoded text and attachments) in a folder, then answers 250.

smtpsink.py PORT FOLDER MODE [CERT KEY] [USER PASSWORD]
MODE: plain (no encryption offered), starttls (STARTTLS required), tls (implicit TLS).
Prints "ready" once it listens; runs until stdin closes."""
import base64
import email
from email.header import decode_header, make_header
import json
import os
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        # The plain parser and header decoding: the policy-aware parser is slow enough to hold
        # up a burst.
        message = email.message_from_bytes(envelope.original_content)
        record = {
            "received": time.time(),
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "headers": {k: str(make_header(decode_header(v))) for k, v in message.items()},
            "text": "",
            "attachments": [],
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
            "authenticated": bool(session.authenticated),
        }
        for part in message.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True)
            if part.get_content_type() == "text/plain" and part.get_filename() is None:
                charset = part.get_content_charset() or "ascii"
                record["text"] = payload.decode(charset).replace("\r\n", "\n")
            else:
                record["attachments"].append({
                    "name": part.get_filename(),
                    "type": part.get_content_type(),
                    "base64": base64.b64encode(payload).decode(),
                })
        self.count += 1
        path = os.path.join(self.folder, "%04d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        return "250 Message accepted"


def main():
    port, folder, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    rest = sys.argv[4:]
    context = None
    if mode in ("starttls", "tls"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(rest[0], rest[1])
        rest = rest[2:]
    kwargs = {}
    if rest:
        user, password = rest[0].encode(), rest[1].encode()

        def check(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
            return AuthResult(success=ok, handled=False)

        # Implicit TLS is encrypted from the start; the server only counts STARTTLS as TLS.
        kwargs.update(authenticator=check, auth_required=True, auth_require_tls=mode == "starttls")
    if mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    elif mode == "tls":
        kwargs.update(ssl_context=context)
    controller = Controller(Recorder(folder), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("ready", flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
