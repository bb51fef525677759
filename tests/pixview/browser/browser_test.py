"""Opens the page pixview writes for the example project in a real browser.

Converts the example project (examples/convert.sh), draws its assets.bin with
pixview, and opens OUTDIR/index.html in headless chromium:

  - the page itself: no script, no event handler attribute, nothing named
    by http:// or https://, every file it names a local file beside it, and
    one <img> for every block of the include file that is not raw data;
  - a copy of the page with a small script added, whose DOM chromium dumps:
    every picture loaded (complete, with a natural size equal to the size
    the page gives it);
  - a screenshot of the whole page: not blank, the colours of the title
    screen present, and every picture pixview drew found in it pixel for
    pixel.

The screenshot stays in SCRATCH/screenshot.png for a person to look at.
Usage: browser_test.py PIXCRUNCH PAGEWRAP PIXVIEW SCRATCH
"""
import html
import html.parser
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import picfile  # noqa: E402
import pngpixels  # noqa: E402

# The page is laid out in a window this wide; the widest example pictures
# (256 Spectrum pixels at the default zoom of 3) fit in it with the margins.
WINDOW_WIDTH = 1024
BROWSER_TIMEOUT = 120
# Screen pixels to a Spectrum pixel when pixview is not given --zoom.
DEFAULT_ZOOM = 3

# Added before </body> of a copy of the page: once everything has loaded, it
# writes what each <img> ended up as, and the page's height, into the DOM.
PROBE = """<script>
window.addEventListener('load', function () {
  var images = [];
  var all = document.getElementsByTagName('img');
  for (var i = 0; i < all.length; i++) {
    var img = all[i];
    images.push({src: img.getAttribute('src'), complete: img.complete,
                 naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight,
                 width: img.getAttribute('width'), height: img.getAttribute('height')});
  }
  var probe = document.createElement('pre');
  probe.id = 'browser-probe';
  probe.textContent = JSON.stringify({
    pageHeight: document.documentElement.scrollHeight, images: images});
  document.body.appendChild(probe);
});
</script>
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# ---- PNG files, read with the standard library --------------------------


def read_png(path):
    """Width, height and rows of (r, g, b) bytes of a PNG file."""
    try:
        return pngpixels.read_png(path, alpha=False)
    except (OSError, ValueError) as problem:
        raise Failure(str(problem)) from None


# ---- the page as written ------------------------------------------------


class PageReader(html.parser.HTMLParser):
    """Collects the page's tags, resource references and event handlers."""

    REFERENCES = {"src", "href", "srcset", "data", "poster", "background", "action",
                  "formaction", "manifest"}

    def __init__(self):
        super().__init__()
        self.scripts = 0
        self.handlers = []
        self.references = []
        self.images = []
        self.style = ""
        self._in_style = False

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.scripts += 1
        if tag == "style":
            self._in_style = True
        for name, value in attrs:
            if name.startswith("on"):
                self.handlers.append(f"<{tag} {name}>")
            if name in self.REFERENCES and value is not None:
                self.references.append(value)
            if name == "style" and value:
                self.style += value
        if tag == "img":
            self.images.append(dict(attrs))

    def handle_endtag(self, tag):
        if tag == "style":
            self._in_style = False

    def handle_data(self, data):
        if self._in_style:
            self.style += data


def check_page(index, outdir, drawable):
    with open(index, encoding="utf-8") as f:
        text = f.read()
    reader = PageReader()
    reader.feed(text)
    reader.close()
    check(reader.scripts == 0, f"{index}: has {reader.scripts} <script> elements")
    check(not reader.handlers, f"{index}: has event handlers {reader.handlers}")
    for scheme in ("http://", "https://"):
        check(scheme not in text.lower(), f"{index}: names something by {scheme}")
    references = reader.references + re.findall(r"url\(\s*['\"]?([^'\")]*)", reader.style)
    references += re.findall(r"@import\s+['\"]([^'\"]*)", reader.style)
    for reference in references:
        check(re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", reference) is None
              and not reference.startswith(("/", "\\")),
              f"{index}: names '{reference}', not a file beside the page")
        check(os.path.isfile(os.path.join(outdir, reference)),
              f"{index}: names '{reference}', which pixview did not write")
    check(len(reader.images) == drawable,
          f"{index}: {len(reader.images)} <img> elements for {drawable} drawable blocks")
    for image in reader.images:
        check(image.get("width", "").isdigit() and image.get("height", "").isdigit(),
              f"{index}: <img src=\"{image.get('src')}\"> without a width and height")
    return [image["src"] for image in reader.images]


def drawable_blocks(inc):
    """The number of blocks in the include file that are drawn: all but raw."""
    with open(inc, encoding="utf-8") as f:
        types = re.findall(r"^; Data type: (.*?)\s*$", f.read(), re.MULTILINE)
    check(types, f"{inc}: no '; Data type:' lines")
    return sum(1 for kind in types if kind != "raw"), len(types)


# ---- chromium -----------------------------------------------------------


def chromium(scratch, name, height, *arguments):
    """Runs headless chromium once with a profile of its own; returns its
    standard output. Its standard error (full of complaints about the
    missing D-Bus) goes to SCRATCH/NAME.log."""
    program = shutil.which("chromium")
    check(program is not None, "chromium is not installed (scripts/setup.sh installs it)")
    profile = os.path.join(scratch, f"profile-{name}")
    log = os.path.join(scratch, f"{name}.log")
    command = ["timeout", "--kill-after=10", str(BROWSER_TIMEOUT), program, "--headless",
               "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
               "--force-device-scale-factor=1", f"--user-data-dir={profile}",
               f"--window-size={WINDOW_WIDTH},{height}", *arguments]
    with open(log, "wb") as err:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=err)
    if done.returncode != 0:
        with open(log, encoding="utf-8", errors="replace") as f:
            tail = f.read().splitlines()[-15:]
        raise Failure(f"chromium exited with {done.returncode} ({' '.join(command)}):\n" +
                      "\n".join(tail))
    return done.stdout.decode("utf-8", errors="replace")


def check_loaded(scratch, outdir, index, drawable):
    """Loads a copy of the page with PROBE in it; returns the page height
    and one "src: state" entry per image."""
    with open(index, encoding="utf-8") as f:
        text = f.read()
    end = text.lower().rfind("</body>")
    probed = text[:end] + PROBE + text[end:] if end >= 0 else text + PROBE
    probe_page = os.path.join(outdir, "browser-probe.html")
    with open(probe_page, "w", encoding="utf-8") as f:
        f.write(probed)
    try:
        dom = chromium(scratch, "dump-dom", 768, "--virtual-time-budget=10000", "--dump-dom",
                       pathlib.Path(probe_page).as_uri())
    finally:
        os.remove(probe_page)
    with open(os.path.join(scratch, "dom.html"), "w", encoding="utf-8") as f:
        f.write(dom)
    found = re.search(r'<pre id="browser-probe">(.*?)</pre>', dom, re.DOTALL)
    check(found is not None, "the DOM chromium dumped has no record of the page's images "
          "(the load event never came?); see dom.html")
    probe = json.loads(html.unescape(found.group(1)))
    images = probe["images"]
    check(len(images) == drawable,
          f"chromium saw {len(images)} images for {drawable} drawable blocks")
    problems = []
    states = []
    for image in images:
        loaded = image["complete"] and image["naturalWidth"] > 0
        sized = (str(image["naturalWidth"]) == image["width"]
                 and str(image["naturalHeight"]) == image["height"])
        if not loaded:
            problems.append(f"{image['src']}: not loaded")
        elif not sized:
            problems.append(f"{image['src']}: {image['naturalWidth']}x{image['naturalHeight']}"
                            f" but the page says {image['width']}x{image['height']}")
        states.append(f"{image['src']} {image['naturalWidth']}x{image['naturalHeight']} "
                      f"{'loaded' if loaded and sized else 'BROKEN'}")
    check(not problems, "pictures not shown as drawn:\n  " + "\n  ".join(problems))
    return int(probe["pageHeight"]), states


# ---- the screenshot -----------------------------------------------------


def spectrum_colour(number):
    """How pixview draws Spectrum colour NUMBER (bit 0 blue, 1 red, 2 green,
    3 bright): D7h in each channel it has, FFh when bright."""
    level = 0xFF if number & 8 else 0xD7
    return bytes((level if number & 2 else 0, level if number & 4 else 0,
                  level if number & 1 else 0))


def title_screen():
    """The example's title screen as pixview draws it at its default zoom,
    worked out from the description the example's picture is made from:
    (width, rows of (r, g, b) bytes)."""
    picture = picfile.read_picture(os.path.join(ROOT, "examples", "gfx", "title.pic"))
    check(all(index < 16 for row in picture.rows for index in row),
          "title.pic paints colours beyond the Spectrum's")
    rows = []
    for row in picture.rows:
        line = b"".join(spectrum_colour(index) * DEFAULT_ZOOM for index in row)
        rows += [line] * DEFAULT_ZOOM
    return picture.width * DEFAULT_ZOOM, rows


def find_picture(shot_rows, picture_rows, width):
    """Where the picture appears exactly in the screenshot, as (x, y), or None.
    Looks for its busiest row first, so that plain rows of paper do not match
    everywhere."""
    key = max(range(len(picture_rows)),
              key=lambda y: sum(picture_rows[y][i:i + 3] != picture_rows[y][i + 3:i + 6]
                                for i in range(0, 3 * width - 3, 3)))
    needle = picture_rows[key]
    for y in range(key, len(shot_rows) - len(picture_rows) + key + 1):
        at = shot_rows[y].find(needle)
        while at >= 0:
            if at % 3 == 0:
                top = y - key
                x = at // 3
                span = slice(at, at + len(needle))
                if all(shot_rows[top + r][span] == picture_rows[r]
                       for r in range(len(picture_rows))):
                    return x, top
            at = shot_rows[y].find(needle, at + 1)
    return None


def check_screenshot(shot, height, outdir, sources):
    width, shot_height, rows = read_png(shot)
    check((width, shot_height) == (WINDOW_WIDTH, height),
          f"{shot}: {width}x{shot_height}, not the {WINDOW_WIDTH}x{height} asked for")
    counts = {}
    for row in rows:
        for i in range(0, len(row), 3):
            colour = row[i:i + 3]
            counts[colour] = counts.get(colour, 0) + 1
    commonest = max(counts.values())
    check(len(counts) >= 16, f"{shot}: only {len(counts)} colours")
    check(commonest < 0.9 * width * height,
          f"{shot}: {100 * commonest // (width * height)}% of it is one colour")
    # The title screen's colours (blue sky, yellow sun and letters, green
    # hills, white stars), then the whole of it, pixel for pixel.
    title_width, title = title_screen()
    colours = {row[i:i + 3] for row in title for i in range(0, len(row), 3)}
    missing = sorted(c.hex() for c in colours if c not in counts)
    check(not missing, f"{shot}: the title screen's colours {missing} are not in it")
    where = find_picture(rows, title, title_width)
    check(where is not None, f"{shot}: the title screen as examples/gfx/title.pic paints it "
          "is not in it pixel for pixel")
    placed = [f"the title screen of title.pic at {where[0]},{where[1]}"]

    for source in sources:
        pic_width, pic_height, picture = read_png(os.path.join(outdir, source))
        where = find_picture(rows, picture, pic_width)
        check(where is not None, f"{shot}: {source} ({pic_width}x{pic_height}) is not in it "
              "pixel for pixel")
        placed.append(f"{source} at {where[0]},{where[1]}")
    spectrum = sum(1 for n in range(16) if n != 8 and spectrum_colour(n) in counts)
    return (f"{width}x{shot_height}, {len(counts)} distinct colours, "
            f"{spectrum} of the 15 Spectrum colours, commonest colour "
            f"{100 * commonest // (width * height)}% of it"), placed


def main():
    if len(sys.argv) != 5:
        print("usage: browser_test.py PIXCRUNCH PAGEWRAP PIXVIEW SCRATCH", file=sys.stderr)
        return 2
    pixcrunch, pagewrap, pixview = (os.path.abspath(p) for p in sys.argv[1:4])
    scratch = os.path.abspath(sys.argv[4])
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    example = os.path.join(scratch, "example")
    outdir = os.path.join(scratch, "view")
    shot = os.path.join(scratch, "screenshot.png")
    try:
        for command in ([os.path.join(ROOT, "examples", "convert.sh"), pixcrunch, pagewrap,
                         example],
                        [pixview, os.path.join(example, "assets.bin"),
                         os.path.join(example, "assets.inc"), outdir]):
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            check(done.returncode == 0, f"{' '.join(command)} exited with {done.returncode}:\n"
                  + done.stdout.decode("utf-8", errors="replace"))

        index = os.path.join(outdir, "index.html")
        drawable, blocks = drawable_blocks(os.path.join(example, "assets.inc"))
        sources = check_page(index, outdir, drawable)
        height, states = check_loaded(scratch, outdir, index, drawable)

        chromium(scratch, "screenshot", height, f"--screenshot={shot}",
                 pathlib.Path(index).as_uri())
        summary, placed = check_screenshot(shot, height, outdir, sources)
    except Failure as failure:
        print(f"FAILED: {failure}")
        if os.path.exists(shot):
            print(f"Screenshot: {shot}")
        return 1
    print(f"Screenshot: {shot}")
    print(f"It shows: {summary}; {blocks} blocks, {drawable} pictures, all loaded at their "
          f"drawn size and found pixel for pixel")
    print("Pictures: " + "; ".join(states))
    print("Placed: " + "; ".join(placed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
