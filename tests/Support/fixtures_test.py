#!/usr/bin/env python3
"""Checks the shared test tools: the loopback server's routes through urllib, and that every
fixture writer makes the files it claims."""

import http.client
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import archive_fixtures  # noqa: E402
import image_fixtures  # noqa: E402
import site_fixtures  # noqa: E402

ROUTES = {
    "/hello": {"body": "hello", "headers": {"X-Extra": "yes"}},
    "/missing-page": {"status": 404, "body": "gone"},
    "/move": {"redirect": "/hello"},
    "/echo": {"echo": True},
    "/token": {"json": {"token": "abc123", "expires": 60}},
    "/cut": {"body": "0123456789", "truncate": 4},
    "/slow": {"body": "abc", "slow": 0.05},
    "/stall": {"stall": True},
    "/big": {"oversize_mib": 1},
    "/raw": {"body_hex": "00ff10"},
}


class Server:
    def __init__(self, routes):
        self.folder = tempfile.mkdtemp()
        self.log = os.path.join(self.folder, "requests.jsonl")
        routes_path = os.path.join(self.folder, "routes.json")
        with open(routes_path, "w") as f:
            json.dump(routes, f)
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "loopback_http.py"), "--routes", routes_path, "--log", self.log],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port = int(self.process.stdout.readline())

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def requests(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class LoopbackServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(ROUTES)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def get(self, path, **kwargs):
        return urllib.request.urlopen(self.server.url(path), timeout=10, **kwargs)

    def test_status_body_and_headers(self):
        with self.get("/hello") as reply:
            self.assertEqual(reply.status, 200)
            self.assertEqual(reply.read(), b"hello")
            self.assertEqual(reply.headers["X-Extra"], "yes")
        with self.get("/raw") as reply:
            self.assertEqual(reply.read(), b"\x00\xff\x10")

    def test_error_statuses(self):
        for path, status in (("/missing-page", 404), ("/not-in-the-table", 404)):
            with self.subTest(path=path):
                with self.assertRaises(urllib.error.HTTPError) as caught:
                    self.get(path)
                self.assertEqual(caught.exception.code, status)

    def test_redirect_is_followed(self):
        with self.get("/move") as reply:
            self.assertEqual(reply.read(), b"hello")
            self.assertTrue(reply.url.endswith("/hello"))

    def test_post_echo_and_request_log(self):
        request = urllib.request.Request(self.server.url("/echo?q=1"), data=b"a=1&b=\xff", method="POST",
                                         headers={"X-Test": "42"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            echo = json.loads(reply.read())
        self.assertEqual(echo["method"], "POST")
        self.assertEqual(echo["path"], "/echo?q=1")
        self.assertEqual(echo["headers"]["X-Test"], "42")
        self.assertEqual(echo["body"].encode("latin-1"), b"a=1&b=\xff")
        logged = [r for r in self.server.requests() if r["path"] == "/echo?q=1"]
        self.assertEqual(len(logged), 1)
        self.assertEqual(logged[0]["body"], echo["body"])

    def test_json_token(self):
        with self.get("/token") as reply:
            self.assertEqual(reply.headers["Content-Type"], "application/json")
            self.assertEqual(json.loads(reply.read()), {"token": "abc123", "expires": 60})

    def test_truncated_body(self):
        with self.get("/cut") as reply:
            with self.assertRaises(http.client.IncompleteRead) as caught:
                reply.read()
            self.assertEqual(caught.exception.partial, b"0123")

    def test_slow_reply_arrives_whole(self):
        with self.get("/slow") as reply:
            self.assertEqual(reply.read(), b"abc")

    def test_stalled_reply_sends_headers_then_nothing(self):
        with urllib.request.urlopen(self.server.url("/stall"), timeout=0.5) as reply:
            self.assertEqual(reply.status, 200)
            with self.assertRaises((socket.timeout, TimeoutError)):
                reply.read(1)

    def test_oversized_body(self):
        with self.get("/big") as reply:
            self.assertEqual(int(reply.headers["Content-Length"]), 1 << 20)
            self.assertEqual(len(reply.read()), 1 << 20)


def png_chunks(blob):
    assert blob[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, []
    while at < len(blob):
        length, = struct.unpack_from(">I", blob, at)
        kind = blob[at + 4:at + 8].decode("latin-1")
        data = blob[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", blob, at + 8 + length)
        chunks.append((kind, data, crc == zlib.crc32(blob[at + 4:at + 8 + length]) & 0xFFFFFFFF))
        at += 12 + length
    return chunks


class ImageFixtureTest(unittest.TestCase):
    def test_png_every_colour_type_depth_and_filter(self):
        for color_type, depths in image_fixtures.PNG_DEPTHS.items():
            for depth in depths:
                for filter_kind in range(5):
                    with self.subTest(color_type=color_type, depth=depth, filter=filter_kind):
                        blob = image_fixtures.png(5, 3, color_type, depth, filter=filter_kind)
                        chunks = png_chunks(blob)
                        self.assertTrue(all(ok for _, _, ok in chunks))
                        raw = zlib.decompress(b"".join(d for k, d, _ in chunks if k == "IDAT"))
                        channels = image_fixtures.PNG_CHANNELS[color_type]
                        row_bytes = (5 * channels * depth + 7) // 8
                        self.assertEqual(len(raw), 3 * (1 + row_bytes))
                        self.assertEqual({raw[i * (1 + row_bytes)] for i in range(3)}, {filter_kind})

    def test_png_split_ancillary_and_faults(self):
        blob = image_fixtures.png(4, 4, idat_splits=[1, 5], ancillary=[["tEXt", "6b657900"]])
        kinds = [k for k, _, _ in png_chunks(blob)]
        self.assertEqual(kinds, ["IHDR", "tEXt", "IDAT", "IDAT", "IDAT", "IEND"])
        self.assertEqual([len(d) for k, d, _ in png_chunks(blob) if k == "IDAT"][:2], [1, 5])

        short = b"".join(d for k, d, _ in png_chunks(image_fixtures.png(fault="short_idat")) if k == "IDAT")
        with self.assertRaises(zlib.error):
            zlib.decompress(short)
        self.assertEqual([k for k, _, _ in png_chunks(image_fixtures.png(fault="iend_first"))][1], "IEND")
        huge = png_chunks(image_fixtures.png(fault="huge_ihdr"))[0][1]
        self.assertEqual(struct.unpack(">II", huge[:8]), (1000000, 1000000))
        self.assertFalse(all(ok for _, _, ok in png_chunks(image_fixtures.png(fault="bad_crc"))))
        with self.assertRaises(ValueError):
            image_fixtures.png(color_type=2, bit_depth=4)

    def test_tga_and_pvr(self):
        tga = image_fixtures.tga(4, 3, bits=24)
        self.assertEqual(len(tga), 18 + 4 * 3 * 3)
        self.assertEqual(tga[2], 2)
        pvr = image_fixtures.pvr2(8, 4, "RGB565")
        self.assertEqual(struct.unpack_from("<I", pvr, 0)[0], 52)
        self.assertEqual(pvr[44:48], b"PVR!")
        self.assertEqual(len(pvr), 52 + 8 * 4 * 2)
        self.assertEqual(len(image_fixtures.pvr2(4, 4, fault="short")), 52 + 32)
        mips = image_fixtures.pvr2(8, 4, mipmaps=2, tag="PSP!")
        self.assertEqual(mips[44:48], b"PSP!")
        self.assertEqual(struct.unpack_from("<III", mips, 12), (2, 0x112, (32 + 8 + 2) * 4))
        self.assertEqual(len(mips), 52 + (32 + 8 + 2) * 4)
        self.assertEqual(len(image_fixtures.pvr2(fault="short_header")), 30)
        grey = image_fixtures.tga(3, 2, bits=8, grey=True, image_id="abcd")
        self.assertEqual((grey[0], grey[2], grey[16], len(grey)), (2, 3, 8, 18 + 2 + 6))
        self.assertEqual(len(image_fixtures.tga(3, 2, bits=16)), 18 + 12)
        huge = image_fixtures.tga(fault="huge")
        self.assertEqual((len(huge), struct.unpack_from("<HH", huge, 12)), (100, (65535, 65535)))
        self.assertEqual(len(image_fixtures.tga(8, 8, bits=24, fault="short")), 18 + 96)

    def test_jpeg_through_cjpeg(self):
        blob = image_fixtures.jpeg(16, 8)
        self.assertEqual(blob[:2], b"\xff\xd8")
        self.assertEqual(blob[-2:], b"\xff\xd9")
        self.assertIn(b"\xff\xc0", blob)  # baseline frame
        self.assertIn(b"\xff\xc2", image_fixtures.jpeg(8, 8, progressive=True))
        self.assertIn(b"\xff\xdd", image_fixtures.jpeg(16, 16, restart=1, baseline=True, sample="2x2"))
        sof = image_fixtures.jpeg(16, 8, fault="huge_sof")
        at = sof.find(b"\xff\xc0")
        self.assertEqual(struct.unpack_from(">HH", sof, at + 5), (65535, 65535))
        self.assertEqual(image_fixtures.jpeg(16, 8, fault="undefined_qt")[at + 12], 3)
        self.assertNotEqual(image_fixtures.jpeg(16, 8, fault="cut_scan")[-2:], b"\xff\xd9")
        ihdr = image_fixtures.png(ihdr_size=[70000, 5], trailing=[["tEXt", "6b657900"]])
        self.assertEqual(struct.unpack(">II", png_chunks(ihdr)[0][1][:8]), (70000, 5))
        self.assertEqual([k for k, _, _ in png_chunks(ihdr)][-2:], ["tEXt", "IEND"])


class ArchiveFixtureTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.entries = [("assets/", b""), ("assets/a.txt", b"alpha" * 50), ("b.bin", bytes(range(256)))]

    def test_zip_methods_and_faults(self):
        for method, kind in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
            with self.subTest(method=method):
                path = os.path.join(self.folder, method + ".zip")
                archive_fixtures.zip_archive(path, self.entries, method=method)
                with zipfile.ZipFile(path) as archive:
                    self.assertEqual(archive.namelist(), ["assets/", "assets/a.txt", "b.bin"])
                    self.assertEqual(archive.read("b.bin"), bytes(range(256)))
                    self.assertEqual(archive.getinfo("assets/a.txt").compress_type, kind)

        broken = os.path.join(self.folder, "broken.zip")
        archive_fixtures.zip_archive(broken, self.entries, fault="local_header")
        with zipfile.ZipFile(broken) as archive:
            with self.assertRaises(zipfile.BadZipFile):
                archive.read("assets/")
        cut = os.path.join(self.folder, "cut.zip")
        archive_fixtures.zip_archive(cut, self.entries, fault="truncated")
        with open(cut, "rb") as f:
            self.assertNotIn(archive_fixtures.END_RECORD, f.read())
        wrong = os.path.join(self.folder, "wrong.zip")
        archive_fixtures.zip_archive(wrong, self.entries + [("c.txt", b"c", "stored")], fault="crc",
                                     claims={"b.bin": 100})
        with zipfile.ZipFile(wrong) as archive:
            self.assertEqual(archive.getinfo("b.bin").file_size, 100)
            self.assertEqual(archive.getinfo("c.txt").compress_type, zipfile.ZIP_STORED)
            self.assertEqual(archive.getinfo("b.bin").date_time, archive_fixtures.DATE_TIME)
            with self.assertRaises(zipfile.BadZipFile):
                archive.read("c.txt")
        huge = os.path.join(self.folder, "huge.zip")
        archive_fixtures.zip_archive(huge, self.entries, huge_entry="b.bin")
        with zipfile.ZipFile(huge) as archive:
            self.assertEqual(archive.getinfo("b.bin").file_size, 0xFFFFFFFF)

    def test_seven_zip_methods(self):
        for method, solid, bcj in (("Copy", False, False), ("LZMA", True, False), ("LZMA2", True, True),
                                   ("LZMA2", False, False)):
            with self.subTest(method=method, solid=solid, bcj=bcj):
                path = os.path.join(self.folder, f"{method}{solid}{bcj}.7z")
                archive_fixtures.seven_zip(path, self.entries, method=method, solid=solid, bcj=bcj)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(6), b"7z\xbc\xaf\x27\x1c")
                listing = subprocess.run(["7zz", "l", "-slt", path], check=True, capture_output=True,
                                         text=True).stdout
                self.assertIn("Path = assets/a.txt", listing)
                self.assertIn("Path = b.bin", listing)
                self.assertIn(method if not bcj else "BCJ", listing)
                self.assertIn("Modified = 2013-05-30 15:44:13.1234567", listing)

    def test_seven_zip_faults(self):
        whole = os.path.join(self.folder, "whole.7z")
        archive_fixtures.seven_zip(whole, self.entries, method="Copy", header_compression=False)
        half = os.path.join(self.folder, "half.7z")
        archive_fixtures.seven_zip(half, self.entries, method="Copy", header_compression=False, cut_half=True)
        flipped = os.path.join(self.folder, "flipped.7z")
        archive_fixtures.seven_zip(flipped, self.entries, method="Copy", header_compression=False, flip_at=40)
        with open(whole, "rb") as f:
            original = f.read()
        with open(half, "rb") as f:
            self.assertEqual(f.read(), original[:len(original) // 2])
        with open(flipped, "rb") as f:
            changed = f.read()
        self.assertEqual([i for i in range(len(original)) if original[i] != changed[i]], [40])


class SiteFixtureTest(unittest.TestCase):
    def test_list_lines_and_faults(self):
        files = [("pages/a.xml", 3, b"<a/>"), ("b.png", 7, b"png")]
        lines = site_fixtures.list_lines(files)
        self.assertEqual(lines, ["pages/a.xml 3 %X" % (zlib.crc32(b"<a/>") & 0xFFFFFFFF),
                                 "b.png 7 %X" % (zlib.crc32(b"png") & 0xFFFFFFFF)])
        self.assertIn("", site_fixtures.list_lines(files, ["blank_line"]))
        self.assertTrue(site_fixtures.list_lines(files, ["zero_revision"])[0].startswith("pages/a.xml 0 "))
        self.assertTrue(site_fixtures.list_lines(files, ["zero_crc"])[0].endswith(" 0"))
        self.assertEqual(site_fixtures.list_lines(files, ["wipe"])[0], "wipe -1 1")
        self.assertIn("../outside 1 1", site_fixtures.list_lines(files, ["parent_name"]))
        self.assertEqual(site_fixtures.list_lines(files, ["duplicate"])[-1].split()[:2], ["pages/a.xml", "4"])
        with self.assertRaises(ValueError):
            site_fixtures.list_lines(files, ["no_such_fault"])

        folder = tempfile.mkdtemp()
        site_fixtures.write_site(folder, "com.example.game", files)
        with open(os.path.join(folder, "pages", "a.xml"), "rb") as f:
            self.assertEqual(f.read(), b"<a/>")
        with open(os.path.join(folder, "site-com.example.game.txt"), "rb") as f:
            self.assertEqual(f.read().count(b"\n"), 2)


if __name__ == "__main__":
    unittest.main()
