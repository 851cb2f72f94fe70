#!/usr/bin/python3
"""zelto-html's pages in a real browser, cell for cell against the terminal
model (terminal_model.py): the bulletins zelto makes of three kinds of user
file, the golden bulletin of the unit tests, and the three ANSI files of
ansi_cases.py. For every cell of every
page: its character, its place on one grid of 80 columns, its colours and
whether it blinks; that every glyph is drawn by the page's own font; that
blinking stops where the reader asks for reduced motion (Chromium), and
that a phone's width keeps the grid.

    browser_test.py chromium|firefox ZELTO_HTML ZELTO ZELTO_MKUSERS

Chromium is driven by chromedriver (python3-selenium) and reports the font
of each node through the DevTools protocol; Firefox ESR by its own remote
protocol, Marionette (marionette.py), and runs with no system font at all,
so that the only other font of its page is one that is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_cases  # noqa: E402
import terminal_model  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The script without its opening comment, as the value of a "return".
READ_CELLS = "".join(line for line in open(os.path.join(HERE, "read_cells.js"), encoding="utf-8")
                     if not line.startswith("//"))
FAMILY = "DejaVu Sans Mono"
ADVANCE = 1233 / 2048  # of the font's size
LINE = 2384 / 2048

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def rgb(colour):
    return "rgb(%d, %d, %d)" % colour


def make_fixtures(folder, html, zelto, mkusers):
    """(name, ANSI file, page) of every case."""
    cases = []
    for mix, count, seed in (("realistic", 120, 1), ("ties", 40, 2), ("extreme", 1100, 3)):
        board = os.path.join(folder, "board-" + mix)
        os.makedirs(board)
        subprocess.run([mkusers, "--random", str(count), "--seed", str(seed), "--mix", mix, "-o",
                        os.path.join(board, "users.dat")], check=True)
        with open(os.path.join(board, "zelto.cfg"), "wb") as cfg:
            cfg.write(b"users.dat\r\ntop15.ans\r\ntop15.txt\r\n")
        subprocess.run([zelto], cwd=board, check=True, stdin=subprocess.DEVNULL, start_new_session=True)
        cases.append(("bulletin-" + mix, os.path.join(board, "top15.ans")))
    # The bulletin the unit tests hold zelto's to, byte for byte.
    cases.append(("bulletin-golden", os.path.join(HERE, "..", "data", "golden", "ansi.expected")))
    for name, make in ansi_cases.CASES.items():
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(make())
        cases.append((name, path))
    made = []
    for name, path in cases:
        page = os.path.join(folder, name + ".html")
        subprocess.run([html, path, page], check=True)
        made.append((name, path, page))
    return made


def compare(name, page_cells, data):
    rows, _ = terminal_model.model(data)
    got = page_cells
    if got["rows"] != len(rows):
        fail("%s: %d rows on the page, the terminal shows %d" % (name, got["rows"], len(rows)))
        return
    size = got["fontSize"]
    # The cell as the browser lays out the font at this size: near its
    # design's advance, which a browser may round to whole pixels (Firefox
    # does), the same for every cell.
    cell_width = got["width"] / 80
    line = got["height"] / max(1, len(rows))
    if abs(cell_width - size * ADVANCE) > 0.05 * size * ADVANCE:
        fail("%s: cells of %.3f px, the font's advance is %.3f" % (name, cell_width, size * ADVANCE))
    if abs(line - size * LINE) > 0.5:
        fail("%s: rows of %.3f px, the font's line is %.3f" % (name, line, size * LINE))
    cells = {(c[0], c[1]): c for c in got["cells"]}
    # Every glyph stands where the first one does, whole cells and rows away.
    first = cells.get((0, 0))
    left0, top0 = (first[3], first[4]) if first else (0, 0)
    wrong = 0
    for r, row in enumerate(rows):
        for column, (char, fg, bg, blink) in enumerate(row):
            cell = cells.get((r, column))
            problems = []
            if cell is None:
                problems.append("missing")
            else:
                _, _, shown, left, top, width, _, colour, shade, blinking = cell
                if shown != char:
                    problems.append("glyph %r, not %r" % (shown, char))
                left, top = left - left0, top - top0
                if abs(left - column * cell_width) > 0.6 or abs(top - r * line) > 0.6:
                    problems.append("at (%.2f, %.2f), not (%.2f, %.2f)" % (left, top, column * cell_width, r * line))
                if abs(width - cell_width) > 0.3:
                    problems.append("%.2f px wide" % width)
                if colour != rgb(fg):
                    problems.append("colour %s, not %s" % (colour, rgb(fg)))
                if shade != rgb(bg):
                    problems.append("background %s, not %s" % (shade, rgb(bg)))
                if blinking != blink:
                    problems.append("blinking" if blinking else "not blinking")
            if problems:
                wrong += 1
                if wrong <= 10:
                    fail("%s: row %d, column %d: %s" % (name, r + 1, column + 1, "; ".join(problems)))
    extra = len(got["cells"]) - 80 * len(rows)
    if extra:
        fail("%s: %d cells beyond the terminal's" % (name, extra))
    if wrong > 10:
        fail("%s: %d cells wrong in all" % (name, wrong))
    return len(rows) * 80


# Chromium ---------------------------------------------------------------

def chromium(cases, work):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--window-size=1024,900",
                 "--user-data-dir=" + os.path.join(work, "chromium-profile")):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        for name, path, page in cases:
            load(driver, page)
            data = open(path, "rb").read()
            counted = compare(name, driver.execute_script("return " + READ_CELLS), data)
            fonts_of_page(driver, name, counted)
        # A phone's width: the font shrinks, the grid stays whole.
        driver.set_window_size(360, 740)
        name, path, page = cases[0]
        load(driver, page)
        got = driver.execute_script("return " + READ_CELLS)
        if got["width"] > got["viewport"]:
            fail("phone: the grid is %.1f px wide in a page %d px wide" % (got["width"], got["viewport"]))
        compare(name + " on a phone", got, open(path, "rb").read())
        driver.set_window_size(1024, 900)
        # Reduced motion: nothing blinks.
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        name, path, page = [c for c in cases if c[0] == "colour_pairs.ans"][0]
        load(driver, page)
        running = driver.execute_script("return document.getAnimations().length")
        if running != 0:
            fail("reduced motion: %d animations still run" % running)
    finally:
        driver.quit()


def load(driver, page):
    driver.get("file://" + page)
    driver.execute_async_script("const done = arguments[0]; document.fonts.ready.then(() => done(true));")


def fonts_of_page(driver, name, cells):
    driver.execute_cdp_cmd("DOM.enable", {})
    driver.execute_cdp_cmd("CSS.enable", {})
    root = driver.execute_cdp_cmd("DOM.getDocument", {"depth": -1})["root"]["nodeId"]
    nodes = driver.execute_cdp_cmd("DOM.querySelectorAll", {"nodeId": root, "selector": "pre"})["nodeIds"]
    glyphs = 0
    for node in nodes:
        for font in driver.execute_cdp_cmd("CSS.getPlatformFontsForNode", {"nodeId": node})["fonts"]:
            if not font["isCustomFont"] or font["familyName"] != FAMILY:
                fail("%s: %d glyphs drawn by %s (%s), not the page's own font" %
                     (name, font["glyphCount"], font["familyName"], "the page's" if font["isCustomFont"] else "the system's"))
            else:
                glyphs += font["glyphCount"]
    # The report of the <pre> counts the glyphs of all its text, the line
    # ends left out.
    if glyphs != cells:
        fail("%s: the page's font drew %d glyphs of %d cells" % (name, glyphs, cells))


# Firefox ----------------------------------------------------------------

def firefox(cases, work):
    import marionette

    # No system font: the page's own is the only one there is, and a glyph
    # it lacked would be drawn as a box of its code's digits.
    fonts = os.path.join(work, "fonts.conf")
    with open(fonts, "w") as out:
        out.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                  '<cachedir>%s</cachedir>\n</fontconfig>\n' % os.path.join(work, "fontcache"))
    browser = marionette.Firefox(os.path.join(work, "firefox-profile"), {"FONTCONFIG_FILE": fonts},
                                 {})
    try:
        for name, path, page in cases:
            browser.navigate("file://" + page)
            browser.script("return document.fonts.ready.then(() => true)")
            data = open(path, "rb").read()
            compare(name, browser.script("return " + READ_CELLS), data)
            fonts_of_firefox_page(browser, name, page, work)
        # Reduced motion, as the reader's system asks for it: nothing blinks.
        browser.command("Marionette:SetContext", {"value": "chrome"})
        browser.script("Services.prefs.setIntPref('ui.prefersReducedMotion', 1)")
        browser.command("Marionette:SetContext", {"value": "content"})
        page = [c for c in cases if c[0] == "colour_pairs.ans"][0][2]
        browser.navigate("file://" + page)
        if not browser.script("return matchMedia('(prefers-reduced-motion: reduce)').matches"):
            fail("reduced motion: Firefox was not made to ask for it")
        running = browser.script("return document.getAnimations().length")
        if running != 0:
            fail("reduced motion: %d animations still run" % running)
    finally:
        browser.quit()


FONT_CHECK = r"""
const chars = arguments[0];
const canvas = document.createElement("canvas");
const context = canvas.getContext("2d");
const widths = (font) => { context.font = font; return chars.map((c) => context.measureText(c).width); };
return {own: widths("40px zelto437, zelto-missing"), missing: widths("40px zelto-missing"),
        loaded: document.fonts.check("40px zelto437")};
"""


def fonts_of_firefox_page(browser, name, page, work):
    """The page again with its one other font a missing one: each of its
    characters must measure as the page's font draws it, and unlike what
    the missing font leaves (the box of the code's digits)."""
    text = open(page, encoding="utf-8").read()
    missing = text.replace("font:16px/1.1640625 zelto437,monospace", "font:16px/1.1640625 zelto437,zelto-missing")
    missing = missing.replace("<style>\n", "<style>\n@font-face{font-family:zelto-missing;src:url(missing.woff2)}\n", 1)
    if missing == text:
        fail("%s: the page's font stack is not the one the test knows" % name)
        return
    variant = os.path.join(work, "missing-font.html")
    with open(variant, "w", encoding="utf-8") as out:
        out.write(missing)
    browser.navigate("file://" + variant)
    browser.script("return document.fonts.ready.then(() => true)")
    chars = sorted(set(c for c in browser.script("return document.querySelector('pre').textContent") if c != "\n"))
    measured = browser.script(FONT_CHECK, [chars])
    if not measured["loaded"]:
        fail("%s: the page's font did not load" % name)
    for char, own, other in zip(chars, measured["own"], measured["missing"]):
        if abs(own - 40 * ADVANCE) > 0.5:
            fail("%s: %r measures %.2f, not the page font's %.2f" % (name, char, own, 40 * ADVANCE))
        elif char not in " \u00a0" and abs(other - own) < 0.5:
            fail("%s: %r measures the same without the page's font: the check cannot tell" % (name, char))


def main():
    browser, html, zelto, mkusers = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="zelto-html-" + browser + "-")
    try:
        cases = make_fixtures(work, html, zelto, mkusers)
        (chromium if browser == "chromium" else firefox)(cases, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        sys.exit(1)
    print("%s: %d pages, every cell as the terminal shows it, every glyph of the page's font" % (browser, len(cases)))


if __name__ == "__main__":
    main()
