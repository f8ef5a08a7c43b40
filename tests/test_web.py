#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The service's web page in a headless Chromium, against `hexolan serve` on a free port.

A carrier message typed into the page draws a preview whose codeword count is the service's,
a bad country is shown beside its field, and the PNG downloaded decodes to exactly what was
typed. Run by ctest; it skips (exit status 77) only where Chromium cannot be started.

    tests/test_web.py --hexolan build/hexolan [--screenshot docs/web-page.png]
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

import zxingcpp
from PIL import Image

GS = "\x1d"
SKIPPED = 77
WAIT_S = 15

# The carrier message the tests type, and what a reader reads from its symbol: the postal
# code, the country and the class of service (three digits) in front, each ended by GS, and
# the message with its tilde escape applied.
MESSAGE = "Box 7 ~~ fragile"
ZIP, COUNTRY, SERVICE = "152382802", "840", "1"
READ_BACK = ZIP + GS + COUNTRY + GS + "001" + GS + "Box 7 ~ fragile"

args = None
server = None
browser = None
downloads = None


class Server:
    """`hexolan serve` on a free loopback port, read from its first line on standard error."""

    def __init__(self, tool):
        self.process = subprocess.Popen([tool, "serve", "--listen", "127.0.0.1:0"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.log = []
        found = threading.Event()
        self.base = None

        def read():
            for line in self.process.stderr:
                self.log.append(line)
                m = re.match(r"hexolan: listening on (http://\S+?)/?$", line.strip())
                if m and not found.is_set():
                    self.base = m.group(1) + "/"
                    found.set()
            found.set()

        threading.Thread(target=read, daemon=True).start()
        if not found.wait(WAIT_S) or self.base is None:
            self.stop()
            raise AssertionError("hexolan serve did not say where it listens:\n" + "".join(self.log))

    def get(self, path, query):
        """The status and JSON body of a GET of path with the query."""
        url = self.base + path + "?" + urllib.parse.urlencode(query)
        try:
            with urllib.request.urlopen(url, timeout=WAIT_S) as r:
                return r.status, json.load(r)
        except urllib.error.HTTPError as e:
            return e.code, json.load(e)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(WAIT_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start_chromium(download_dir):
    """A headless Chromium driven by chromedriver; unittest.SkipTest where it cannot start."""
    try:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        raise unittest.SkipTest("Chromium cannot be started: python3-selenium is missing (" + str(e) + ")")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        raise unittest.SkipTest("Chromium cannot be started: chromium or chromedriver is not installed "
                                "(scripts/install-deps.sh --browser)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                "--window-size=1280,900", "--no-first-run"]:
        options.add_argument(arg)
    options.add_experimental_option("prefs", {"download.default_directory": download_dir,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        d = webdriver.Chrome(service=Service(driver), options=options)
    except WebDriverException as e:
        raise unittest.SkipTest("Chromium cannot be started: " + e.msg.splitlines()[0])
    d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir})
    return d


def setUpModule():
    global server, browser, downloads
    downloads = tempfile.mkdtemp(prefix="hexolan-web-")
    # The server first: when it fails, that is a failure, whether Chromium starts or not.
    server = Server(args.hexolan)
    try:
        browser = start_chromium(downloads)
    except unittest.SkipTest:
        server.stop()
        raise


def tearDownModule():
    if browser:
        browser.quit()
    if server:
        server.stop()
    shutil.rmtree(downloads, ignore_errors=True)


def wait(condition, what):
    from selenium.webdriver.support.ui import WebDriverWait
    return WebDriverWait(browser, WAIT_S, poll_frequency=0.05).until(lambda d: condition(), what)


def el(css):
    from selenium.webdriver.common.by import By
    return browser.find_element(By.CSS_SELECTOR, css)


def type_into(css, text):
    """Replaces what the field holds by typing, as a person would (select all, then type)."""
    from selenium.webdriver.common.keys import Keys
    field = el(css)
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(text if text else Keys.DELETE)


def choose(css, value):
    from selenium.webdriver.support.ui import Select
    Select(el(css)).select_by_value(value)


def preview_query():
    """The query of the preview shown, once its image has loaded; None before."""
    src = el("#preview").get_attribute("src") or ""
    loaded = browser.execute_script("const i = document.getElementById('preview');"
                                    "return i.complete && i.naturalWidth > 0;")
    if not src or not loaded:
        return None
    url = urllib.parse.urlparse(src)
    assert url.path.endswith("/v1/symbol.svg"), src
    return dict(urllib.parse.parse_qsl(url.query))


def open_page():
    browser.get(server.base)
    wait(lambda: preview_query() is not None, "the first preview")


def type_carrier_message():
    choose("#mode", "2")
    type_into("#data", MESSAGE)
    type_into("#zip", ZIP)
    type_into("#country", COUNTRY)
    type_into("#service", SERVICE)
    want = {"data": MESSAGE, "mode": "2", "zip": ZIP, "country": COUNTRY, "service": SERVICE}
    wait(lambda: (q := preview_query()) is not None and all(q.get(k) == v for k, v in want.items()),
         "a preview of the carrier message")
    return want


class WebPage(unittest.TestCase):
    def setUp(self):
        browser.set_window_size(1280, 900)
        open_page()

    def test_carrier_message_count_error_and_download(self):
        want = type_carrier_message()

        # The count shown is the service's, as text and in the bar.
        status, described = server.get("v1/describe", want)
        self.assertEqual(status, 200, described)
        shown = el("#capacity-text").text
        m = re.match(r"(\d+) of (\d+) codewords, mode (\d+)", shown)
        self.assertIsNotNone(m, shown)
        self.assertEqual((int(m[1]), int(m[2]), int(m[3])),
                         (described["codewords"], described["capacity"], described["mode"]), shown)
        self.assertEqual(float(el("#capacity").get_property("value")), described["codewords"])
        self.assertEqual(float(el("#capacity").get_property("max")), described["capacity"])
        good = preview_query()

        # A country out of range: the service's error beside the country field, marked on it,
        # and the last good preview kept.
        type_into("#country", "8400")
        status, refused = server.get("v1/describe", dict(want, country="8400"))
        self.assertIn(status, (400, 422), refused)
        self.assertEqual(refused.get("field"), "country", refused)
        country = el("#country")
        wait(lambda: country.get_attribute("aria-invalid") == "true", "the country marked invalid")
        error = el("#country-error")
        self.assertTrue(error.is_displayed())
        self.assertEqual(error.text, "Error " + str(refused["error"]) + ": " + refused["description"])
        self.assertIn("country-error", country.get_attribute("aria-describedby").split())
        # beside it: in the same field as the country's input, not in the general error box
        self.assertEqual(browser.execute_script(
            "return arguments[0].closest('.field') === arguments[1].closest('.field')", error, country), True)
        self.assertFalse(el("#problem").is_displayed())
        self.assertEqual(preview_query(), good)

        # Put right, the error goes and the downloads follow the form: a PNG at 400 dpi.
        type_into("#country", COUNTRY)
        type_into("#dpi", "400")
        wait(lambda: (q := preview_query()) is not None and q.get("dpi") == "400", "a preview at 400 dpi")
        self.assertIsNone(country.get_attribute("aria-invalid"))
        self.assertEqual(browser.execute_script("return document.getElementById('country-error')"), None)
        self.assertNotIn("country-error", (country.get_attribute("aria-describedby") or "").split())

        # the three downloads are the symbol shown, in their formats
        shown = el("#preview").get_attribute("src")
        for fmt in ["png", "svg", "pdf"]:
            link = el("#download-" + fmt)
            self.assertEqual(link.get_attribute("href"), shown.replace("/v1/symbol.svg?", "/v1/symbol." + fmt + "?"))
            self.assertEqual(link.get_attribute("download"), "hexolan." + fmt)

        el("#download-png").click()
        path = os.path.join(downloads, "hexolan.png")
        wait(lambda: os.path.exists(path) and not any(f.endswith(".crdownload") for f in os.listdir(downloads)),
             "the PNG downloaded")
        with Image.open(path) as image:
            self.assertAlmostEqual(image.info["dpi"][0], 400, delta=0.5)
            result = zxingcpp.read_barcode(image.convert("L"), formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
        self.assertIsNotNone(result)
        self.assertEqual(result.text, READ_BACK)
        os.remove(path)

    def test_an_error_withholds_the_downloads_and_clears_what_was_said_of_the_last_symbol(self):
        # A US carrier message with a warning, in the automatic mode, as a new user types it.
        choose("#mode", "")
        type_into("#data", MESSAGE)
        type_into("#zip", "12345")
        type_into("#country", COUNTRY)
        type_into("#service", SERVICE)
        wait(lambda: (q := preview_query()) is not None and q.get("zip") == "12345" and q.get("service") == SERVICE,
             "a preview of the US message")
        wait(lambda: browser.find_elements("css selector", "#warnings li"), "its warning")
        self.assertRegex(el("#capacity-text").text, r"^\d+ of \d+ codewords")
        self.assertIsNotNone(el("#download-png").get_attribute("href"))

        # A Canadian postal code typed with its blank: refused beside the postal code, and
        # nothing of the last symbol is offered or said as if it were this one.
        type_into("#zip", "K1A 0B1")
        status, refused = server.get("v1/describe", {"data": MESSAGE, "mode": "2", "zip": "K1A 0B1",
                                                     "country": COUNTRY, "service": SERVICE})
        self.assertEqual(status, 422, refused)
        self.assertEqual(refused.get("field"), "zip", refused)
        zip_field = el("#zip")
        wait(lambda: zip_field.get_attribute("aria-invalid") == "true", "the postal code marked invalid")
        self.assertEqual(el("#zip-error").text, "Error " + str(refused["error"]) + ": " + refused["description"])
        self.assertFalse(el("#problem").is_displayed())
        for fmt in ["png", "svg", "pdf"]:
            link = el("#download-" + fmt)
            self.assertIsNone(link.get_attribute("href"), fmt)
            self.assertEqual(link.get_attribute("aria-disabled"), "true", fmt)
            self.assertIn("downloads-off", (link.get_attribute("aria-describedby") or "").split(), fmt)
        reason = el("#downloads-off")
        self.assertTrue(reason.is_displayed())
        self.assertEqual(reason.text, "No downloads until the error in “Postal code” is put right.")
        self.assertFalse(el("#downloads-hint").is_displayed())  # it says the downloads are the symbol shown
        self.assertEqual(browser.find_elements("css selector", "#warnings li"), [])
        self.assertEqual(el("#capacity-text").text, "—")
        self.assertEqual(float(el("#capacity").get_property("value")), 0)

        # Put right (the code without its blank, the country Canada's), the downloads are the
        # new symbol and read back as typed.
        type_into("#zip", "K1A0B1")
        type_into("#country", "124")
        wait(lambda: (q := preview_query()) is not None and q.get("zip") == "K1A0B1" and q.get("country") == "124",
             "a preview of the Canadian message")
        self.assertFalse(el("#downloads-off").is_displayed())
        self.assertTrue(el("#downloads-hint").is_displayed())
        shown = el("#preview").get_attribute("src")
        link = el("#download-png")
        self.assertEqual(link.get_attribute("href"), shown.replace("/v1/symbol.svg?", "/v1/symbol.png?"))
        self.assertIsNone(link.get_attribute("aria-disabled"))
        link.click()
        path = os.path.join(downloads, "hexolan.png")
        wait(lambda: os.path.exists(path) and not any(f.endswith(".crdownload") for f in os.listdir(downloads)),
             "the PNG downloaded")
        with Image.open(path) as image:
            result = zxingcpp.read_barcode(image.convert("L"), formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
        os.remove(path)
        self.assertIsNotNone(result)
        self.assertEqual(result.text, "K1A0B1" + GS + "124" + GS + "001" + GS + "Box 7 ~ fragile")

    def test_every_control_has_a_label(self):
        unlabelled = browser.execute_script(
            "return [...document.querySelectorAll('input, select, textarea, meter')]"
            ".filter((c) => c.labels.length === 0).map((c) => c.id || c.outerHTML);")
        self.assertEqual(unlabelled, [])

    def test_carrier_fields_follow_the_mode(self):
        self.assertTrue(el("#zip").is_displayed())  # automatic
        choose("#mode", "4")
        wait(lambda: not el("#zip").is_displayed(), "the carrier fields hidden in mode 4")
        choose("#mode", "3")
        wait(lambda: el("#zip").is_displayed(), "the carrier fields shown in mode 3")

    def test_each_error_is_shown_beside_the_field_it_names_or_under_the_symbol(self):
        cases = [  # (note, field typed into, what is typed)
            ("an ECI out of range", "eci", "1000000"),
            ("a resolution too low to draw modules 4 pixels wide", "dpi", "20"),
            ("a position beyond the set", "position", "5"),
        ]
        base = {"data": el("#data").get_attribute("value")}
        for note, name, typed in cases:
            with self.subTest(note):
                type_into("#" + name, typed)
                query = dict(base, **{name: typed})
                if name == "position":
                    type_into("#codes", "3")
                    query["codes"] = "3"
                status, refused = server.get("v1/describe", query)
                self.assertIn(status, (400, 422), refused)
                text = "Error " + str(refused["error"]) + ": " + refused["description"]
                if "field" in refused:
                    wait(lambda: browser.execute_script(
                        "const p = document.getElementById(arguments[0] + '-error'); return p && p.textContent",
                        refused["field"]) == text, "the error beside " + refused["field"])
                    self.assertFalse(el("#problem").is_displayed())
                else:
                    wait(lambda: el("#problem").is_displayed() and el("#problem").text == text, "the error under the symbol")
                    self.assertEqual(browser.find_elements("css selector", "[aria-invalid]"), [])
                type_into("#" + name, "")
                if name == "position":
                    type_into("#codes", "")
                wait(lambda: not el("#problem").is_displayed() and
                     not browser.find_elements("css selector", "[aria-invalid], form .error"), "the error gone")

    def test_an_answer_overtaken_by_typing_is_never_shown(self):
        # Every preview the page shows, recorded; answers slowed so that the first is still
        # on its way when the second key is typed.
        browser.execute_script(
            "window.shown = [];"
            "new MutationObserver(() => window.shown.push(document.getElementById('preview').src))"
            ".observe(document.getElementById('preview'), {attributes: true, attributeFilter: ['src']});")
        browser.execute_cdp_cmd("Network.enable", {})
        browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 800, "downloadThroughput": -1, "uploadThroughput": -1})
        try:
            type_into("#data", "FIRST")
            time.sleep(0.5)  # past the debounce: the first request is out
            type_into("#data", "SECOND")
            wait(lambda: (q := preview_query()) is not None and q.get("data") == "SECOND", "the second preview")
            time.sleep(1)  # long enough for a first answer that was not cancelled to arrive
        finally:
            browser.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        shown = [dict(urllib.parse.parse_qsl(urllib.parse.urlparse(src).query)).get("data")
                 for src in browser.execute_script("return window.shown")]
        self.assertEqual(shown, ["SECOND"])

    def test_warnings_are_the_services(self):
        type_carrier_message()
        type_into("#zip", "12345")  # a five-digit US postal code: carried as typed, with a warning
        wait(lambda: (q := preview_query()) is not None and q.get("zip") == "12345", "a preview of the short code")
        status, described = server.get("v1/describe", {"data": MESSAGE, "mode": "2", "zip": "12345",
                                                       "country": COUNTRY, "service": SERVICE})
        self.assertEqual(status, 200, described)
        self.assertNotEqual(described["warnings"], [])
        shown = [li.text for li in browser.find_elements("css selector", "#warnings li")]
        self.assertEqual(shown, ["Warning: " + w for w in described["warnings"]])

        el("#zip_fill").click()  # filled to nine digits, the warning goes
        wait(lambda: (q := preview_query()) is not None and q.get("zip_fill") == "true", "a filled preview")
        self.assertEqual(browser.find_elements("css selector", "#warnings li"), [])

    def test_a_transparent_background(self):
        el("#transparent").click()
        wait(lambda: (q := preview_query()) is not None and q.get("bg") == "none", "a transparent preview")
        self.assertFalse(el("#bg").is_enabled())
        self.assertIn("bg=none", el("#download-png").get_attribute("href"))

    def test_the_keyboard_goes_through_the_form_in_reading_order_with_focus_shown(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        order = ["data", "mode", "encoder", "eci", "position", "codes", "zip", "country", "service", "zip_fill",
                 "carrier_header", "dpi", "module_mm", "quiet_zone", "rotate", "fg", "bg", "transparent",
                 "download-png", "download-svg", "download-pdf"]
        el("#data").click()
        reached = []
        for _ in order:
            focused = browser.switch_to.active_element
            reached.append(focused.get_attribute("id"))
            # a ring of 2 px or more, wider than the browser's own
            self.assertNotEqual(focused.value_of_css_property("outline-style"), "none", reached[-1])
            self.assertGreaterEqual(float(focused.value_of_css_property("outline-width").removesuffix("px")), 2,
                                    reached[-1])
            ActionChains(browser).send_keys(Keys.TAB).perform()
        self.assertEqual(reached, order)

    def test_a_phone_sized_window_has_no_horizontal_scroll(self):
        browser.set_window_size(360, 740)
        open_page()
        type_carrier_message()
        type_into("#country", "8400")  # an error shown, the widest the form gets
        wait(lambda: el("#country-error").is_displayed(), "the country's error")
        width = browser.execute_script("return window.innerWidth")
        self.assertLessEqual(width, 360)
        overflow = browser.execute_script(
            "const e = document.documentElement; return [e.scrollWidth, e.clientWidth];")
        self.assertLessEqual(overflow[0], overflow[1], "the page scrolls sideways at " + str(width) + " px")

    def test_nothing_is_refused_by_the_content_security_policy(self):
        type_carrier_message()
        refused = [e["message"] for e in browser.get_log("browser") if "Content Security Policy" in e["message"]]
        self.assertEqual(refused, [])


def screenshot(path):
    """The page at a desktop size with a carrier message's symbol, saved as a PNG."""
    browser.set_window_size(1280, 900)
    open_page()
    choose("#mode", "")
    type_into("#data", MESSAGE)
    type_into("#zip", ZIP)
    type_into("#country", COUNTRY)
    type_into("#service", SERVICE)
    wait(lambda: (q := preview_query()) is not None and q.get("zip") == ZIP and q.get("service") == SERVICE,
         "a preview of the carrier message")
    browser.execute_script("document.activeElement.blur()")
    # the whole page, not only the window's part of it
    height = browser.execute_script("return document.documentElement.scrollHeight")
    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                            {"width": 1280, "height": height, "deviceScaleFactor": 1, "mobile": False})
    try:
        time.sleep(0.3)
        browser.save_screenshot(path)
    finally:
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


class Screenshot(unittest.TestCase):
    def test_save(self):
        screenshot(args.screenshot)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--hexolan", required=True, help="the built tool")
    parser.add_argument("--screenshot", help="also save a screenshot of the page here")
    args, rest = parser.parse_known_args()
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(WebPage)
    if args.screenshot:
        suite.addTest(Screenshot("test_save"))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    # a skip in setUpModule leaves every test unrun
    if result.skipped and result.testsRun <= len(result.skipped):
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
