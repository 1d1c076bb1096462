#!/usr/bin/env python3
"""Writes the binary seeds of the fuzzing corpora (fuzz/corpus/<harness>/): the databases in
the shapes of testing/apple_databases.h, with a few realistic rows each; skill archives;
Chromium's web custom data as Slack leaves it on the pasteboard; and the WebSocket frames a
DevTools endpoint sends. Run from anywhere; the text seeds are kept in the tree as they are."""
import io
import json
import os
import re
import sqlite3
import struct
import tempfile
import zipfile

FUZZ = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(FUZZ)
APPLE_EPOCH = 978307200
NOW = 1796083200  # the harnesses' stopped clock: 1 December 2026, UTC
DAY = 86400


def schema(name):
    header = open(os.path.join(ROOT, "testing", "apple_databases.h"), encoding="utf-8").read()
    return re.search(name + r' = R"sql\((.*?)\)sql"', header, re.S).group(1)


def seed(harness, name, data):
    folder = os.path.join(FUZZ, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def database(harness, name, schema_text, rows):
    """A small database (512-byte pages) holding the schema and the rows: (sql, params)."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "db")
        db = sqlite3.connect(path)
        db.execute("PRAGMA page_size = 512")
        db.executescript(schema_text)
        for sql, params in rows:
            db.execute(sql, params)
        db.commit()
        db.execute("VACUUM")
        db.close()
        seed(harness, name, open(path, "rb").read())


def messages():
    def at(days_ago):
        return int((NOW - days_ago * DAY - APPLE_EPOCH) * 1e9)

    styled = open(os.path.join(FUZZ, "corpus", "typed_stream_fuzz", "short.bin"), "rb").read()
    rows = [
        ("INSERT INTO handle (id) VALUES (?)", ("+972541234567",)),
        ("INSERT INTO handle (id) VALUES (?)", ("dana@example.com",)),
        ("INSERT INTO chat (chat_identifier, display_name) VALUES (?, ?)", ("chat123", "Family")),
        ("INSERT INTO chat (chat_identifier, display_name) VALUES (?, ?)", ("+972541234567", "")),
        ("INSERT INTO message (text, date, is_from_me, handle_id) VALUES (?, ?, 0, 1)",
         ("Running late, be there at 8", at(1))),
        ("INSERT INTO message (text, date, is_from_me, handle_id) VALUES (?, ?, 1, 1)",
         ("נתראה בשמונה", at(0.5))),
        ("INSERT INTO message (text, attributedBody, date, is_from_me, handle_id) VALUES (NULL, ?, ?, 0, 2)",
         (styled, at(2))),
        ("INSERT INTO message (text, date, associated_message_type, handle_id) VALUES (?, ?, 2000, 2)",
         ("Loved “Running late”", at(1))),
        ("INSERT INTO message (text, date, handle_id) VALUES (?, ?, 1)", ("Your code is 123456", at(3))),
        ("INSERT INTO chat_message_join (chat_id, message_id) VALUES (1, 1), (2, 2), (1, 3)", ()),
    ]
    database("messages_db_fuzz", "chat.db", schema("MESSAGES_SCHEMA"), rows)
    database("messages_db_fuzz", "empty.db", schema("MESSAGES_SCHEMA"), [])


def calls_and_contacts():
    def at(days_ago):
        return NOW - days_ago * DAY - APPLE_EPOCH

    database("call_history_fuzz", "calls.db", schema("CALLS_SCHEMA"), [
        ("INSERT INTO ZCALLRECORD VALUES (1, 1, ?, 127.5, ?, 'Dana', 'com.apple.Telephony')",
         (at(1), b"+972541234567")),
        ("INSERT INTO ZCALLRECORD VALUES (0, 0, ?, 0, ?, '', 'com.apple.FaceTime')",
         (at(2), "dana@example.com")),
        ("INSERT INTO ZCALLRECORD VALUES (0, 1, ?, 3600, ?, NULL, 'com.apple.Telephony')",
         (int(at(3)), "054-123-4567")),
    ])
    database("address_book_fuzz", "book.db", schema("ADDRESS_BOOK_SCHEMA"), [
        ("INSERT INTO ZABCDRECORD VALUES (1, 'Dana', 'Levi', NULL)", ()),
        ("INSERT INTO ZABCDRECORD VALUES (2, NULL, NULL, 'Cohen & Partners')", ()),
        ("INSERT INTO ZABCDRECORD VALUES (3, 'יוסף', 'כהן', NULL)", ()),
        ("INSERT INTO ZABCDPHONENUMBER VALUES (1, 1, '+972 54-123-4567')", ()),
        ("INSERT INTO ZABCDPHONENUMBER VALUES (2, 3, '02-555-0123')", ()),
        ("INSERT INTO ZABCDEMAILADDRESS VALUES (1, 1, 'Dana@Example.com')", ()),
        ("INSERT INTO ZABCDEMAILADDRESS VALUES (2, 2, 'office@cohen.example')", ()),
    ])


def browsers():
    def chromium(days_ago):
        return int((NOW - days_ago * DAY + 11644473600) * 1e6)

    database("browser_history_fuzz", "chrome.db", schema("CHROMIUM_HISTORY_SCHEMA"), [
        ("INSERT INTO urls (url, title, last_visit_time) VALUES (?, ?, ?)",
         ("https://news.example/today", "Today's news", chromium(1))),
        ("INSERT INTO urls (url, title, last_visit_time) VALUES (?, ?, ?)",
         ("https://he.example/%D7%A9", "שלום", chromium(2))),
        ("INSERT INTO urls (url, title, last_visit_time) VALUES (?, ?, ?)",
         ("https://old.example/", "Old", chromium(90))),
        ("INSERT INTO downloads (id, target_path, start_time, referrer, tab_url) VALUES (1, ?, ?, ?, ?)",
         ("/Users/dana/Downloads/news.pdf", chromium(1), "https://news.example/", "")),
        ("INSERT INTO downloads (id, target_path, start_time, referrer, tab_url) VALUES (2, ?, ?, ?, ?)",
         ("/Users/dana/Downloads/a.zip", chromium(3), "", "https://files.example/a")),
    ])
    database("browser_history_fuzz", "safari.db", schema("SAFARI_SCHEMA"), [
        ("INSERT INTO history_items (url) VALUES (?)", ("https://news.example/safari",)),
        ("INSERT INTO history_visits (history_item, visit_time, title) VALUES (1, ?, ?)",
         (NOW - DAY - APPLE_EPOCH + 0.25, "Safari news")),
        ("INSERT INTO history_visits (history_item, visit_time, title) VALUES (1, ?, NULL)",
         (NOW - 2 * DAY - APPLE_EPOCH, )),
    ])


def skills():
    front = "---\nname: pdf-forms\ndescription: \"Fill in PDF forms\"\n---\n# Filling forms\nSee forms/w9.md.\n"

    def archive(name, entries, method=zipfile.ZIP_DEFLATED):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w", method) as z:
            for entry, text in entries:
                info = zipfile.ZipInfo(entry, date_time=(2026, 11, 1, 9, 0, 0))  # the same bytes each time
                info.compress_type = method
                z.writestr(info, text)
        seed("skill_zip_fuzz", name, data.getvalue())

    archive("flat.zip", [("SKILL.md", front), ("forms/w9.md", "Fields"), ("scripts/fill.py", "print(1)\n")])
    archive("folder.zip", [("pdf-forms/", ""), ("pdf-forms/SKILL.md", front), ("pdf-forms/ref.md", "ref")])
    archive("stored.zip", [("SKILL.md", "---\nname: tiny\ndescription: d\n---\n")], zipfile.ZIP_STORED)


def slack():
    def u32(n):
        return struct.pack("<I", n)

    def string16(text):
        data = text.encode("utf-16-le")
        return u32(len(data) // 2) + data + b"\0" * (-len(data) % 4)

    def custom_data(entries):
        body = u32(len(entries)) + b"".join(string16(a) + string16(b) for a, b in entries)
        return u32(len(body)) + body

    ops = [{"insert": "Hi "}, {"insert": "team", "attributes": {"bold": True}}, {"insert": " see "},
           {"insert": "doc", "attributes": {"link": "https://a.example"}}, {"insert": "\n"},
           {"insert": "first"}, {"insert": "\n", "attributes": {"list": "ordered"}},
           {"insert": "x()", "attributes": {"code": True}}, {"insert": "\n", "attributes": {"list": "bullet"}},
           {"insert": "quoted"}, {"insert": "\n", "attributes": {"blockquote": True}}]
    seed("slack_clipboard_fuzz", "copy.bin",
         custom_data([("text/plain", "Hi team"), ("slack/texty", json.dumps({"ops": ops}))]))
    hebrew = [{"insert": "שלום", "attributes": {"italic": True, "strike": True}}, {"insert": "\n"}]
    seed("slack_clipboard_fuzz", "hebrew.bin",
         custom_data([("slack/texty", json.dumps({"ops": hebrew}, ensure_ascii=False))]))


def devtools():
    def frame(payload, op=1, fin=True, mask=None):
        if isinstance(payload, str):
            payload = payload.encode()
        head = bytes([(0x80 if fin else 0) | op])
        size, masked = len(payload), 0x80 if mask else 0
        if size < 126:
            head += bytes([masked | size])
        elif size < 65536:
            head += bytes([masked | 126]) + struct.pack(">H", size)
        else:
            head += bytes([masked | 127]) + struct.pack(">Q", size)
        if mask:
            head += mask
            payload = bytes(c ^ mask[i % 4] for i, c in enumerate(payload))
        return head + payload

    def text(value):
        return json.dumps(value, ensure_ascii=False)

    targets = {"id": 1, "result": {"targetInfos": [{"targetId": "T1", "type": "page", "title": "שלום",
                                                    "url": "https://a.example/", "attached": False,
                                                    "browserContextId": "C1"}]}}
    version = {"id": 2, "result": {"protocolVersion": "1.3", "product": "Chrome/126.0",
                                   "userAgent": "Mozilla/5.0"}, "sessionId": "session-1"}
    event = {"method": "Target.targetCreated",
             "params": {"targetInfo": {"targetId": "T2", "type": "page", "url": "about:blank"}}}
    seed("devtools_fuzz", "replies.bin", frame(text(event)) + frame(text(targets)) + frame(text(version)))
    whole = text(targets).encode()
    seed("devtools_fuzz", "fragments_ping.bin",
         frame(whole[:20], fin=False) + frame(b"", op=9) + frame(whole[20:], op=0) +
         frame(text({"id": 2, "result": {}})))
    seed("devtools_fuzz", "error_close.bin",
         frame(text({"id": 1, "error": {"code": -32000, "message": "Not allowed"}})) +
         frame(text({"id": 5, "result": []})) + frame(struct.pack(">H", 1000) + b"bye", op=8))
    seed("devtools_fuzz", "long_masked.bin",
         frame(text({"id": 1, "result": {"data": "x" * 70000}})) +
         frame(text({"id": 2, "result": {}}), mask=b"\x01\x02\x03\x04"))


if __name__ == "__main__":
    messages()
    calls_and_contacts()
    browsers()
    skills()
    slack()
    devtools()
