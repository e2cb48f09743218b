#!/usr/bin/python3
"""A local SMTP server for the tests: listens on 127.0.0.1 on a free port,
writes the port to DIR/port, and saves every message it accepts into
DIR/N/ as separate files: envelope (MAIL FROM, then RCPT TO, one a line),
raw.eml, the headers to, from, subject, date, the text body (body.txt) and
each attachment under its file name (its name also in attachment_name).
Recipients whose address contains "odmowa" are refused with 550.
Runs until it is terminated."""
import email
import email.policy
import os
import signal
import socket
import sys

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "odmowa" in address:
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        final = os.path.join(self.directory, str(self.count))
        tmp = final + ".tmp"
        os.makedirs(tmp)

        def put(name, data):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

        put("envelope", "\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        put("raw.eml", envelope.original_content)
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        for header in ("to", "from", "subject", "date"):
            put(header, str(msg.get(header, "")))
        body = msg.get_body(preferencelist=("plain",))
        put("body.txt", body.get_content() if body is not None else "")
        for part in msg.iter_attachments():
            name = part.get_filename() or "attachment"
            put("attachment_name", name)
            put("attachment", part.get_payload(decode=True))
        os.rename(tmp, final)
        return "250 Message accepted"


def main():
    directory = sys.argv[1]
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Handler(directory), hostname="127.0.0.1", port=port)
    controller.start()
    with open(os.path.join(directory, "port.tmp"), "w") as f:
        f.write(str(port))
    os.rename(os.path.join(directory, "port.tmp"), os.path.join(directory, "port"))
    signal.signal(signal.SIGTERM, lambda *a: (controller.stop(), sys.exit(0)))
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
