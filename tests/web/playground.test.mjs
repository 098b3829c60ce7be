// The playground as a person uses it, in headless Chromium: the page
// opened from its file and from a local server, a script typed and run,
// its steps and joins stepped through with the keys, the pictures compared
// byte for byte with joinery-draw's for the same script, errors shown at
// their line with nothing run, a link with the script in its fragment
// brought back, and the screenshots checked for every disc and label where
// the layout puts them. No test may leave an error on the console.
//
// JOINERY_PLAYGROUND names the built page and JOINERY_TOOL joinery-draw.
// Where something they need is missing, the tests say so and exit 77,
// which CTest counts as skipped.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {after, before, test} from "node:test";
import {pathToFileURL} from "node:url";

import {decodePng, findChromium, launch, serve} from "./browser.mjs";

function skipAll(reason) {
  console.log(`the playground's tests are skipped: ${reason}`);
  process.exit(77);
}

const pageFile = process.env.JOINERY_PLAYGROUND;
const toolFile = process.env.JOINERY_TOOL;
if (!pageFile || !fs.existsSync(pageFile)) skipAll(`the page was not built (${pageFile ?? "JOINERY_PLAYGROUND unset"})`);
if (!toolFile || !fs.existsSync(toolFile)) skipAll("joinery-draw was not built (JOINERY_TOOL)");
const chromium = findChromium();
if (!chromium) skipAll("Chromium is not installed (nor named by JOINERY_CHROMIUM)");
if (spawnSync("python3", ["--version"]).status !== 0) skipAll("Python 3, which serves the page, is not installed");
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  skipAll("puppeteer-core is not installed: npm ci in tests/web (scripts/install-dependencies runs it)");
}

const pageUrl = pathToFileURL(pageFile).href;
let browser;
let scratch;
before(async () => {
  browser = await launch(puppeteer, chromium);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "joinery-playground-"));
});
after(async () => {
  await browser?.close();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

// --- Helpers.

// Opens the page and waits until it is usable; `problems` collects what
// the page and its worker say on the console as errors or warnings, and
// the failures of its scripts.
async function open(url = pageUrl, {width = 1400, height = 900} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  const problems = [];
  const listen = (where) => (message) => {
    if (message.type() === "error" || message.type() === "warn") problems.push(`${where}: ${message.text()}`);
  };
  page.on("console", listen("page"));
  page.on("pageerror", (failure) => problems.push(`page: ${failure.message}`));
  page.on("workercreated", (worker) => {
    worker.on("console", listen("worker"));
    worker.on("error", (failure) => problems.push(`worker: ${failure.message ?? failure}`));
  });
  page.on("requestfailed", (request) => problems.push(`request ${request.url()}: ${request.failure()?.errorText}`));
  await page.goto(url);
  await page.evaluate(() => window.playground.ready);
  await settled(page);
  return {page, problems};
}

// Waits until the step shown is `step` (any, when not given), its
// pictures are in, and no change is being animated.
async function settled(page, step) {
  await page.waitForFunction((wanted) => {
    const p = window.playground.state;
    if (wanted !== undefined && p.step !== wanted) return false;
    if (document.querySelector(".transition")) return false;
    return [...document.querySelectorAll("#stage img")].every((img) => img.complete && img.naturalWidth > 0);
  }, {timeout: 20000}, step);
}

async function closed(opened) {
  const {page, problems} = opened;
  await page.close();
  assert.deepEqual(problems, [], "the console shows no error");
}

function tool(args, {input, cwd = scratch} = {}) {
  const ran = spawnSync(toolFile, args, {input, cwd, encoding: "latin1", maxBuffer: 1 << 28});
  return {status: ran.status, out: ran.stdout, err: ran.stderr};
}

// Puts `text` in the script editor by typing it, as a person does.
async function typeScript(page, text) {
  await page.evaluate(() => {
    document.getElementById("mode").value = "script";
    document.getElementById("mode").dispatchEvent(new Event("change"));
  });
  await page.click("#script");
  await page.keyboard.down("Control");
  await page.keyboard.press("a");
  await page.keyboard.up("Control");
  await page.keyboard.press("Backspace");
  await page.type("#script", text);
}

async function runWithKeys(page) {
  const before = await page.evaluate(() => window.playground.state.generation);
  await page.keyboard.down("Control");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Control");
  await page.waitForFunction((was) => {
    const p = window.playground.state;
    return p.generation > was || !document.getElementById("error").hidden;
  }, {timeout: 20000}, before);
  await settled(page);
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

// The pictures of joinery-draw's page, in order: for each figure, its
// caption and its pictures' alternative texts and documents.
function figuresOfToolPage(html) {
  const figures = [];
  for (const block of html.split('<div class="img"').slice(1)) {
    const caption = /<figcaption>(.*?)<\/figcaption>/s.exec(block)[1];
    const images = [...block.matchAll(/<img alt="([^"]*)"[^>]*src="data:image\/svg\+xml;base64,([^"]*)"/g)].map(
      ([, alt, data]) => ({alt, svg: Buffer.from(data, "base64").toString("latin1")}));
    figures.push({caption, images});
  }
  return figures;
}

// The documents the page holds, as bytes (one character a byte), for
// comparing with joinery-draw's files.
function asBytes(page, call, ...args) {
  return page.evaluate(async (name, values) => {
    const bytes = await window.playground[name](...values);
    let out = "";
    for (let i = 0; i < bytes.length; i += 8192) out += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return out;
  }, call, args);
}
const svgOf = (page, step, index) => asBytes(page, "svgBytes", step, index);
const joinSvgOf = (page, step, trace, index, part, depth = 0) =>
  asBytes(page, "joinBytes", step, trace, index, part, depth);

// --- The tests.

test("the page loads from its file and from a local server, and draws the example", async () => {
  const server = await serve(path.dirname(pageFile));
  try {
    for (const url of [pageUrl, server.url]) {
      const opened = await open(url);
      const {page} = opened;
      assert.equal(await text(page, "#position"), "step 3 of 3", url);
      assert.match(await text(page, "#captions"), /^u: 6 keys, height 3/, url);
      assert.equal(await page.$$eval("#steps li", (items) => items.length), 3, url);
      await closed(opened);
    }
  } finally {
    server.stop();
  }
});

// What a person should see of each figure on the stage: a disc of the
// fill at every centre the layout gives, the ground above it, and dark
// label pixels over it.
async function expectEveryDisc(page, what) {
  const figures = await page.evaluate(() => window.playground.state.shown.map((f) => {
    const box = f.img.getBoundingClientRect();
    return {box: {left: box.left, top: box.top, width: box.width, height: box.height}, layout: f.layout};
  }));
  const seen = await page.$eval("#viewport", (v) => {
    const box = v.getBoundingClientRect();
    return {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
  });
  const shot = decodePng(await page.screenshot({type: "png"}));
  let discs = 0;
  for (const {box, layout} of figures) {
    const [vx, vy, vw, vh] = layout.view;
    const unit = box.width / vw;
    const r = 3.75 * unit;
    const centres = layout.nodes.map((n) => ({
      x: box.left + (n[2] - vx) * unit, y: box.top + (vy + vh + n[3]) * unit, shared: n[6] === 1,
      label: n[8] > 0 ? String(n[8]) : n[7], mark: n[8] > 0, colour: n[9],
    }));
    // The nodes in the view, with room for the checks around them; those
    // beyond it are panned to.
    const inView = (c) => c.x - 2 * r >= seen.left && c.x + 2 * r <= seen.right && c.y - 2 * r >= seen.top &&
                          c.y + 2 * r <= seen.bottom;
    for (const c of centres.filter(inView)) {
      const where = `${what}: the node ${c.label} at (${c.x.toFixed(1)}, ${c.y.toFixed(1)})`;
      // A red-black record's disc is red or black, its label white; a shared
      // one is ringed in the shared colour instead.
      const fill = c.colour === 1 ? Math.round((0xc6 + 0x28 + 0x28) / 3) : c.colour === 2 ? 0x26
                 : c.shared ? Math.round((0xad + 0xd9 + 0xe6) / 3) : 0xe6;
      // A disc's fill shows below its label; a mark's, a triangle with its
      // size inside, near its base and beside the label.
      const [fx, fy] = c.mark ? [c.x - 0.55 * r, c.y + 1.1 * r] : [c.x, c.y + 0.6 * r];
      assert.ok(Math.abs(shot.gray(fx, fy) - fill) <= 12, `${where}: no ${c.mark ? "mark" : "disc"}`);
      assert.ok(shot.gray(c.x, c.y - 1.5 * r) >= 245, `${where}: no ground above the disc`);
      let dark = 0;
      const half = 0.5 * 2.25 * c.label.length * unit;
      const labelY = c.mark ? c.y + 0.45 * r : c.y;
      const ink = c.colour ? (g) => g > fill + 50 : (g) => g >= 0 && g < (c.mark ? 130 : 110);
      for (let dy = -0.5 * r; dy <= 0.25 * r; dy += 1) {
        for (let dx = -half; dx <= half; dx += 1) {
          if (ink(shot.gray(c.x + dx, labelY + dy))) ++dark;
        }
      }
      // A mark's size is one or two small digits, which darken fewer pixels.
      assert.ok(dark >= (c.mark ? 4 : 8), `${where}: no label over the ${c.mark ? "mark" : "disc"}`);
      ++discs;
    }
    // No two discs of a picture overlap.
    for (let i = 0; i < centres.length; ++i) {
      for (let j = i + 1; j < centres.length; ++j) {
        const d = Math.hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y);
        assert.ok(d >= 2 * r, `${what}: the discs of ${centres[i].label} and ${centres[j].label} overlap`);
      }
    }
  }
  assert.ok(discs > 0, `${what}: no disc on the screen`);
  return discs;
}

// The boxes of a document's labels as the browser lays their text out are
// pairwise disjoint.
async function expectLabelsApart(svg, what) {
  const probe = await browser.newPage();
  try {
    await probe.setContent(svg.replace(/^<\?xml[^>]*>\s*/, ""));
    const boxes = await probe.$$eval("text", (texts) => texts.map((t) => {
      const r = t.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];
    }));
    assert.ok(boxes.length > 0, `${what}: no label`);
    for (let i = 0; i < boxes.length; ++i) {
      for (let j = i + 1; j < boxes.length; ++j) {
        const [a, b] = [boxes[i], boxes[j]];
        const apart = a[2] <= b[0] || b[2] <= a[0] || a[3] <= b[1] || b[3] <= a[1];
        assert.ok(apart, `${what}: labels ${i} and ${j} overlap`);
      }
    }
  } finally {
    await probe.close();
  }
}

test("a learner types three statements, runs them with Ctrl+Enter and steps through every picture and join",
     async () => {
  const opened = await open();
  const {page} = opened;
  await typeScript(page, "a = [5 3 8 1 4]\nb = add a 7\nu = union a b\n");
  await runWithKeys(page);
  assert.equal(await text(page, "#position"), "step 3 of 3");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Home");
  await settled(page, 0);
  // From a alone to a beside b: a's five records move, and so do the two
  // that b shares with it, from a's places; b's four new records appear.
  await page.keyboard.press("ArrowRight");
  await settled(page, 1);
  assert.deepEqual(await page.evaluate(() => window.playground.state.transition), {moved: 7, appeared: 4, left: 0});
  await page.keyboard.press("ArrowLeft");
  await settled(page, 0);
  assert.deepEqual(await page.evaluate(() => window.playground.state.transition), {moved: 5, appeared: 0, left: 4});
  const seen = [];
  for (let step = 0; step < 3; ++step) {
    if (step > 0) {
      await page.keyboard.press("ArrowRight");
      await settled(page, step);
    }
    assert.equal(await text(page, "#position"), `step ${step + 1} of 3`);
    seen.push(await text(page, "#captions"));
    await expectEveryDisc(page, `step ${step + 1}`);
    for (let i = 0; i < (await page.evaluate(() => window.playground.state.shown.length)); ++i) {
      await expectLabelsApart(await page.evaluate((s, j) => window.playground.svg(s, j), step, i), `step ${step + 1}`);
    }
    // Every join of every traced operation, with ] and [.
    const traces = await page.evaluate((s) => window.playground.state.outline.steps[s].traces, step);
    for (let t = 0; t < traces.length; ++t) {
      await page.select("#operation", String(t));
      await page.focus("#viewport");
      for (let j = 0; j < traces[t].joins; ++j) {
        if (j > 0) await page.keyboard.press("]");
        await page.waitForFunction((want) => document.getElementById("join-position").textContent === want &&
                                     document.getElementById("join-caption").textContent.startsWith(want),
                                   {timeout: 10000}, `join ${j + 1} of ${traces[t].joins}`);
      }
      await page.keyboard.press("[");
      await page.waitForFunction((want) => document.getElementById("join-position").textContent === want,
                                 {timeout: 10000}, `join ${Math.max(1, traces[t].joins - 1)} of ${traces[t].joins}`);
    }
    assert.equal(await page.$eval("#trace-panel", (p) => p.hidden), traces.length === 0);
  }
  assert.match(seen[0], /^a: 5 keys, height 3/);
  assert.match(seen[1], /^b: 6 keys, height 3/);
  assert.match(seen[2], /^u: 6 keys, height 3/);
  // And back, with the button and the key.
  await page.click("#back");
  await settled(page, 1);
  await page.keyboard.press("ArrowLeft");
  await settled(page, 0);
  assert.equal(await page.$eval("#back", (b) => b.disabled), true);
  // Heights and sizes on request, in pre-order: a is (1 . 3) 4 (5 . 8),
  // each key put at the root by the join that adds it; the engine writes
  // them into the picture, as joinery-draw --annotate does.
  const numbers = (want) => page.waitForFunction((w) => {
    const f = window.playground.state.shown[0];
    return f?.layout && f.layout.nodes.map((n) => n[10]).join(" ") === w && f.img.complete;
  }, {timeout: 20000}, want);
  for (const [word, want] of [["height", "3 2 1 2 1"], ["size", "5 2 1 2 1"]]) {
    await page.select("#annotate", word);
    await numbers(want);
    await settled(page, 0);
    assert.equal(await svgOf(page, 0, 0), tool(["--annotate", word, "-o", "-", "5", "3", "8", "1", "4"]).out, word);
    await expectEveryDisc(page, `a with its ${word}s`);
  }
  assert.equal(new URLSearchParams((await page.evaluate(() => location.hash)).slice(1)).get("numbers"), "size");
  await page.select("#annotate", "");
  await numbers("    ");
  await closed(opened);
});

test("every picture of every step is byte for byte what joinery-draw draws for the same script", async () => {
  const scripts = [
    {name: "integers", strings: false, text: [
      "a = [10 4 17 1 7 13 20 2 9]",
      "b = add a 5 6 30",
      "c = remove b 17 1",
      "lo hi = split c 8",
      "ev od = partition b even",
      "d = node ((1 2 3) 4 (. 5 6))",
      "e = union d c",
      "f = inter b c",
      "g = diff b d",
      "h = g",
      "draw e e.svg",
      "draw f",
      "",
    ].join("\n")},
    {name: "strings", strings: true, text: [
      "w = [pear fig \"passion fruit\" apple kiwi \u00e9clair]",
      "x = add w banana",
      "y z = partition x below kiwi",
      "draw x x.svg",
      "",
    ].join("\n")},
  ];
  const opened = await open();
  const {page} = opened;
  for (const script of scripts) {
    const dir = fs.mkdtempSync(path.join(scratch, script.name + "-"));
    fs.writeFileSync(path.join(dir, "s.jd"), script.text);
    const made = tool(["-f", "s.jd", "--html", "page.html", "--trace", ...(script.strings ? ["--strings"] : [])],
                      {cwd: dir});
    assert.equal(made.status, 0, made.err);
    const figures = figuresOfToolPage(fs.readFileSync(path.join(dir, "page.html"), "latin1"));
    const outline = await page.evaluate((s) => window.playground.run({text: s.text, keysOnly: false,
                                                                      strings: s.strings, trace: true}), script);
    assert.equal(outline.error, undefined, JSON.stringify(outline.error));
    let next = 0;
    for (let step = 0; step < outline.steps.length; ++step) {
      const s = outline.steps[step];
      for (let t = 0; t < s.traces.length; ++t) {
        for (let j = 0; j < Math.min(100, s.traces[t].joins); ++j) {
          const figure = figures[next++];
          assert.match(figure.caption, new RegExp(`^join ${j + 1} of ${s.traces[t].joins}:`));
          for (const {alt, svg} of figure.images) {
            const part = ["left", "right", "result"].indexOf(alt);
            const ours = await joinSvgOf(page, step, t, j, part);
            assert.equal(ours, svg, `${script.name}, step ${step + 1} (${s.text}), join ${j + 1}, ${alt}`);
          }
        }
      }
      for (let i = 0; i < s.pictures.length; ++i) {
        const figure = figures[next++];
        assert.equal(figure.images.length, 1);
        const ours = await svgOf(page, step, i);
        assert.equal(ours, figure.images[0].svg, `${script.name}, step ${step + 1} (${s.text}), picture ${i + 1}`);
        if (s.pictures[i].file) {
          assert.equal(ours, fs.readFileSync(path.join(dir, s.pictures[i].file), "latin1"), s.pictures[i].file);
        }
      }
    }
    assert.equal(next, figures.length, `${script.name}: the tool's page has as many figures`);
  }
  // Folded three rows down, as joinery-draw --depth 3 draws them.
  {
    const text = `a = [${Array.from({length: 60}, (_, i) => (i * 37) % 61 + 1).join(" ")}]\nb = add a 100 -5\n` +
                 "c = union a b\nlo hi = split c 30\ndraw c c.svg\n";
    const dir = fs.mkdtempSync(path.join(scratch, "folded-"));
    fs.writeFileSync(path.join(dir, "s.jd"), text);
    const made = tool(["-f", "s.jd", "--html", "page.html", "--depth", "3"], {cwd: dir});
    assert.equal(made.status, 0, made.err);
    const figures = figuresOfToolPage(fs.readFileSync(path.join(dir, "page.html"), "latin1"));
    await page.select("#fold", "3");
    const outline = await page.evaluate((t) => window.playground.run({text: t, keysOnly: false, trace: false}), text);
    let next = 0;
    for (let step = 0; step < outline.steps.length; ++step) {
      for (let i = 0; i < outline.steps[step].pictures.length; ++i) {
        const ours = await svgOf(page, step, i);
        assert.equal(ours, figures[next++].images[0].svg, `folded: step ${step + 1}, picture ${i + 1}`);
        assert.ok(ours.includes(">h"), `folded: step ${step + 1} holds no mark`);
      }
    }
    assert.equal(await svgOf(page, 4, 0), fs.readFileSync(path.join(dir, "c.svg"), "latin1"));
    await page.select("#fold", "auto");
  }
  // The keys of one set, as joinery-draw takes them on its command line.
  const keys = ["5", "3", "8", "1", "4", "7", "2", "6", "-40", "9000000000"];
  const drawn = tool(["-o", "-", ...keys]);
  assert.equal(drawn.status, 0, drawn.err);
  await page.evaluate((k) => window.playground.run({text: k, keysOnly: true, strings: false}), keys.join(" "));
  assert.equal(await svgOf(page, 0, 0), drawn.out);
  await closed(opened);
});

// Chooses the scheme and the numbers in the page's own controls, as a
// person does.
async function choose(page, {scheme = "avl", annotate = ""} = {}) {
  await page.select("#scheme", scheme);
  await page.select("#annotate", annotate);
}

test("under every scheme, and all four side by side, the pictures are joinery-draw's for the same script",
     async () => {
  const script = [
    "a = [1 2 3 4 5 6 7 8 9 10 11 12]",
    "b = [20 14 17 13 19]",
    "u = union a b",
    "v = remove u 4 5 6",
    "lo hi = split v 9",
    "c = node ((1 2 3) 4 (. 5 (. 6 7)))",
    "d = inter u c",
    "draw v v.svg",
    "",
  ].join("\n");
  const opened = await open();
  const {page} = opened;
  assert.deepEqual(await page.$$eval("#scheme option", (all) => all.map((o) => o.value)),
                   ["avl", "weight", "red-black", "treap", "compare"]);
  assert.equal(await page.$eval("#scheme-choice", (c) => c.hidden), false);
  // Each scheme under its own run, traced, with what its records keep
  // written beside the discs, and one folded.
  const rows = [
    {scheme: "weight", annotate: "weight", args: []},
    {scheme: "red-black", annotate: "black-height", args: []},
    {scheme: "treap", annotate: "priority", args: []},
    {scheme: "red-black", annotate: "", args: ["--depth", "2"], fold: "2"},
    {scheme: "treap", annotate: "scheme", args: ["--depth", "3"], fold: "3"},
  ];
  for (const row of rows) {
    const what = `${row.scheme}, --annotate ${row.annotate || "none"} ${row.args.join(" ")}`;
    const dir = fs.mkdtempSync(path.join(scratch, "scheme-"));
    fs.writeFileSync(path.join(dir, "s.jd"), script);
    const made = tool(["-f", "s.jd", "--html", "page.html", "--trace", "--balance", row.scheme,
                       ...(row.annotate ? ["--annotate", row.annotate] : []), ...row.args], {cwd: dir});
    assert.equal(made.status, 0, made.err);
    const figures = figuresOfToolPage(fs.readFileSync(path.join(dir, "page.html"), "latin1"));
    await choose(page, row);
    await page.select("#fold", row.fold ?? "auto");
    await typeScript(page, script);
    await runWithKeys(page);
    const outline = await page.evaluate(() => window.playground.state.outline);
    let next = 0;
    for (let step = 0; step < outline.steps.length; ++step) {
      const s = outline.steps[step];
      for (let t = 0; t < s.traces.length; ++t) {
        for (let j = 0; j < Math.min(100, s.traces[t].joins); ++j) {
          const figure = figures[next++];
          assert.match(figure.caption, new RegExp(`^join ${j + 1} of ${s.traces[t].joins}:`), what);
          for (const {alt, svg} of figure.images) {
            const part = ["left", "right", "result"].indexOf(alt);
            assert.equal(await joinSvgOf(page, step, t, j, part, Number(row.fold ?? 0)), svg,
                         `${what}: step ${step + 1}, join ${j + 1}, ${alt}`);
          }
        }
      }
      for (let i = 0; i < s.pictures.length; ++i) {
        const figure = figures[next++];
        const ours = await svgOf(page, step, i);
        assert.equal(ours, figure.images[0].svg, `${what}: step ${step + 1} (${s.text}), picture ${i + 1}`);
        if (s.pictures[i].file) assert.equal(ours, fs.readFileSync(path.join(dir, s.pictures[i].file), "latin1"));
      }
    }
    assert.equal(next, figures.length, `${what}: the tool's page has as many figures`);
    if (row.scheme === "red-black") {
      assert.ok((await svgOf(page, 2, 0)).includes('fill="#C62828"'), `${what}: no red disc`);
      await expectEveryDisc(page, what);
    }
  }
  // Words under a treap: their priorities are hashed alike in the engine
  // and in the tool.
  {
    const words = ["pear", "fig", "apple", "kiwi", "plum", "date", "lime", "\u00e9clair", "quince", "yuzu"];
    const drawn = tool(["--strings", "--balance", "treap", "--annotate", "priority", "-o", "-", ...words]);
    assert.equal(drawn.status, 0, drawn.err);
    await choose(page, {scheme: "treap", annotate: "priority"});
    await page.select("#fold", "auto");
    await page.evaluate((k) => window.playground.run({text: k, keysOnly: true, strings: true}), words.join(" "));
    assert.equal(await svgOf(page, 0, 0), drawn.out, "words under a treap");
  }
  // All four side by side, as joinery-draw --compare shows them; the
  // picture a draw writes is the run's own scheme's.
  await page.select("#fold", "auto");
  for (const own of ["avl", "treap"]) {
    const dir = fs.mkdtempSync(path.join(scratch, "compare-"));
    fs.writeFileSync(path.join(dir, "s.jd"), script);
    const made = tool(["-f", "s.jd", "--html", "page.html", "--compare", "--balance", own, "--annotate", "scheme"],
                      {cwd: dir});
    assert.equal(made.status, 0, made.err);
    const figures = figuresOfToolPage(fs.readFileSync(path.join(dir, "page.html"), "latin1"));
    await choose(page, {scheme: "compare", annotate: "scheme"});
    assert.equal(await page.$eval("#trace", (t) => t.disabled), true, "no trace of all four");
    const outline = await page.evaluate((t, b) => window.playground.run({text: t, keysOnly: false, balance: b,
                                                                         compare: true}), script, own);
    let next = 0;
    for (let step = 0; step < outline.steps.length; ++step) {
      const s = outline.steps[step];
      assert.equal(s.traces.length, 0);
      assert.equal(s.pictures.length % 4, 0);
      for (let i = 0; i < s.pictures.length; i += 4) {
        const figure = figures[next++];
        assert.deepEqual(figure.images.map((m) => m.alt),
                         ["AVL", "weight-balanced", "red-black", "treap"].map((t) => `${s.pictures[i].name} under ${t}`));
        for (let j = 0; j < 4; ++j) {
          const ours = await svgOf(page, step, i + j);
          assert.equal(ours, figure.images[j].svg, `compared: step ${step + 1} (${s.text}), ${figure.images[j].alt}`);
          const file = s.pictures[i + j].file;
          assert.equal(Boolean(file), s.text.startsWith("draw") && s.pictures[i + j].scheme === own);
          if (file) assert.equal(ours, fs.readFileSync(path.join(dir, file), "latin1"));
        }
      }
    }
    assert.equal(next, figures.length, "compared: the tool's page has as many figures");
  }
  await closed(opened);
});

test("all four schemes side by side: a row of pictures for each set, each named with its height, and a link to them",
     async () => {
  // Wide enough that the four fit at a size where every label is read.
  const opened = await open(pageUrl, {width: 2400, height: 900});
  const {page} = opened;
  await choose(page, {scheme: "compare"});
  await typeScript(page, "a = [1 2 3 4 5 6 7 8 9 10]\nb = add a 0 -1\n");
  await runWithKeys(page);
  assert.equal(await text(page, "#position"), "step 2 of 2");
  const seen = await page.evaluate(() => window.playground.state.shown.map((f) => ({
    left: f.element.offsetLeft, top: f.element.offsetTop, label: f.element.querySelector("figcaption").textContent,
    caption: f.caption.textContent, colours: f.layout.nodes.filter((n) => n[9] > 0).length,
    nodes: f.layout.nodes.length,
  })));
  assert.deepEqual(seen.map((f) => f.label.replace(/\d+$/, "N")),
                   ["AVL: height N", "weight-balanced: height N", "red-black: height N", "treap: height N"]);
  assert.match(seen[0].caption, /^b under AVL: 12 keys, height \d+ /);
  for (let i = 1; i < 4; ++i) {
    assert.equal(seen[i].top, seen[0].top, "in one row");
    assert.ok(seen[i].left > seen[i - 1].left, "left to right");
  }
  // Only the red-black records keep a colour; every picture shows the set alone.
  assert.deepEqual(seen.map((f) => f.colours > 0), [false, false, true, false]);
  assert.deepEqual(seen.map((f) => f.nodes), [12, 12, 12, 12]);
  await expectEveryDisc(page, "all four side by side");
  // Each scheme's height is the one its picture's caption gives.
  const heights = await page.evaluate(() => window.playground.state.outline.steps[1].pictures.map((p) => p.height));
  assert.deepEqual(seen.map((f) => Number(/height (\d+)$/.exec(f.label)[1])), heights);
  // The link brings the comparison back; and one scheme, too.
  await page.click("#link");
  const linked = new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
  assert.equal(linked.get("scheme"), "compare");
  const again = await open(`${pageUrl}#${linked.toString()}`);
  assert.equal(await again.page.$eval("#scheme", (s) => s.value), "compare");
  assert.equal(await again.page.evaluate(() => window.playground.state.shown.length), 4);
  await closed(again);
  linked.set("scheme", "red-black");
  const one = await open(`${pageUrl}#${linked.toString()}`);
  assert.equal(await one.page.$eval("#scheme", (s) => s.value), "red-black");
  assert.match(await text(one.page, "#captions"), /^b: 12 keys, height \d+/);
  assert.ok((await svgOf(one.page, 1, 0)).includes('fill="#C62828"'), "red discs");
  await closed(one);
  await closed(opened);
});

test("a bad script shows its error at its line, as joinery-draw words it, and runs nothing", async () => {
  const rows = [
    {script: "a = [1 2]\nb = union a c\nc = [3]\n", line: 2, column: 13},
    {script: "a = [1 2]\n\nc = node ((1 2 3) 4 5\n", line: 3, column: 10},
    {script: "a = [1 two 3]\n", line: 1, column: 8},
    {script: "a = [4]\nb = add a\nd = node (2 1 .)\n", line: 2, column: 10},
  ];
  const opened = await open();
  const {page} = opened;
  for (const row of rows) {
    await typeScript(page, row.script);
    const runs = await page.evaluate(() => window.playground.state.runs);
    await page.click("#run");
    await page.waitForFunction((was) => window.playground.state.runs > was, {timeout: 10000}, runs);
    const shown = await text(page, "#error");
    const native = tool(["-f", "-"], {input: row.script});
    assert.equal(native.status, 2);
    assert.equal(shown, native.err.trim().replace(/^<stdin>/, "script"), row.script);
    assert.ok(shown.startsWith(`script:${row.line}:${row.column}: `), shown);
    const state = await page.evaluate(() => ({
      steps: document.querySelectorAll("#steps li").length,
      pictures: document.querySelectorAll("#stage img").length,
      position: document.getElementById("position").textContent,
      bad: [...document.querySelectorAll("#gutter .bad")].map((d) => d.textContent),
      caret: document.getElementById("script").selectionStart,
      marked: (() => {
        const script = document.getElementById("script");
        const mark = document.getElementById("error-line");
        const style = getComputedStyle(script);
        const line = (parseFloat(mark.style.top) - parseFloat(style.paddingTop) + script.scrollTop) /
                     parseFloat(style.lineHeight);
        return mark.hidden ? 0 : Math.round(line) + 1;
      })(),
    }));
    const lines = row.script.split("\n");
    const caret = lines.slice(0, row.line - 1).reduce((n, l) => n + l.length + 1, 0) + row.column - 1;
    assert.deepEqual(state, {steps: 0, pictures: 0, position: "no steps", bad: [String(row.line)], caret,
                             marked: row.line}, row.script);
  }
  // A script of comments only runs, and shows nothing.
  await page.evaluate(() => window.playground.run({text: "# nothing yet\n", keysOnly: false}));
  assert.deepEqual(await page.evaluate(() => ({
    error: document.getElementById("error").hidden, pictures: document.querySelectorAll("#stage img").length,
    position: document.getElementById("position").textContent,
  })), {error: true, pictures: 0, position: "no steps"});
  // The keys field says where its bad key stands, too.
  await page.evaluate(() => window.playground.run({text: "1 2 x 4", keysOnly: true}));
  await page.waitForFunction(() => !document.getElementById("error").hidden);
  assert.equal(await text(page, "#error"), "keys:1:5: bad number: 'x'");
  await closed(opened);
});

test("a link with the script in its fragment brings the script back, at its step", async () => {
  const script = "t = [kiwi fig pear]\nu = add t apple\nv = remove u fig\n";
  const fragment = new URLSearchParams({script, strings: "1", step: "2"}).toString();
  const opened = await open(`${pageUrl}#${fragment}`);
  const {page} = opened;
  assert.equal(await page.$eval("#script", (s) => s.value), script);
  assert.equal(await page.$eval("#strings", (s) => s.checked), true);
  assert.equal(await text(page, "#position"), "step 2 of 3");
  assert.match(await text(page, "#captions"), /^u: 4 keys, height 3/);
  // Stepping keeps the address up to date, and the Link button writes the
  // editor's script into it.
  await page.focus("#viewport");
  await page.keyboard.press("ArrowRight");
  await settled(page, 2);
  const hash = await page.evaluate(() => location.hash);
  assert.equal(new URLSearchParams(hash.slice(1)).get("step"), "3");
  await typeScript(page, "k = [3 1 2]\n");
  await page.click("#link");
  const linked = new URLSearchParams((await page.evaluate(() => location.hash)).slice(1));
  assert.equal(linked.get("script"), "k = [3 1 2]\n");
  // The same link, opened afresh.
  const again = await open(`${pageUrl}#${linked.toString()}`);
  assert.equal(await again.page.$eval("#script", (s) => s.value), "k = [3 1 2]\n");
  assert.match(await text(again.page, "#captions"), /^k: 3 keys, height 2/);
  await closed(again);
  await closed(opened);
});

test("a large set is first shown readable, its root at the top of the view, and zooms and pans", async () => {
  const opened = await open();
  const {page} = opened;
  const keys = Array.from({length: 1000}, (_, i) => (i * 389) % 1000 + 1).join(" ");
  await page.evaluate((k) => window.playground.run({text: k, keysOnly: true}), keys);
  await settled(page, 0);
  const view = async () => page.evaluate(() => {
    const f = window.playground.state.shown[0];
    const box = f.img.getBoundingClientRect();
    const port = document.getElementById("viewport").getBoundingClientRect();
    const [vx, vy, vw, vh] = f.layout.view;
    const root = f.layout.nodes[0];
    const unit = box.width / vw;
    return {labelPx: 3.75 * unit, rootX: box.left + (root[2] - vx) * unit - port.left,
            rootY: box.top + (vy + vh + root[3]) * unit - port.top, width: port.width, height: port.height};
  });
  const first = await view();
  assert.ok(first.labelPx >= 10, `labels ${first.labelPx.toFixed(1)} px high`);
  assert.ok(Math.abs(first.rootX - first.width / 2) < 2, "the root stands at the middle of the view");
  assert.ok(first.rootY > 0 && first.rootY < first.height / 4, "the root stands near the top of the view");
  const drawn = await expectEveryDisc(page, "1000 keys");
  assert.ok(drawn >= 10, `only ${drawn} whole discs in the view`);
  // The wheel zooms about the pointer, and a drag pans.
  const port = await page.$eval("#viewport", (v) => v.getBoundingClientRect().toJSON());
  await page.mouse.move(port.left + first.rootX, port.top + first.rootY);
  await page.mouse.wheel({deltaY: -400});
  const zoomed = await view();
  assert.ok(zoomed.labelPx > first.labelPx * 1.5, "the wheel zooms in");
  assert.ok(Math.abs(zoomed.rootX - first.rootX) < 2 && Math.abs(zoomed.rootY - first.rootY) < 2,
            "about the pointer");
  await page.mouse.down();
  await page.mouse.move(port.left + first.rootX - 200, port.top + first.rootY + 100, {steps: 5});
  await page.mouse.up();
  const panned = await view();
  assert.ok(Math.abs(panned.rootX - (zoomed.rootX - 200)) < 2 && Math.abs(panned.rootY - (zoomed.rootY + 100)) < 2,
            "a drag pans");
  await closed(opened);
});

test("a large set is drawn folded, a click opens a mark and another folds it again", async () => {
  const opened = await open();
  const {page} = opened;
  const keys = Array.from({length: 5000}, (_, i) => (i * 2003) % 5000 + 1);
  await page.evaluate((k) => window.playground.run({text: k, keysOnly: true}), keys.join(" "));
  await settled(page, 0);
  // Folded seven rows down, as joinery-draw --depth 7 draws it.
  const drawn = tool(["--depth", "7", "-o", "-", ...keys.map(String)]);
  assert.equal(await svgOf(page, 0, 0), drawn.out);
  assert.match(await text(page, "#captions"), /^set: 5000 keys, height \d+, folded 7 rows down/);
  await expectEveryDisc(page, "5000 keys, folded");
  // A click on a mark in the view opens it: its record is then a node, with
  // the rows below it drawn.
  const mark = await page.evaluate(() => {
    const f = window.playground.state.shown[0];
    const box = f.img.getBoundingClientRect();
    const port = document.getElementById("viewport").getBoundingClientRect();
    const [vx, vy, vw, vh] = f.layout.view;
    const unit = box.width / vw;
    const seen = f.layout.nodes.filter((n) => n[8] > 0).map((n) => ({
      id: n[0], size: n[8], x: box.left + (n[2] - vx) * unit, y: box.top + (vy + vh + n[3]) * unit,
    })).filter((m) => m.x > port.left + 20 && m.x < port.right - 20 && m.y > port.top + 20 && m.y < port.bottom - 20);
    return {...seen[Math.floor(seen.length / 2)], nodes: f.layout.nodes.length};
  });
  assert.ok(mark.id, "no mark in the view");
  await page.mouse.click(mark.x, mark.y);
  await page.waitForFunction((id) => window.playground.state.shown[0].layout.nodes.some((n) => n[0] === id && n[8] === 0),
                             {timeout: 10000}, mark.id);
  await settled(page, 0);
  const after = await page.evaluate(() => window.playground.state.shown[0].layout.nodes.length);
  assert.ok(after > mark.nodes, "the mark opened into its rows");
  await expectEveryDisc(page, "5000 keys, a mark opened");
  // And a click on the node it became folds it again.
  const node = await page.evaluate((id) => {
    const f = window.playground.state.shown[0];
    const box = f.img.getBoundingClientRect();
    const [vx, vy, vw, vh] = f.layout.view;
    const unit = box.width / vw;
    const n = f.layout.nodes.find((m) => m[0] === id);
    return {x: box.left + (n[2] - vx) * unit, y: box.top + (vy + vh + n[3]) * unit};
  }, mark.id);
  await page.mouse.click(node.x, node.y);
  await page.waitForFunction((id) => window.playground.state.shown[0].layout.nodes.some((n) => n[0] === id && n[8] > 0),
                             {timeout: 10000}, mark.id);
  await settled(page, 0);
  assert.equal(await svgOf(page, 0, 0), drawn.out);
  // Never folded, the picture is the plain one.
  await page.select("#fold", "all");
  await settled(page, 0);
  assert.equal(await svgOf(page, 0, 0), tool(["-o", "-", ...keys.map(String)]).out);
  // Never folded and past 20000 nodes, the picture waits to be asked for,
  // as it would hold the page for seconds; folded, it is drawn at once.
  await page.evaluate(() => window.playground.run({text: "set = []\nbig = add set " +
      Array.from({length: 20001}, (_, i) => i + 1).join(" ") + "\n", keysOnly: false, trace: false}));
  // The run ends in the worker: wait for the held picture's button.
  await page.waitForSelector("#stage figure .held button", {timeout: 20000});
  assert.equal(await page.$$eval("#stage figure .held button", (b) => b.length), 1);
  assert.equal(await page.$$eval("#stage img", (i) => i.length), 0);
  await page.select("#fold", "auto");
  // The step is drawn again in the worker: wait for its picture.
  await page.waitForSelector("#stage img", {timeout: 20000});
  await settled(page, 1);
  assert.equal(await page.$$eval("#stage img", (i) => i.length), 1);
  await closed(opened);
});

test("a picture's download link holds its SVG document", async () => {
  const opened = await open();
  const {page} = opened;
  const link = await page.$eval("#captions a[download]", (a) => ({name: a.download, href: a.href}));
  assert.equal(link.name, "step3-u.svg");
  const held = await page.evaluate(async (href) => await (await fetch(href)).text(), link.href);
  assert.equal(held, await page.evaluate(() => window.playground.svg(2, 0)));
  await closed(opened);
});
